/*
 * Binds a helicopter's model parts by name, derives its flight limits from the authored top speed,
 * and then serves whoever flies it with turning, weapon swaps, reload timing and particle effects.
 * Awake has to run first, because it fills the part references and the two speed controllers that
 * later code reads. Parts and effects are held as references that may be empty, so a model lacking
 * some of them still works. Life and death reach the model through UpdateBodyView, while OnDead
 * stops the engine and gives the wreck its first push.
 */
#include "game/aircraft/BaseAircraft.h"

#include <algorithm>

#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/aircraft/Rotor.h"
#include "game/core/Geom.h"
#include "game/core/Utils.h"
#include "game/flight/CameraController.h"
#include "game/net/TransformView.h"
#include "game/objects/Weapon.h"
#include "game/ui/LoadingScreens.h"

namespace game {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

// A missing root and a missing child both give nullptr, so Awake stores an empty reference and
// carries on.
SceneObject* FindPart(SceneObject* root, std::string_view name) {
    if (root == nullptr) {
        return nullptr;
    }
    engine::Transform* t = Utils::FindChild(&root->transform(), name);
    return t != nullptr ? &t->object() : nullptr;
}

// Only the renderer on the object itself is switched; its children and the object's active state
// are left alone.
void EnableRenderer(SceneObject* obj, bool value) {
    if (obj == nullptr) {
        return;
    }
    if (auto* r = obj->GetComponent<engine::MeshRenderer>()) {
        r->SetEnabled(value);
    }
}

}  // namespace

void BaseAircraft::DescribeFields(engine::FieldTable& t) {
    Character::DescribeFields(t);
    t.Add("level", &BaseAircraft::level);
    t.Add("price", &BaseAircraft::price);
    t.Add("repairCost", &BaseAircraft::repairCost);
    t.Add("speed", &BaseAircraft::speed);
    t.Add("durability", &BaseAircraft::durability);
    t.Add("bulletDamage", &BaseAircraft::bulletDamage);
    t.Add("rocketDamage", &BaseAircraft::rocketDamage);
    t.Add("turnSpeed", &BaseAircraft::turnSpeed);
    t.Add("rotationUpLimit", &BaseAircraft::rotationUpLimit);
    t.Add("rotationDownLimit", &BaseAircraft::rotationDownLimit);
    t.Add("initialHeigth", &BaseAircraft::initialHeigth);
    t.Add("initialRotation", &BaseAircraft::initialRotation);
    t.Add("cameraHeigth", &BaseAircraft::cameraHeigth);
    t.Add("cameraDistance", &BaseAircraft::cameraDistance);
    t.Add("auMotorStarting", &BaseAircraft::auMotorStarting);
    t.Add("auMotorRunning", &BaseAircraft::auMotorRunning);
    t.Add("burnerEffect", &BaseAircraft::burnerEffect);
    t.Add("wingTrailEffect", &BaseAircraft::wingTrailEffect);
    t.Add("wheels", &BaseAircraft::wheels);
}

void BaseAircraft::Awake() {
    Character::Awake();
    SceneObject* r = root.get();
    cabin = FindPart(r, "cabin");
    glass = FindPart(r, "glass");
    pilot = FindPart(r, "Pilot");
    wings = FindPart(r, "wings");
    exhaustExit1 = FindPart(r, "exhaustExit1");
    exhaustExit2 = FindPart(r, "exhaustExit2");
    // Rebuilt from scratch, so running Awake again would not list a rotor twice.
    rotors.clear();
    for (Rotor* rotor : object().GetComponentsInChildren<Rotor>(false)) {
        rotors.emplace_back(rotor);
    }
    // Replaces whatever value the described field brought in.
    turnSpeed = kTurnSpeed;
    // speed is read once here, so it must be set before Awake; a later change does not by itself
    // move these limits. With speed 40 the horizontal limit is 40 and the climb limit 0.75 * 40 =
    // 30.
    sch.maxSpeed = speed;
    sch.acceleration = kAcceleration;
    sch.deceleration = kAcceleration;
    scv.maxSpeed = kClimbShare * speed;
    scv.acceleration = kAcceleration;
    scv.deceleration = kAcceleration;
}

// --- weapons ----------------------------------------------------------------------------------

WeaponHeli* BaseAircraft::weapon() const {
    // Gives nullptr for an empty slot as well as for a weapon of another kind, so callers test one
    // result for both.
    return dynamic_cast<WeaponHeli*>(GetWeapon());
}

// The old weapon is hidden before the slot is overwritten, as the slot is the way to reach it.
// Selecting the weapon already held hides and then shows it, so it ends up visible; nullptr just
// empties the slot.
void BaseAircraft::SelectWeapon(WeaponBase* w) {
    if (WeaponBase* current = GetWeapon()) {
        current->SetVisibility(false);
    }
    SetWeapon(w);
    if (w != nullptr) {
        w->SetVisibility(true);
    }
}

void BaseAircraft::RemoveWeapon() {
    if (WeaponBase* current = GetWeapon()) {
        current->SetVisibility(false);
    }
    SetWeapon(nullptr);
}

// Linear in both values: durability 30 with a damageRate of 50 gives 15.
float BaseAircraft::CalcDurabilityRate(float damageRate) {
    return durability * damageRate / 100.0f;
}

// Stores the moment the reload ends rather than a countdown, so nothing has to tick. A 2 s reload
// started at time 10 ends at 12.1, and a new call replaces the running one.
void BaseAircraft::StartReloading(float reloadTime) {
    _reloadEndTime = engine::Clock::time() + reloadTime + kReloadMargin;
}

bool BaseAircraft::IsReloading() const {
    return _reloadEndTime > engine::Clock::time();
}

// Starts the timer, the sound and the hook, but does not fill the magazine itself. False means
// nothing was started: no helicopter weapon, no ammo left, a full magazine or a reload already
// running.
bool BaseAircraft::ReloadWeapon() {
    WeaponHeli* w = weapon();
    if (w == nullptr || w->GetAmmoCount() <= 0 || w->magazineAmmoCount >= w->magazineCapacity ||
        IsReloading()) {
        return false;
    }
    // Set before the hook is called, so IsReloading() is already true inside OnStartReloadWeapon.
    _reloadEndTime = w->reloadTime + engine::Clock::time() + kReloadMargin;
    w->PlayReloadSound();
    OnStartReloadWeapon();
    return true;
}

// --- body ---------------------------------------------------------------------------------------

void BaseAircraft::ShowWings(bool value) {
    EnableRenderer(wings.get(), value);
}

void BaseAircraft::ShowWheels(bool value) {
    for (const engine::ObjectRef& w : wheels) {
        EnableRenderer(w.get(), value);
    }
}

// Works in both directions: a call after death hides the glass, pilot, weapon and rotors, and a
// call while alive shows them again. It also overrides the visibility that SelectWeapon gave the
// weapon.
void BaseAircraft::UpdateBodyView() {
    BaseObject::UpdateBodyView();
    const bool alive = isAlive();
    ShowObj(glass.get() != nullptr ? &glass.get()->transform() : nullptr, alive);
    ShowObj(pilot.get() != nullptr ? &pilot.get()->transform() : nullptr, alive);
    if (WeaponHeli* w = weapon()) {
        w->SetVisibility(alive);
    }
    for (const engine::Ref<Rotor>& r : rotors) {
        if (Rotor* rotor = r.get()) {
            rotor->SetVisibility(alive);
        }
    }
}

void BaseAircraft::TurnBody(const Vector3& direction, float turnRate) {
    // A zero vector has no facing, so the current rotation is kept.
    if (direction == Vector3::zero()) {
        return;
    }
    engine::Transform& t = transform();
    const Quaternion target = Quaternion::LookRotation(direction);
    // Covers a share of the remaining turn each call, so the turn eases out: at 0.02 s and a rate
    // of 4 the share is 8%.
    const Quaternion r =
        Quaternion::Lerp(t.rotation(), target, engine::Clock::smoothDeltaTime() * turnRate);
    const Vector3 e = r.eulerAngles();
    // Euler angles may report a pitch of -10 as 350. With limits of -30 and 30, the normalised -10
    // passes unchanged, whereas 350 would be clamped to 30 and tip the nose the wrong way.
    // std::clamp needs rotationUpLimit to be no greater than rotationDownLimit. Roll is dropped in
    // the next step, which keeps the body level sideways.
    const float pitch = std::clamp(Geom::NormalizeAngle(e.x), rotationUpLimit, rotationDownLimit);
    t.SetRotation(Quaternion::Euler(pitch, e.y, 0.0f));
}

// --- effects
// --------------------------------------------------------------------------------------

void BaseAircraft::CreateBurner() {
    const SceneObject* effect = burnerEffect.get();
    engine::World* w = world();
    SceneObject* r = root.get();
    if (effect == nullptr || w == nullptr || r == nullptr) {
        return;
    }
    // The exit gives the position and rotation, but the parent is the body root, so the flame
    // follows the hull. A missing exit leaves its burner reference untouched.
    auto make = [&](const engine::ObjectRef& exit, engine::ObjectRef& out) {
        if (const SceneObject* e = exit.get()) {
            out = w->Instantiate(*effect, e->transform().position(), e->transform().rotation(),
                                 &r->transform());
        }
    };
    make(exhaustExit1, _burner1);
    make(exhaustExit2, _burner2);
}

// Absent burners are skipped, so this may be called before CreateBurner. Zeroing the random part
// makes the start speed exactly `size`.
void BaseAircraft::SetBurnerSpeed(float size) {
    for (const engine::ObjectRef* b : {&_burner1, &_burner2}) {
        if (const SceneObject* o = b->get()) {
            if (auto* ps = o->GetComponentInChildren<engine::ParticleSystem>(true)) {
                ps->startSpeed = size;
                ps->startSpeedRandom = 0.0f;
            }
        }
    }
}

SceneObject* BaseAircraft::CreateWingTrail(engine::Transform* parent) {
    const SceneObject* effect = wingTrailEffect.get();
    engine::World* w = world();
    if (effect == nullptr || w == nullptr || parent == nullptr) {
        return nullptr;
    }
    return w->Instantiate(*effect, parent->position(), parent->rotation(), parent);
}

void BaseAircraft::CreateWingTrails() {
    if (_wingTrailCreated) {
        return;
    }
    // Set even when no trail can be made, so a helicopter without the effect or the pivots is not
    // tried again on every call; DestroyWingTrails re-arms it.
    _wingTrailCreated = true;
    auto pivotTransform = [this](Pivot p) -> engine::Transform* {
        PivotObject* po = GetPivotObject(p);
        return po != nullptr ? &po->transform() : nullptr;
    };
    _wingTrail1 = CreateWingTrail(pivotTransform(Pivot::LeftWeapon));
    _wingTrail2 = CreateWingTrail(pivotTransform(Pivot::RightWeapon));
}

void BaseAircraft::DestroyWingTrails() {
    if (!_wingTrailCreated) {
        return;
    }
    _wingTrailCreated = false;
    DestroyEffect(_wingTrail1, 0.5f);
    DestroyEffect(_wingTrail2, 0.5f);
}

void BaseAircraft::OnDestroyAllEffects() {
    Character::OnDestroyAllEffects();
    // Each effect is destroyed through its own world and its reference emptied. Clearing the trail
    // flag afterwards lets CreateWingTrails build a new pair.
    for (engine::ObjectRef* e : {&_burner1, &_burner2, &_wingTrail1, &_wingTrail2}) {
        if (SceneObject* o = e->get()) {
            if (engine::World* w = o->world()) {
                w->Destroy(o);
            }
        }
        e->Reset();
    }
    _wingTrailCreated = false;
}

// --- hooks
// ------------------------------------------------------------------------------------------

void BaseAircraft::OnUIReady() {
    if (isLocalPlayer) {
        LoadingGame::Close();
        LoadingAnim::Close();
        if (CameraController* cam = CameraController::active) {
            // The framing is handed over before Follow, so the camera has this helicopter's height
            // and distance when it begins to track it.
            cam->cameraHeight = cameraHeigth;
            cam->cameraDistance = cameraDistance;
            cam->Follow(&object());
        }
    } else {
        CreateScreenObject(playerName, true, false);
    }
}

// Adding a unit of downward motion tilts the path, and the wreck keeps a quarter of the speed.
// Level flight along x at 40 gives (0.71, -0.71, 0) * 10, about 7.1 forward and 7.1 down.
// moveDirection should be a unit vector, or the tilt changes.
Vector3 BaseAircraft::WreckVelocity(const Vector3& moveDirection, float moveSpeed) {
    return (moveDirection + Vector3(0.0f, -1.0f, 0.0f)).normalized() * moveSpeed * 0.25f;
}

void BaseAircraft::OnDead() {
    // Rotor::Update tests engineStarting, so clearing it keeps the rotors from turning on.
    engineStarting = false;
    engineReady = false;
    // The motion every client saw (a remote helicopter's controller does not move it); without
    // a transform view, the controller's own.
    if (const TransformView* seen = transformView.get()) {
        StartRagdoll(WreckVelocity(seen->moveDirection(), seen->moveSpeed()));
        return;
    }
    Vector3 velocity;
    if (const auto* c = controller.get()) {
        velocity = c->velocity();
    }
    // Splits the one vector into the unit direction and the speed that WreckVelocity expects.
    StartRagdoll(WreckVelocity(velocity.normalized(), velocity.magnitude()));
}

}  // namespace game
