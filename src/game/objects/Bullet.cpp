/*
 * Flies a shot from its start point towards its target and turns a hit into damage and effects.
 * Start decides from the owner whether this copy deals damage, so owner, points, direction and
 * speed have to be set before it runs. The damaging copy moves in FixedUpdate with a line test
 * along each step; other copies move in Update and test once at the target. Both routes end in
 * CreateCollision, which stops the shot, asks for its removal, passes on damage and picks the
 * effects. Bullet2 replaces the flight with one capsule test but shares the hit handling.
 */
#include "game/objects/Bullet.h"

#include <algorithm>
#include <cmath>

#include "engine/frame/Frame.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/data/Profile.h"
#include "game/effects/Decal.h"
#include "game/effects/Effect.h"
#include "game/effects/Impact.h"
#include "game/effects/PhysicsObject.h"
#include "game/effects/SoundManager.h"
#include "game/flight/CameraController.h"
#include "game/net/Network.h"
#include "game/objects/BaseObject.h"
#include "game/objects/BotDamageRates.h"
#include "game/objects/Character.h"
#include "game/objects/Weapon.h"

namespace game {

using engine::RaycastHit;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kSoundWaveVolume = 0.5f;
// Delay before the detached smoke object is destroyed, so the trail can thin out after the shot
// has gone.
constexpr float kSmokeFadeTime = 1.0f;
// The remote copy's one hit test around its end point: from behind it to ahead of it.
constexpr float kHitTestBack = 2.0f;
constexpr float kHitTestAhead = 10.0f;
// Hits on the shooter itself are stepped over by this much.
constexpr float kSelfHitSkip = 0.05f;

// Whether `o` is `root` or lies under it.
bool IsUnder(const SceneObject* o, const SceneObject* root) {
    // The object itself counts as under the root, and a null `o` ends as false.
    for (; o != nullptr; o = o->parent()) {
        if (o == root) {
            return true;
        }
    }
    return false;
}

// Null in gives null out, so a hit without a scene object needs no check before the look-up.
template <class T>
T* InSelfOrParents(SceneObject* o) {
    return o != nullptr ? o->GetComponentInParent<T>(true) : nullptr;
}

}  // namespace

// Template values only. Run-time state such as owner, speed and target differs per shot and stays
// out of the table.
void Bullet::DescribeFields(engine::FieldTable& t) {
    t.Add("destroy", &Bullet::destroy);
    t.Add("lifeTime", &Bullet::lifeTime, engine::FieldRange::NotNegative());
    t.Add("explosionSize", &Bullet::explosionSize, engine::FieldRange::NotNegative());
    t.Add("decalTemplate", &Bullet::decalTemplate);
    t.Add("impactTemplate", &Bullet::impactTemplate);
    t.Add("explosionTemplate", &Bullet::explosionTemplate);
    t.Add("soundWave", &Bullet::soundWave);
    t.Add("soundWaveCreateRadius", &Bullet::soundWaveCreateRadius,
          engine::FieldRange::NotNegative());
}

// The base fields go in too, so a Bullet2 template has everything a Bullet template has plus the
// capsule.
void Bullet2::DescribeFields(engine::FieldTable& t) {
    Bullet::DescribeFields(t);
    t.Add("capsuleLength", &Bullet2::capsuleLength, engine::FieldRange::NotNegative());
    t.Add("capsuleRadius", &Bullet2::capsuleRadius, engine::FieldRange::NotNegative());
}

// --- queries --------------------------------------------------------------------------------

Vector3 Bullet::position() const {
    return transform().position();
}

// The null test matters: an ownerless shot and an unset active character would otherwise compare
// equal.
bool Bullet::OwnerIsLocalPlayer() const {
    const Character* c = owner.get();
    return c != nullptr && c == Character::active.get();
}

bool Bullet::OwnerIsLocal() const {
    const Character* c = owner.get();
    return c != nullptr && (c == Character::active.get() || c->isLocalBot());
}

// Read from the weapon at the time of the call; a shot without a weapon counts as a Bullet.
DamageType Bullet::GetDamageType() const {
    const WeaponBase* w = weapon.get();
    return w != nullptr && w->type == WeaponType::RocketLauncher ? DamageType::Rocket
                                                                 : DamageType::Bullet;
}

// A player's shot takes its base from the weapon. Any other shot, one without an owner included,
// asks the world's BotDamageRates.
float Bullet::GetDamageRate(const BaseObject& obj) const {
    const Character* c = owner.get();
    const WeaponBase* w = weapon.get();
    float base = 0.0f;
    if (c != nullptr && c->isPlayer) {
        base = w != nullptr ? w->damageRate : 0.0f;
    } else if (const engine::World* world = this->world()) {
        if (const auto* rates = world->Get<BotDamageRates>()) {
            base = rates->GetDamageRate(obj);
        }
    }
    // Zero, negative, infinite and NaN bases all end as 0, which the character's OnBulletDamage
    // reads as nothing to deal.
    if (!std::isfinite(base) || base <= 0.0f) {
        return 0.0f;
    }
    // Rockets keep their full damage at any distance. A missing weapon gets this far only for a
    // shot that is not a player's, since a player's base would be 0, and it has no range to read.
    if (GetDamageType() == DamageType::Rocket || w == nullptr) {
        return base;
    }
    // A range of 0 (or a broken one) means no fall-off.
    const float range = w->effectiveRange;
    const float d = Vector3::Distance(start, position());
    // Written as a negated comparison so that a NaN range lands here as well.
    if (!(range > 0.0f) || !std::isfinite(d) || range > d) {
        return base;
    }
    // Falls off with one over the distance. With base 20 and range 100, a hit at 200 deals 10; at
    // 800 the formula gives 2.5 and the floor lifts it to 5.
    return std::clamp(base * range / d, kMinFallOff * base, base);
}

// --- flight ---------------------------------------------------------------------------------

void Bullet::Awake() {
    collider = GetComponent<engine::ColliderComponent>();
    rigidbody = GetComponent<engine::RigidbodyComponent>();
    object().SetLayer(CollisionLayer::Bullet);
}

void Bullet::Start() {
    // Has to come before Shot, which sets up physics for the local copy alone.
    isLocal = OwnerIsLocal();
    Shot();
    // Takes away the visuals only; the shot still flies and tests for hits.
    if (!showEffect) {
        DestroyEffects();
        DestroyRenderers();
    }
    // Copies that deal no damage are moved by their transform and find their hit with a line test,
    // so body and collider go. With the references reset, later physics calls on this copy find
    // nothing to change.
    if (!isLocal) {
        engine::World* w = world();
        if (w != nullptr) {
            if (auto* r = rigidbody.get()) {
                w->Destroy(r);
            }
            if (auto* c = collider.get()) {
                w->Destroy(c);
            }
        }
        rigidbody.Reset();
        collider.Reset();
    }
    // Ends a shot that meets nothing. If a hit has removed it earlier, the guard in Destroy turns
    // this call into a no-op.
    if (destroy) {
        Invoke("Destroy", lifeTime, [this] { Destroy(); });
    }
}

void Bullet::Shot() {
    isMoving = true;
    // Leaves its parent before being placed, so the shot does not follow whatever it was created
    // under.
    transform().SetParent(nullptr, true);
    transform().SetPosition(start);
    // A zero direction gives nothing to face, so the rotation is left alone.
    if (!(direction == Vector3::zero())) {
        transform().SetForward(direction);
    }
    if (isLocal) {
        PhysicsEnabled();
        // The shooter's copy is swept by a line test every fixed step (continuous detection
        // for a point mover), so a template's own body stays kinematic and carries no speed.
        if (auto* rb = rigidbody.get()) {
            rb->SetKinematic(true);
            rb->SetContinuous(true);
        }
    }
}

void Bullet::FixedUpdate() {
    // After a hit isMoving is false; _destroying also covers a lifetime that ran out while the
    // object still waits for removal.
    if (!isLocal || !isMoving || _destroying) {
        return;
    }
    auto* physics = GetSystem<engine::PhysicsSystem>();
    // Without a physics system the shot still advances by the default step, but tests nothing on
    // the way.
    StepLocal(physics != nullptr ? physics->fixedTimeStep()
                                 : engine::FrameLoop::kDefaultFixedDeltaTime);
}

void Bullet::StepLocal(float dt) {
    // The negated comparison also catches a NaN speed, which would spoil the position for good.
    if (!(speed > 0.0f) || !std::isfinite(speed)) {
        return;  // a shot without speed waits out its lifetime where it is
    }
    Vector3 from = position();
    // The whole way of this step is tested before the move, so a fast shot cannot jump over
    // something thin: at speed 300 and a step of 0.02 it covers 6 units at once.
    const Vector3 to = from + direction * (speed * dt);
    if (auto* physics = GetSystem<engine::PhysicsSystem>()) {
        const Character* shooter = owner.get();
        const SceneObject* self = shooter != nullptr ? &shooter->object() : nullptr;
        // At most a couple of the shooter's own parts lie in one step.
        for (int attempt = 0; attempt < 3; ++attempt) {
            RaycastHit hit;
            if (!physics->Linecast(from, to, static_cast<engine::LayerMask>(CollisionMask::Bullet),
                                   hit)) {
                break;
            }
            auto* c = engine::ColliderComponent::Of(hit.collider);
            SceneObject* other = c != nullptr ? &c->object() : nullptr;
            // The test is repeated from just past the shooter's own part to the same end point. If
            // all three attempts meet the shooter, the shot goes on to the end of the step.
            if (self != nullptr && IsUnder(other, self)) {
                from = hit.point + direction * kSelfHitSkip;
                continue;
            }
            // Moved to the hit first, because damage fall-off and effect culling both measure from
            // position().
            transform().SetPosition(hit.point);
            CreateCollision(other, hit);
            return;
        }
    }
    transform().SetPosition(to);
}

void Bullet::Update() {
    if (!isLocal && isMoving && !_destroying) {
        const Vector3 p = position() + direction * (speed * engine::Clock::deltaTime());
        transform().SetPosition(p);
        // Past the target point: it lies behind the direction of flight.
        if (Vector3::Dot(target - p, direction) < 0.0f) {
            // Flying along +z to a target at z 100, a copy at z 103 gives a dot product of -3: it
            // has overshot, so it is put back on the target. Clearing isMoving makes this happen
            // once.
            isMoving = false;
            transform().SetPosition(target);
            // Far or unseen end points skip the line test, which on this copy serves effects and
            // never deals damage.
            if (CameraController::InViewArea(target, kRemoteHitTestDistance)) {
                auto* physics = GetSystem<engine::PhysicsSystem>();
                const Vector3 forward = transform().forward();
                RaycastHit hit;
                if (physics != nullptr &&
                    physics->Linecast(target - forward * kHitTestBack,
                                      target + forward * kHitTestAhead,
                                      static_cast<engine::LayerMask>(CollisionMask::Bullet), hit)) {
                    auto* c = engine::ColliderComponent::Of(hit.collider);
                    CreateCollision(c != nullptr ? &c->object() : nullptr, hit);
                }
            }
            // Needed when the line test was skipped or met nothing; after a hit the shot is
            // already being destroyed and this returns at once.
            if (destroy) {
                Destroy();
            }
        }
    }
    // Tried on each frame until a wave has been made. The local player's own shots make none.
    if (!soundWaveCreated && !OwnerIsLocalPlayer()) {
        CreateSoundWave();
    }
}

// --- hits -----------------------------------------------------------------------------------

void Bullet::CreateCollision(SceneObject* other, const RaycastHit& hit) {
    // Takes the shot's own collider and body out of collisions, which matters when `destroy` is
    // off and the object stays in the world.
    if (isLocal) {
        PhysicsDisabled();
    }
    isMoving = false;
    // The code below still uses this object, so it relies on the world not freeing it during the
    // call.
    if (destroy) {
        Destroy();
    }
    Character* shooter = owner.get();
    engine::World* w = world();
    // The shot has already stopped here; without a shooter, an object or a world there is no
    // damage and no effect.
    if (shooter == nullptr || other == nullptr || w == nullptr) {
        return;
    }
    // The collider hit is often a part deep in the object, so each component is searched upwards
    // on its own and may sit at a different level.
    Character* character = InSelfOrParents<Character>(other);
    BaseObject* obj = InSelfOrParents<BaseObject>(other);
    PhysicsObject* surface = InSelfOrParents<PhysicsObject>(other);

    // The round-trip limit binds the local player's online shots alone; 500 ms still passes, 501
    // does not. Bots' shots and remote copies are let through.
    const bool connectionOk = Connection::IsOffline() || !OwnerIsLocalPlayer() ||
                              Network::Of(*w).roundTripTime() <= kMaxDamageRoundTrip;
    if (shooter->isAlive() && connectionOk && obj != nullptr && obj->isAlive()) {
        // Damage comes from the local copy alone, so the other copies of the same shot do not
        // repeat it. A shooter without a team can hurt anyone; otherwise a target on the same team
        // is spared.
        if (isLocal && (shooter->team() == nullptr || obj->team() != shooter->team())) {
            obj->OnBulletDamage(*this, hit);
        }
        if (character != nullptr) {
            const bool ownedHere =
                character->isPlayer ? character == Character::active.get() : character->isMine();
            // A character owned here makes this effect in ApplyDamage when the damage arrives, and
            // making it here too would double it.
            if (!ownedHere) {
                character->CreateDamageEffect(GetDamageType(), hit.point, hit.normal);
            }
        }
    }
    // Stands outside the damage check, so dead and friendly targets still show the hit.
    if (surface != nullptr) {
        if (GetDamageType() == DamageType::Rocket) {
            CreateExplosion(hit);
        } else {
            CreateImpactAndDecal(*surface, hit);
        }
    }
}

void Bullet::CreateExplosion(const RaycastHit& hit) {
    engine::World* w = world();
    const SceneObject* tpl = explosionTemplate.get();
    if (w == nullptr || tpl == nullptr ||
        !CameraController::InViewArea(position(), kExplosionDistance)) {
        return;
    }
    SceneObject* e = w->Instantiate(*tpl, hit.point, engine::Quaternion::LookRotation(hit.normal));
    if (auto* effect = e != nullptr ? e->GetComponent<Effect>() : nullptr) {
        effect->size = explosionSize;
    }
}

void Bullet::CreateImpactAndDecal(PhysicsObject& surface, const RaycastHit& hit) {
    // A texture limit above 1 turns off both impact and decal; 0, 1 or missing settings keep them.
    if (const Settings* s = Profile::SettingsOf(*this); s != nullptr && s->masterTextureLimit > 1) {
        return;
    }
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    const SceneObject* impact = impactTemplate.get();
    if (impact != nullptr && CameraController::InViewArea(position(), kImpactDistance) &&
        (surface.showBulletImpact || surface.playBulletImpactSound)) {
        SceneObject* o = w->Instantiate(*impact, hit.point, engine::Quaternion::identity());
        if (auto* i = o != nullptr ? o->GetComponent<Impact>() : nullptr) {
            i->obj = &surface;
            i->hit = hit;
        }
    }
    const SceneObject* decal = decalTemplate.get();
    // Decals stop at half the distance of impacts, so a hit 200 units away shows the impact
    // without a hole.
    if (decal != nullptr && CameraController::InViewArea(position(), kDecalDistance) &&
        surface.showBulletDecal) {
        SceneObject* o = w->Instantiate(*decal, hit.point, engine::Quaternion::identity());
        if (auto* d = o != nullptr ? o->GetComponent<Decal>() : nullptr) {
            d->obj = &surface;
            d->hit = hit;
        }
    }
}

void Bullet::CreateSoundWave() {
    CameraController* rig = CameraController::active;
    if (!soundWave || rig == nullptr) {
        return;
    }
    // The flag stays false here, so Update asks again on the next frame and a shot that comes near
    // the camera later is still heard.
    if (Vector3::Distance(position(), rig->transform().position()) >= soundWaveCreateRadius) {
        return;
    }
    soundWaveCreated = true;
    SoundManager::Create3D(soundWave, kSoundWaveVolume, position(), &rig->transform());
}

// --- clean-up -------------------------------------------------------------------------------

void Bullet::Destroy() {
    // The lifetime timer, a hit and the end of a remote flight can all lead here for the same
    // shot.
    if (_destroying) {
        return;
    }
    _destroying = true;
    // Has to come before the object is destroyed, because the smoke is its child and would vanish
    // with it.
    DestroySmokeEffect();
    if (engine::World* w = world()) {
        w->Destroy(&object());
    }
}

void Bullet::DestroySmokeEffect() {
    engine::World* w = world();
    SceneObject* smoke = object().FindChild("smoke");
    auto* ps = smoke != nullptr ? smoke->GetComponent<engine::ParticleSystem>() : nullptr;
    if (w == nullptr || ps == nullptr) {
        return;
    }
    // New particles get no size, so nothing fresh shows while the detached object waits out its
    // delay.
    ps->loop = false;
    ps->startSize = 0.0f;
    smoke->transform().SetParent(nullptr, true);
    w->Destroy(smoke, kSmokeFadeTime);
}

void Bullet::DestroyEffects() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    for (auto* ps : object().GetComponentsInChildren<engine::ParticleSystem>(true)) {
        // Particles on the bullet itself lose just their component; destroying that object would
        // take the shot with it.
        if (&ps->object() == &object()) {
            w->Destroy(ps);
        } else {
            w->Destroy(&ps->object());
        }
    }
}

void Bullet::DestroyRenderers() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        w->Destroy(r);
    }
}

void Bullet::PhysicsEnabled() {
    if (auto* c = collider.get()) {
        c->SetEnabled(true);
    }
    if (auto* rb = rigidbody.get()) {
        rb->SetDetectCollisions(true);
    }
}

void Bullet::PhysicsDisabled() {
    if (auto* c = collider.get()) {
        c->SetEnabled(false);
    }
    if (auto* rb = rigidbody.get()) {
        rb->SetDetectCollisions(false);
    }
}

// --- Bullet2 --------------------------------------------------------------------------------

void Bullet2::Start() {
    // Does not use Shot: no body or collider is touched, as the hit comes from CheckCollision on
    // every copy.
    isMoving = true;
    checkCollision = true;
    transform().SetParent(nullptr, true);
    transform().SetPosition(start);
    if (!(direction == Vector3::zero())) {
        transform().SetForward(direction);
    }
    isLocal = OwnerIsLocal();
    if (!showEffect) {
        DestroyEffects();
        DestroyRenderers();
    } else if (!OwnerIsLocalPlayer()) {
        // The smoke trail is kept for the local player's own shots alone.
        if (SceneObject* smoke = object().FindChild("smoke"); smoke != nullptr && world()) {
            world()->Destroy(smoke);
        }
    }
    if (destroy) {
        Invoke("Destroy", lifeTime, [this] { Destroy(); });
    }
}

void Bullet2::Update() {
    if (!isMoving) {
        return;
    }
    const Vector3 p = position() + direction * (speed * engine::Clock::deltaTime());
    transform().SetPosition(p);
    // The difference is taken the other way round from Bullet::Update, so here a positive value
    // means past the target.
    if (checkCollision && Vector3::Dot(p - target, direction) > 0.0f) {
        CheckCollision();
    }
    // isMoving is read again because CheckCollision may just have ended the flight.
    if (isMoving && !soundWaveCreated && !OwnerIsLocalPlayer()) {
        CreateSoundWave();
    }
}

void Bullet2::CheckCollision() {
    // Cleared before anything else, so the test is made once; a shot that meets nothing flies on
    // until its lifetime ends.
    checkCollision = false;
    auto* physics = GetSystem<engine::PhysicsSystem>();
    if (physics == nullptr) {
        return;
    }
    // The capsule is centred on the target: with length 2 its axis runs from 1 unit before the
    // target to 1 unit past it.
    const Vector3 half = direction * (capsuleLength * 0.5f);
    const Vector3 a = target - half;
    const auto found = physics->OverlapCapsule(
        a, target + half, capsuleRadius, static_cast<engine::LayerMask>(CollisionMask::Bullet));
    if (found.empty() || found.front() == nullptr) {
        return;
    }
    engine::ColliderComponent* c = found.front();
    RaycastHit hit;
    // The overlap names a collider but gives no point, so a ray along the capsule's axis looks for
    // one. It can miss a collider touched only by the capsule's side; then the target point
    // serves, with a normal facing back along the flight.
    if (!c->Raycast(engine::Ray(a, direction), capsuleLength, hit)) {
        hit = {};
        hit.point = target;
        hit.normal = -direction;
        hit.collider = c->collider();
    }
    isMoving = false;
    transform().SetPosition(hit.point);
    CreateCollision(&c->object(), hit);
}

void Bullet2::Destroy() {
    if (_destroying) {
        return;
    }
    _destroying = true;
    // Besides what the base does, this switches the component off and stops the flight until the
    // world removes the object.
    SetEnabled(false);
    isMoving = false;
    DestroySmokeEffect();
    if (engine::World* w = world()) {
        w->Destroy(&object());
    }
}

}  // namespace game
