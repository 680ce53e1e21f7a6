/*
 * Builds one unlit material around the placeholder texture on first use and shares it, so edits
 * reach every user.
 */
#include "engine/render/Material.h"

namespace engine {

std::shared_ptr<Material> Material::Placeholder() {
    static const std::shared_ptr<Material> m = [] {
        auto p = std::make_shared<Material>(ShaderKind::Unlit);
        p->name = "Placeholder";
        p->mainTexture = Texture::Placeholder();
        return p;
    }();
    return m;
}

}  // namespace engine
