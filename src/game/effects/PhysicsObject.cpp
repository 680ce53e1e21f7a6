/*
 * Exposes the scenery settings by name and, on waking, caches the object's renderer and collider
 * and turns its two ray flags into a collision layer.
 */
#include "game/effects/PhysicsObject.h"

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/core/GameMode.h"

namespace game {

void PhysicsObject::DescribeFields(engine::FieldTable& t) {
    t.Add("type", &PhysicsObject::type);
    t.Add("cameraRaycast", &PhysicsObject::cameraRaycast);
    t.Add("bulletRaycast", &PhysicsObject::bulletRaycast);
    t.Add("showBulletDecal", &PhysicsObject::showBulletDecal);
    t.Add("showBulletImpact", &PhysicsObject::showBulletImpact);
    t.Add("playBulletImpactSound", &PhysicsObject::playBulletImpactSound);
    t.Add("decalSkin", &PhysicsObject::decalSkin);
    t.Add("impactEffect", &PhysicsObject::impactEffect);
    t.Add("impactSound", &PhysicsObject::impactSound);
}

// Each flag adds its own bit-sized step, so the four combinations get four distinct layers: shots
// only gives Obj + 2, both give Obj + 3.
std::int32_t PhysicsObject::LayerFor(bool cameraRaycast, bool bulletRaycast) {
    return CollisionLayer::Obj + (cameraRaycast ? 1 : 0) + (bulletRaycast ? 2 : 0);
}

// The layer is not tied to the flags: after changing either one at run time, call this again.
void PhysicsObject::DefineLayer() {
    object().SetLayer(LayerFor(cameraRaycast, bulletRaycast));
}

void PhysicsObject::Awake() {
    renderer = GetComponent<engine::MeshRenderer>();
    collider = GetComponent<engine::ColliderComponent>();
    DefineLayer();
}

}  // namespace game
