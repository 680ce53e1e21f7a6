// Materials: a shader choice and its inputs. Renderers own their material instance, so
// changing one renderer's colour leaves the others alone (see MeshRenderer::material()).
#pragma once

#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShaderKind {
    Lit,          // one directional light, ambient, fog
    Unlit,        // texture × colour, fog
    Transparent,  // lit, alpha-blended, drawn after the opaque pass from back to front
    Terrain,      // lit, main texture over the whole terrain plus a tiled detail texture
    Particle,     // unlit, alpha-blended billboards
    ParticleAdditive,
};

struct Material {
    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    std::shared_ptr<Texture> mainTexture;  // none means white
    Color mainColor = Color::white();
    // Added after lighting; black means none.
    Color emissionColor = Color::black();
    Vector2 mainTextureScale = {1.0f, 1.0f};
    Vector2 mainTextureOffset = {0.0f, 0.0f};
    // Terrain only: the detail texture is multiplied in (×2, so mid-grey keeps the colour),
    // repeating detailScale times per world unit.
    std::shared_ptr<Texture> detailTexture;
    float detailScale = 0.25f;
    bool receiveFog = true;

    Material() = default;
    explicit Material(ShaderKind kind, const Color& color = Color::white())
        : shader(kind), mainColor(color) {}

    bool isTransparent() const {
        return shader == ShaderKind::Transparent || shader == ShaderKind::Particle ||
               shader == ShaderKind::ParticleAdditive;
    }
    // The magenta material shown for a missing material.
    static std::shared_ptr<Material> Placeholder();
};

}  // namespace engine
