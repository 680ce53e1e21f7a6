/*
 * Turns a trigger pull into bullets and effects, keeps a weapon's magazine and places guns on a
 * character. A derived gun's fire method hands target points to SendShot, which sends a command
 * through the owner or calls the virtual SpawnBullet directly; SpawnBullet picks the gun exits and
 * CreateBullet makes the shot. Awake has to run first, since it finds bodies, exits and renderers
 * among the child objects and records the placement that SetPivot later restores. lastFireTime and
 * magazineAmmoCount tie firing, IsReady and Reload together.
 */
#include "game/objects/Weapon.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/Geom.h"
#include "game/effects/SoundManager.h"
#include "game/flight/CameraController.h"
#include "game/net/Network.h"
#include "game/objects/Bullet.h"
#include "game/objects/Character.h"

namespace game {

using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr float kReloadVolume = 0.5f;
// A weapon that names no pace may still not fire faster than once a fixed step.
constexpr float kMinFireInterval = 0.02f;

// Null for an empty reference, so a part that Awake did not find stays harmless: CreateBullet
// returns without a bullet exit and skips the casing without a casing exit.
Transform* TransformOf(const engine::ObjectRef& ref) {
    SceneObject* o = ref.get();
    return o != nullptr ? &o->transform() : nullptr;
}

// The child named `name` anywhere under `root` (not root itself), or nullptr.
SceneObject* FindUnder(SceneObject* root, std::string_view name) {
    // A null root is accepted because WeaponHeli::Awake passes a body on without checking that it
    // was found.
    if (root == nullptr) {
        return nullptr;
    }
    for (Transform* child : root->transform().children()) {
        if (SceneObject* found = child->object().FindChild(name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

void PivotLocation::DescribeFields(engine::FieldTable& t) {
    t.Add("position", &PivotLocation::position);
    t.Add("rotation", &PivotLocation::rotation);
}

// --- WeaponBase -----------------------------------------------------------------------------

void WeaponBase::DescribeFields(engine::FieldTable& t) {
    // Only template values are listed. The owner, firing mode, last shot time and loaded rounds
    // are run-time state and stay out of the table.
    t.Add("icon", &WeaponBase::icon);
    t.Add("title", &WeaponBase::title);
    t.Add("cursor", &WeaponBase::cursor);
    t.Add("type", &WeaponBase::type);
    t.Add("ammoType", &WeaponBase::ammoType);
    t.Add("bulletSpeed", &WeaponBase::bulletSpeed);
    t.Add("recoilRate", &WeaponBase::recoilRate);
    t.Add("damageRate", &WeaponBase::damageRate);
    t.Add("effectiveRange", &WeaponBase::effectiveRange);
    t.Add("reloadTime", &WeaponBase::reloadTime, engine::FieldRange::NotNegative());
    t.Add("calibrationTime", &WeaponBase::calibrationTime, engine::FieldRange::NotNegative());
    t.Add("calibrationTimeMulti", &WeaponBase::calibrationTimeMulti,
          engine::FieldRange::NotNegative());
    t.Add("magazineCapacity", &WeaponBase::magazineCapacity, engine::FieldRange::NotNegative());
    t.Add("bulletTemplate", &WeaponBase::bulletTemplate);
    t.Add("casingTemplate", &WeaponBase::casingTemplate);
    t.Add("muzzleFlashTemplate", &WeaponBase::muzzleFlashTemplate);
    t.Add("soundFire", &WeaponBase::soundFire);
    t.Add("soundReload", &WeaponBase::soundReload);
}

void WeaponBase::Awake() {
    // Cleared first so that a second call does not list the renderers twice. The references are
    // kept because WeaponHeli::SetPivot can move the bodies under the character's pivots, where a
    // later search from this object would miss them; SetVisibility still reaches them through this
    // list.
    renderers.clear();
    for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        renderers.emplace_back(r);
    }
}

// The first renderer answers for the whole weapon, which holds as long as visibility is changed
// through SetVisibility, since that sets them all alike. With no renderers, or the first one gone,
// the weapon counts as hidden.
bool WeaponBase::visibility() const {
    const engine::MeshRenderer* first = renderers.empty() ? nullptr : renderers.front().get();
    return first != nullptr && first->enabled();
}

void WeaponBase::SetVisibility(bool value) {
    for (const auto& r : renderers) {
        if (engine::MeshRenderer* mr = r.get()) {
            mr->SetEnabled(value);
        }
    }
}

void WeaponBase::SetParent(Transform* parent) {
    transform().SetParent(parent, false);
    transform().SetLocalPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
}

// The comparison is strict: with the last shot at 10.0 and a pause of 0.5, the weapon is not ready
// at 10.5 but is just after. The fire methods do not ask this themselves, so a caller has to do so
// before firing.
bool WeaponBase::IsReady() const {
    const float pause = firingMode == FiringMode::Multi ? calibrationTimeMulti : calibrationTime;
    return magazineAmmoCount > 0 && engine::Clock::time() > lastFireTime + pause;
}

// Takes the shorter pause because the firing mode is not considered here. With pauses of 0.5 and
// 0.1 the result is 0.1; with 0.5 and 0 it is raised to kMinFireInterval, 0.02. A pause that is
// not finite also becomes 0.02.
float WeaponBase::minFireInterval() const {
    float pause = std::min(calibrationTime, calibrationTimeMulti);
    if (!std::isfinite(pause) || pause < kMinFireInterval) {
        pause = kMinFireInterval;
    }
    return pause;
}

// Searches the components on the owner's own object, not its children, and takes the first that
// implements AmmoSupply. The result is not cached, so a change of owner takes effect at the next
// call.
AmmoSupply* WeaponBase::supply() const {
    Character* c = owner.get();
    if (c == nullptr) {
        return nullptr;
    }
    for (engine::Component* comp : c->object().components()) {
        if (auto* s = dynamic_cast<AmmoSupply*>(comp)) {
            return s;
        }
    }
    return nullptr;
}

std::int32_t WeaponBase::GetAmmoCount() const {
    const AmmoSupply* s = supply();
    return s != nullptr ? s->AmmoCount(ammoType) : 0;
}

// Moves rounds from the owner's supply into the magazine, as many as both sides allow. With a
// capacity of 20, 5 rounds loaded and 8 in supply, the room is 15 and 8 move, leaving 13 loaded;
// with 18 loaded only 2 move.
void WeaponBase::Reload() {
    AmmoSupply* s = supply();
    const std::int32_t available = s != nullptr ? s->AmmoCount(ammoType) : 0;
    if (available <= 0) {
        return;
    }
    const std::int32_t room = magazineCapacity - magazineAmmoCount;
    if (room <= 0) {
        return;
    }
    const std::int32_t moved = std::min(available, room);
    magazineAmmoCount += moved;
    // The supply cannot be null here: without one, available is 0 and the method has already
    // returned.
    s->TakeAmmo(ammoType, moved);
}

void WeaponBase::PlayReloadSound() {
    if (soundReload) {
        SoundManager::Create2D(soundReload, kReloadVolume);
    }
}

void WeaponBase::SendShot(const Vector3& targetLeft, const Vector3& targetRight) {
    // The wait starts at the trigger, not when the shot's command comes back: online a held
    // trigger would otherwise send a shot every frame of the round trip.
    lastFireTime = engine::Clock::time();
    Character* c = owner.get();
    engine::World* w = world();
    // The command path needs an owner to send through, a world, and both Connection and Network
    // reporting online. If one of these is lacking, the shot is made locally.
    if (c != nullptr && w != nullptr && !Connection::IsOffline() && !Network::Of(*w).isOffline()) {
        c->Send("CmdSpawnBullet", CommandTarget::All(), targetLeft, targetRight);
        // The command goes to all clients, this one included, so calling SpawnBullet here as well
        // would make the shot twice.
        return;
    }
    SpawnBullet(targetLeft, targetRight);
}

void WeaponBase::CreateBullet(Transform* bulletExit, Transform* casingExit, const Vector3& target) {
    engine::World* w = world();
    if (w == nullptr || bulletExit == nullptr) {
        return;
    }
    const Vector3 start = bulletExit->position();
    const Vector3 camera = CameraController::CameraPosition();
    // Measured to the nearest point of the shot's path, not to the gun, so a bullet from a distant
    // gun that passes close to the camera is still made.
    const float d = Vector3::Distance(camera, Geom::PointLineClosest(camera, start, target, true));
    const Character* c = owner.get();
    const bool nearCamera = d < kRemoteShotDistance;
    // Own shots are those of the active character and of bots run on this client. The null check
    // matters: without it, a weapon with no owner would match when there is no active character
    // either.
    const bool ownShot = c != nullptr && (c == Character::active.get() || c->isLocalBot());

    // An own shot is made at any distance because it carries the damage, but beyond 250 from the
    // camera its showEffect is false. At a path distance of 400, a local bot's shot becomes a
    // bullet without effects, while a remote player's shot makes no bullet.
    if (const SceneObject* tpl = bulletTemplate.get(); tpl != nullptr && (nearCamera || ownShot)) {
        SceneObject* o = w->Instantiate(*tpl, start, engine::Quaternion::identity());
        if (auto* b = o != nullptr ? o->GetComponent<Bullet>() : nullptr) {
            b->showEffect = nearCamera;
            b->owner = owner;
            b->weapon = this;
            b->speed = bulletSpeed;
            b->start = start;
            b->target = target;
            b->direction = (target - start).normalized();
        }
    }

    const bool effectsInView = CameraController::InViewArea(transform(), kEffectDistance);
    // The casing is placed in the world without a parent, so it does not follow the gun. A gun
    // that passes no casing exit, such as the anti-aircraft gun, ejects none.
    if (const SceneObject* tpl = casingTemplate.get();
        tpl != nullptr && casingExit != nullptr && effectsInView) {
        SceneObject* casing = w->Instantiate(*tpl, casingExit->position(), casingExit->rotation());
        w->Destroy(casing, kEffectLifeTime);
    }
    if (const SceneObject* tpl = muzzleFlashTemplate.get(); tpl != nullptr && effectsInView) {
        // Parented to the exit so that the flash moves with the gun. Its rotation is then set in
        // world space from the weapon's forward axis, so the exit's own rotation does not matter.
        SceneObject* flash = w->Instantiate(*tpl, bulletExit);
        if (flash != nullptr) {
            flash->transform().SetLocalPosition(Vector3::zero());
            flash->transform().SetRotation(engine::Quaternion::LookRotation(transform().forward()));
            flash->transform().SetLocalScale(
                {kMuzzleFlashScale, kMuzzleFlashScale, kMuzzleFlashScale});
            w->Destroy(flash, kEffectLifeTime);
        }
    }
    // The sound is tested by distance alone, independently of effectsInView, so it can play when
    // the casing and flash are skipped.
    if (soundFire && CameraController::DistanceToCamera(transform().position()) < kEffectDistance) {
        SoundManager::Create3D(soundFire, 1.0f, transform().position());
    }
}

// --- WeaponHeli -----------------------------------------------------------------------------

void WeaponHeli::DescribeFields(engine::FieldTable& t) {
    // Adds nothing of its own: the bodies and exits are found by name in Awake.
    WeaponBase::DescribeFields(t);
}

void WeaponHeli::Awake() {
    WeaponBase::Awake();
    SceneObject* l = object().FindChild("bodyL");
    SceneObject* r = object().FindChild("bodyR");
    bodyL = l;
    bodyR = r;
    // The exits are looked up under their own body, so they move along when SetPivot mounts the
    // body elsewhere.
    bulletExitL = FindUnder(l, "bulletExitL");
    casingExitL = FindUnder(l, "casingExitL");
    bulletExitR = FindUnder(r, "bulletExitR");
    casingExitR = FindUnder(r, "casingExitR");
    // SetPivot(Pivot::None) restores these values, so they have to be read before the first
    // mounting on the wings changes them.
    _defaultScale = transform().localScale();
    _bodyLDefaultPosition = l != nullptr ? l->transform().localPosition() : Vector3::zero();
    _bodyRDefaultPosition = r != nullptr ? r->transform().localPosition() : Vector3::zero();
}

// The gun that stays silent gets the zero vector, which SpawnBullet skips. With leftFire false,
// left is zero and right is the target; the flag then flips, so the next single shot leaves from
// the left.
void WeaponHeli::FireSingle(const Vector3& target) {
    const Vector3 left = leftFire ? target : Vector3::zero();
    const Vector3 right = leftFire ? Vector3::zero() : target;
    leftFire = !leftFire;
    magazineAmmoCount -= 1;
    SendShot(left, right);
}

// Takes two rounds, one for each gun, so 10 loaded become 8. leftFire is untouched, so single fire
// later resumes the alternation where it stopped.
void WeaponHeli::FireMulti(const Vector3& targetLeft, const Vector3& targetRight) {
    magazineAmmoCount -= 2;
    SendShot(targetLeft, targetRight);
}

void WeaponHeli::SpawnBullet(const Vector3& targetLeft, const Vector3& targetRight) {
    // Exactly zero means "this gun does not fire".
    if (!(targetLeft == Vector3::zero())) {
        CreateBullet(TransformOf(bulletExitL), TransformOf(casingExitL), targetLeft);
    }
    if (!(targetRight == Vector3::zero())) {
        CreateBullet(TransformOf(bulletExitR), TransformOf(casingExitR), targetRight);
    }
}

// Wing moves each body onto its own pivot of the owner; None brings both back under the weapon. A
// side that lacks its body or its pivot is left where it is.
void WeaponHeli::SetPivot(Pivot newPivot) {
    Transform* l = TransformOf(bodyL);
    Transform* r = TransformOf(bodyR);
    switch (newPivot) {
        case Pivot::Wing: {
            // The template's scale is dropped while mounted and comes back from _defaultScale
            // under Pivot::None.
            transform().SetLocalScale({1, 1, 1});
            Character* c = owner.get();
            PivotObject* lp = c != nullptr ? c->GetPivotObject(Pivot::LeftWeapon) : nullptr;
            PivotObject* rp = c != nullptr ? c->GetPivotObject(Pivot::RightWeapon) : nullptr;
            if (l != nullptr && lp != nullptr) {
                l->SetParent(&lp->transform(), false);
                l->SetLocalPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
            }
            if (r != nullptr && rp != nullptr) {
                r->SetParent(&rp->transform(), false);
                r->SetLocalPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
            }
            break;
        }
        case Pivot::None:
            if (l != nullptr) {
                l->SetParent(&transform(), false);
                // Only the position was recorded in Awake; the rotation goes back to identity, not
                // to a template value.
                l->SetLocalPositionAndRotation(_bodyLDefaultPosition,
                                               engine::Quaternion::identity());
            }
            if (r != nullptr) {
                r->SetParent(&transform(), false);
                r->SetLocalPositionAndRotation(_bodyRDefaultPosition,
                                               engine::Quaternion::identity());
            }
            transform().SetLocalScale(_defaultScale);
            break;
        // These pivots each carry one body and are used by the Wing case above; the weapon as a
        // whole is not mounted on them.
        case Pivot::LeftWeapon:
        case Pivot::RightWeapon:
            break;
    }
}

// --- WeaponAntiAircraft ---------------------------------------------------------------------

void WeaponAntiAircraft::Awake() {
    WeaponBase::Awake();
    SceneObject* h = FindUnder(&object(), "head");
    // Without a child named "head" the weapon's own object takes its place, so LookAt turns the
    // entire gun and the bullet exit is searched under it.
    head = h != nullptr ? h : &object();
    bulletExit = FindUnder(head.get(), "bulletExit");
}

// The single target travels in the left slot, the one SpawnBullet reads. The magazine stays as it
// is, but SendShot still records the shot time.
void WeaponAntiAircraft::Fire(const Vector3& target) {
    SendShot(target, Vector3::zero());
}

void WeaponAntiAircraft::SpawnBullet(const Vector3& targetLeft, const Vector3& targetRight) {
    (void)targetRight;
    CreateBullet(TransformOf(bulletExit), nullptr, targetLeft);
}

void WeaponAntiAircraft::LookAt(const Vector3& target) {
    Transform* h = TransformOf(head);
    if (h == nullptr) {
        return;
    }
    Vector3 aim = target;
    // Limits the aim to the weapon's height: for a weapon at 10 and a target at 4, the head aims
    // at 10. The direction is taken from the head, so a head mounted above the weapon's origin can
    // still tilt down a little.
    aim.y = std::max(aim.y, transform().position().y);
    const Vector3 look = (aim - h->position()).normalized();
    // A zero direction gives no rotation to turn to, so the head keeps the one it has.
    if (look == Vector3::zero()) {
        return;
    }
    const engine::Quaternion wanted = engine::Quaternion::LookRotation(look);
    // Capped at 1 so that a long frame cannot carry the turn past the target: a frame of 0.02 s
    // gives 0.1 of the way, while 0.3 s would give 1.5.
    const float t = std::min(kTurnRate * engine::Clock::deltaTime(), 1.0f);
    h->SetRotation(engine::Quaternion::Lerp(h->rotation(), wanted, t));
}

// --- PivotObject ----------------------------------------------------------------------------

void PivotObject::DescribeFields(engine::FieldTable& t) {
    t.Add("pivot", &PivotObject::pivot);
    t.Add("destroyMesh", &PivotObject::destroyMesh);
    t.Add("defaultScale", &PivotObject::defaultScale);
    t.Add("locations", &PivotObject::locations);
}

void PivotObject::SetLocation(std::int32_t index) {
    // With three locations, 0 to 2 are accepted. A refused index leaves both the stored location
    // and the transform unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= locations.size()) {
        spdlog::warn("{}: pivot location {} refused, it has {}", object().name(), index,
                     locations.size());
        return;
    }
    _location = index;
    const PivotLocation& l = locations[static_cast<std::size_t>(index)];
    transform().SetLocalPosition(l.position);
    transform().SetLocalEulerAngles(l.rotation);
}

// The parent itself is skipped even if its name matches, and the first match in search order wins.
PivotObject* PivotObject::Find(Transform& parent, std::string_view name) {
    for (auto* p : parent.object().GetComponentsInChildren<PivotObject>(true)) {
        if (&p->object() != &parent.object() && p->object().name() == name) {
            return p;
        }
    }
    return nullptr;
}

// Matches the stored pivot value, which Awake may fill in from the object's name. A pivot that
// relies on its name is therefore found here only after it has woken.
PivotObject* PivotObject::Find(Transform& parent, Pivot value) {
    for (auto* p : parent.object().GetComponentsInChildren<PivotObject>(true)) {
        if (&p->object() != &parent.object() && p->pivot == value) {
            return p;
        }
    }
    return nullptr;
}

void PivotObject::Awake() {
    // With no locations the transform keeps its placement and location() stays -1; calling
    // SetLocation anyway would only log a warning.
    if (!locations.empty()) {
        SetLocation(0);
    }
    if (!(defaultScale == Vector3::zero())) {
        transform().SetLocalScale(defaultScale);
    }
    if (destroyMesh) {
        if (engine::World* w = world()) {
            if (auto* r = GetComponent<engine::MeshRenderer>()) {
                // Only the renderer component goes; the object stays as the mounting point.
                w->Destroy(r);
            }
        }
    }
    // The name is a fallback: a pivot value that is already set wins, so an object named "Wing"
    // but set to LeftWeapon stays LeftWeapon.
    if (pivot == Pivot::None) {
        const std::string& n = object().name();
        if (n == "Wing") {
            pivot = Pivot::Wing;
        } else if (n == "LeftWeapon") {
            pivot = Pivot::LeftWeapon;
        } else if (n == "RightWeapon") {
            pivot = Pivot::RightWeapon;
        }
    }
}

}  // namespace game
