// A bullet hole: a small mesh projected onto the object a round hit, textured with a picture
// that fits the surface's material. It sticks to the object, stays for lifeTime seconds and
// fades out over two.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/effects/DecalData.h"
#include "game/effects/ElementType.h"

namespace engine {
class MeshRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class PhysicsObject;

class Decal : public engine::Component {
public:
    // The renderer whose material decals are drawn with (often the decal's own renderer, whose
    // authored shader and colours then are the decal material); none builds no mesh.
    engine::Ref<engine::MeshRenderer> material;
    // Triangles facing away from the decal's direction by more than this are skipped, degrees.
    float maxAngle = 90.0f;
    // How far the finished mesh is lifted off the surface along its normals, metres.
    float pushDistance = 0.009f;
    bool useFade = true;
    float lifeTime = 10.0f;
    // Kept for templates; the geometry always comes from the hit object itself.
    std::uint32_t affectedLayers = 0xFFFFFFFFu;
    engine::Asset<engine::Sprite> skinStone;
    engine::Asset<engine::Sprite> skinWood;
    engine::Asset<engine::Sprite> skinMetal;

    // The picture chosen for this decal.
    const engine::Sprite* sprite = nullptr;
    std::vector<DecalData> datas;
    // Set by the projectile right after creating the decal.
    engine::Ref<PhysicsObject> obj;
    engine::RaycastHit hit;

    static void DescribeFields(engine::FieldTable& t);

    // The picture for a surface: its own skin, else the material's.
    const engine::Sprite* PictureFor(const PhysicsObject& surface) const;
    // The decal's renderer, found on waking (added by the builder when missing).
    engine::Ref<engine::MeshRenderer> renderer;
    bool isFading() const { return _destroying; }

    // Places the decal on the hit and builds it, or removes it when there is nothing to show.
    void Awake() override;
    void Start() override;
    // The fade-out, once started.
    void Update() override;

private:
    bool _destroying = false;
};

}  // namespace game
