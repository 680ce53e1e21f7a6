// A piece of scenery as shots and the camera see it: its material, which rays it blocks (its
// collision layer), and whether bullet hits on it show an impact, play a sound, leave a decal.
#pragma once

#include <cstdint>

#include "engine/core/Core.h"
#include "engine/scene/Scene.h"
#include "game/effects/ElementType.h"

namespace engine {
class AudioClip;
class ColliderComponent;
class MeshRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class PhysicsObject : public engine::Component {
public:
    ElementType type = ElementType::None;
    // The camera's collision tests see this object.
    bool cameraRaycast = true;
    // Projectiles' hit tests see this object.
    bool bulletRaycast = true;
    bool showBulletDecal = true;
    bool showBulletImpact = true;
    bool playBulletImpactSound = true;
    // Bullet-hole picture for this object instead of the material's.
    engine::Asset<engine::Sprite> decalSkin;
    // Effect template that replaces the material's impact effect.
    engine::ObjectRef impactEffect;
    // Clip that replaces the material's impact sounds.
    engine::Asset<engine::AudioClip> impactSound;
    // The object's own renderer and collider, found on waking.
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::ColliderComponent> collider;

    static void DescribeFields(engine::FieldTable& t);

    // The layer for the two ray flags: Obj + 1 when the camera sees it + 2 when shots do.
    static std::int32_t LayerFor(bool cameraRaycast, bool bulletRaycast);
    // Puts the object on its collision layer.
    void DefineLayer();

    void Awake() override;
};

}  // namespace game
