/*
 * Two components that drive the effects without a player: each starts an endless coroutine in
 * Start and spawns objects from templates. The templates, the world and the physics system are
 * looked up again on every turn, so a missing one costs that turn and the loop goes on. Values
 * such as size, obj and hit are written right after Instantiate, because the new component reads
 * them in its own Start.
 */
#include "game/demo/Showcase.h"

#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/time/Time.h"
#include "game/core/GameMode.h"
#include "game/effects/Decal.h"
#include "game/effects/Effect.h"
#include "game/effects/Impact.h"
#include "game/effects/PhysicsObject.h"
#include "game/effects/SoundManager.h"

namespace game {

using engine::Quaternion;
using engine::Random;
using engine::Vector3;

void ExplosionLoop::DescribeFields(engine::FieldTable& t) {
    t.Add("explosion", &ExplosionLoop::explosion);
    t.Add("startDelay", &ExplosionLoop::startDelay);
    t.Add("period", &ExplosionLoop::period);
    t.Add("radius", &ExplosionLoop::radius);
    t.Add("size", &ExplosionLoop::size);
}

void ExplosionLoop::Start() {
    StartTask(Run(), "Explosions");
}

engine::Task ExplosionLoop::Run() {
    // Only the first wait is startDelay, since wait is overwritten after the first resume: with
    // startDelay 1 and period 3 the turns come at about 1, 4 and 7 seconds.
    float wait = startDelay;
    while (true) {
        co_await engine::Seconds(wait);
        wait = period;
        const engine::SceneObject* original = explosion.get();
        engine::World* w = world();
        // Going round again leads back to the co_await, so a missing template is retried one
        // period later.
        if (original == nullptr || w == nullptr) {
            continue;
        }
        // The two offsets are drawn separately, so the points fill a square at the object's own
        // height: with radius 3 a corner lies about 4.2 away.
        const Vector3 at = transform().position() + Vector3(Random::Range(-radius, radius), 0.0f,
                                                            Random::Range(-radius, radius));
        if (engine::SceneObject* o = w->Instantiate(*original, at, Quaternion::identity())) {
            if (auto* effect = o->GetComponent<Effect>()) {
                // Effect::Start scales its visual by size, so a later change would not show.
                effect->size = size;
            }
        }
    }
}

void GunLoop::DescribeFields(engine::FieldTable& t) {
    t.Add("impactTemplate", &GunLoop::impactTemplate);
    t.Add("decalTemplate", &GunLoop::decalTemplate);
    t.Add("fireSound", &GunLoop::fireSound);
    t.Add("period", &GunLoop::period);
    t.Add("spread", &GunLoop::spread);
    t.Add("range", &GunLoop::range);
}

void GunLoop::Start() {
    StartTask(Run(), "Fire");
}

engine::Task GunLoop::Run() {
    for (;;) {
        co_await engine::Seconds(period);
        Fire();
    }
}

// Returns true once the ray reaches a collider that belongs to a PhysicsObject, even if the flags
// or empty templates mean that nothing is spawned.
bool GunLoop::Fire() {
    engine::PhysicsSystem* physics = GetSystem<engine::PhysicsSystem>();
    engine::World* w = world();
    if (physics == nullptr || w == nullptr) {
        return false;
    }
    // Played before the ray is cast, so a miss is heard as well.
    if (!fireSound.empty()) {
        SoundManager::Create3D(fireSound, 0.6f, transform().position());
    }
    const Quaternion jitter =
        Quaternion::Euler(Random::Range(-spread, spread), Random::Range(-spread, spread), 0.0f);
    // The jitter turns the local forward first and the object's rotation follows, so the spread
    // stays centred on the object's own aim. With spread 4, each of the two angles lies between -4
    // and 4 degrees.
    const Vector3 direction = transform().rotation() * (jitter * Vector3::forward());
    engine::RaycastHit hit;
    if (!physics->Raycast(engine::Ray(transform().position(), direction), range,
                          static_cast<engine::LayerMask>(CollisionMask::Bullet), hit)) {
        return false;
    }
    const engine::ColliderComponent* collider = engine::ColliderComponent::Of(hit.collider);
    PhysicsObject* surface =
        collider != nullptr ? collider->object().GetComponentInParent<PhysicsObject>() : nullptr;
    if (surface == nullptr) {
        return false;
    }
    const engine::SceneObject* impact = impactTemplate.get();
    // Either flag is enough to create the impact; Impact::CreateImpact then checks each flag again
    // for its own part.
    if (impact != nullptr && (surface->showBulletImpact || surface->playBulletImpactSound)) {
        if (engine::SceneObject* o = w->Instantiate(*impact, hit.point, Quaternion::identity())) {
            if (auto* component = o->GetComponent<Impact>()) {
                component->obj = surface;
                component->hit = hit;
            }
        }
    }
    const engine::SceneObject* decal = decalTemplate.get();
    if (decal != nullptr && surface->showBulletDecal) {
        if (engine::SceneObject* o = w->Instantiate(*decal, hit.point, Quaternion::identity())) {
            if (auto* component = o->GetComponent<Decal>()) {
                component->obj = surface;
                component->hit = hit;
            }
        }
    }
    return true;
}

}  // namespace game
