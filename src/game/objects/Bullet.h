// One shot in flight: a machine-gun round or a rocket. Weapons make one per gun and shot on
// every client that receives the shot command. The shooter's own copy (isLocal) tests for
// hits along each fixed step and deals damage; every other copy is a visual that flies to its
// target point and there makes one short hit test for the effects, only near the camera.
// Hits draw the impact for the surface, a bullet hole or an explosion; damage falls off over
// distance for machine-gun rounds.
//
// Bullet2 finds its hit with a capsule test at the target point instead; it moves the same
// way on every copy. Both hand themselves to the hit object's OnBulletDamage as a Bullet.
#pragma once

#include <cstdint>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/objects/ObjectType.h"

namespace engine {
class AudioClip;
}

namespace game {

class BaseObject;
class Character;
class PhysicsObject;
class WeaponBase;

class Bullet : public engine::Component {
public:
    // Effects are culled by camera distance (and view) before they are made.
    static constexpr float kExplosionDistance = 500.0f;
    static constexpr float kImpactDistance = 250.0f;
    static constexpr float kDecalDistance = 125.0f;
    static constexpr float kRemoteHitTestDistance = 250.0f;
    // A local player's shot online deals no damage above this round trip (ms).
    static constexpr int kMaxDamageRoundTrip = 500;
    // Machine-gun rounds never fall below this share of their base damage.
    static constexpr float kMinFallOff = 0.25f;

    // --- template values ---
    bool destroy = true;
    float lifeTime = 2.0f;
    float explosionSize = 1.0f;
    engine::ObjectRef decalTemplate;
    engine::ObjectRef impactTemplate;
    engine::ObjectRef explosionTemplate;
    engine::Asset<engine::AudioClip> soundWave;
    float soundWaveCreateRadius = 10.0f;

    // --- found on waking (optional parts of a template) ---
    engine::Ref<engine::ColliderComponent> collider;
    engine::Ref<engine::RigidbodyComponent> rigidbody;

    // --- run-time state ---
    bool isLocal = false;
    bool isMoving = false;
    bool soundWaveCreated = false;
    // Set by the weapon right after creation.
    engine::Ref<Character> owner;
    engine::Ref<WeaponBase> weapon;
    float speed = 0.0f;
    engine::Vector3 start;
    engine::Vector3 target;
    engine::Vector3 direction;
    bool showEffect = true;

    static void DescribeFields(engine::FieldTable& t);

    bool isNetwork() const { return !isLocal; }
    engine::Vector3 position() const;
    DamageType GetDamageType() const;
    // The damage this shot deals to `obj`: never negative, never NaN.
    float GetDamageRate(const BaseObject& obj) const;
    void Shot();
    // The hit handler: `other` is the object hit.
    void CreateCollision(engine::SceneObject* other, const engine::RaycastHit& hit);
    void CreateExplosion(const engine::RaycastHit& hit);
    void CreateImpactAndDecal(PhysicsObject& surface, const engine::RaycastHit& hit);
    void CreateSoundWave();
    // Harmless when called again.
    virtual void Destroy();
    void DestroySmokeEffect();
    void DestroyEffects();
    void DestroyRenderers();
    void PhysicsEnabled();
    void PhysicsDisabled();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

protected:
    // The owner: the local player's character, or a bot this client controls.
    bool OwnerIsLocal() const;
    bool OwnerIsLocalPlayer() const;
    bool _destroying = false;

private:
    // One fixed step of the shooter's copy: a line test along the step, then the move.
    void StepLocal(float dt);
};

class Bullet2 : public Bullet {
public:
    float capsuleLength = 2.0f;
    float capsuleRadius = 0.25f;
    bool checkCollision = false;

    static void DescribeFields(engine::FieldTable& t);

    void Destroy() override;

    void Start() override;
    void FixedUpdate() override {}
    void Update() override;

private:
    void CheckCollision();
};

}  // namespace game
