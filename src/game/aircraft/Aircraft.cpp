/*
 * Flies one helicopter through a match. Once a frame, Update passes through stages: engine start,
 * engine ready, zone damage, camera swing and lift-off, and then, for the local player, keys in
 * DoEvents and motion in DoMoving. DoEvents must run first, since DoMoving reads the vertical
 * demand, the auto-move flag and the free-view state it leaves behind. Timed reloads and repairs
 * end in LoadingCallback, which makes the actual change. The screen learns of changes mostly
 * through MatchEvents. A helicopter can die in the middle of a frame, so isDead is tested again
 * after the steps that may kill it.
 */
#include "game/aircraft/Aircraft.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/animation/Animation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/aircraft/Aim.h"
#include "game/aircraft/AircraftBots.h"
#include "game/aircraft/MatchClock.h"
#include "game/aircraft/Rotor.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/core/MatchEvents.h"
#include "game/flight/CameraController.h"
#include "game/flight/CameraRecoil.h"
#include "game/flight/CameraShake.h"
#include "game/input/InputManager.h"
#include "game/input/InputRoute.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/net/Network.h"
#include "game/objects/Inventory.h"
#include "game/objects/Item.h"
#include "game/objects/MatchRules.h"
#include "game/objects/Team.h"
#include "game/objects/Weapon.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/LoadingController.h"

namespace game {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kEngineVolumeLocal = 0.5f;
constexpr float kEngineVolumeOther = 1.0f;
constexpr float kBurnerStartSpeed = 10.0f;
constexpr float kBurnerRunSpeed = 5.0f;
constexpr float kDemandCutAngle = 60.0f;
constexpr float kDemandCut = 0.75f;
// The two turn limits differ on purpose: trails appear above 15 and vanish below 5, so a turn that
// wavers around 10 keeps whatever state it had instead of flickering.
constexpr float kTrailTurnAngle = 30.0f;
constexpr float kTrailEndAngle = 5.0f;
constexpr float kTrailStartAngle = 15.0f;
constexpr float kDeathShakeAmount = 0.8f;
constexpr float kDeathShakeTime = 0.6f;
constexpr float kFreeViewReturnSpeed = 10.0f;
constexpr float kCameraAlignSpeed = 5.0f;
constexpr float kEnginePitchRise = 0.5f;

// The weapons panel shows the local player's arsenal; other characters have none on screen.
void RefreshPanel(const Aircraft& a) {
    if (a.isLocalPlayer) {
        MatchEvents::Of(a.object()).Add({.kind = MatchEventKind::WeaponsChanged});
    }
}

// A change of the local player's health or armour bar.
void Bar(const Aircraft& a, MatchEventKind which, BarOp op, float value, float other = 0.0f) {
    // `other` matters for the ops that grow a bar: it is the amount to add, while `value` is the
    // level before the growth. A plain Set leaves it at zero.
    MatchEvents::Of(a.object())
        .Add({.kind = which, .bar = op, .value = value, .otherValue = other});
}

// May be null, as in a headless flight, so callers test it and some of them fall back to a plain
// timer.
UILoading* ActionBar() {
    return UILoading::active;
}

// Shows picture `index` on the on-screen button of `key`, when the button exists.
void ShowKeyIcon(Key key, int index) {
    if (VirtualButton* button = InputManager::GetKeyButton(key).get()) {
        button->SetIcon(index);
    }
}

// DoEvents asks this before a reload or repair, so that a key press does not start a second action
// over the one in progress.
bool ActionBarRuns() {
    const UILoading* bar = ActionBar();
    return bar != nullptr && bar->IsActive();
}

// Drops the height part so that an angle between two results is a pure heading difference,
// untouched by pitch.
Vector3 Flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

// --- hooks -------------------------------------------------------------------------------------

namespace {
// The member initialiser takes the copy at the moment the wrapper is built. Hooks registered after
// that do not reach a world that already has its wrapper.
struct WorldAircraftHooks {
    AircraftHooks hooks = AircraftHooks::Registered();
};
}  // namespace

// A function-local static is built on the first call, so registration at start-up does not depend
// on the order in which source files initialise their globals.
AircraftHooks& AircraftHooks::Registered() {
    static AircraftHooks registered;
    return registered;
}

AircraftHooks& AircraftHooks::Of(const engine::Object& holder) {
    // Either link may be missing: an object without a registry, or a registry without a context,
    // ends at the current context.
    const engine::ObjectRegistry* r = holder.registry();
    engine::Context* c = r != nullptr ? r->context() : nullptr;
    return In(c != nullptr ? *c : engine::Context::Current());
}

AircraftHooks& AircraftHooks::In(engine::Context& world) {
    return world.Ensure<WorldAircraftHooks>().hooks;
}

// --- pure steps ---------------------------------------------------------------------------------

float Aircraft::SpeedDemand(float throttle, bool autoMoving, float directionAngle) {
    // Automatic flight replaces the throttle with full demand and is then cut like any other. With
    // a throttle of 0.9 and an angle of 70 the result is 0.75; a throttle of 0.6 at the same angle
    // stays 0.6, and 0.9 at exactly 60 stays 0.9.
    float r = autoMoving ? 1.0f : throttle;
    if (r > kDemandCut && directionAngle > kDemandCutAngle) {
        r = kDemandCut;
    }
    return r;
}

Vector3 Aircraft::RayPlanePoint(const engine::Ray& ray, const Vector3& p, const Vector3& toward) {
    // The plane's normal points from p to `toward`. A ray from the origin along +z, with p at z =
    // 100 and `toward` at the origin, gives a normal of -z, denom -1 and distance -100 / -1 = 100,
    // so the result is p itself.
    const Vector3 normal = (toward - p).normalized();
    const float denom = Vector3::Dot(normal, ray.direction);
    float distance = 0.0f;
    // A ray almost parallel to the plane would divide by nearly zero. The distance then stays 0
    // and the ray's origin is returned.
    if (std::fabs(denom) > 1e-6f) {
        distance = Vector3::Dot(p - ray.origin, normal) / denom;
    }
    return ray.origin + ray.direction * distance;
}

// --- entering the scene -----------------------------------------------------------------------

void Aircraft::Start() {
    engine::Transform& t = transform();
    t.SetPosition(t.position() + Vector3::up() * initialHeigth);
    const Vector3 e = t.eulerAngles();
    t.SetEulerAngles({e.x + initialRotation, e.y, e.z});
    // A first value for the case where no game is running or there is no spawner; the spawner's
    // own height replaces it below.
    _spawnHeight = t.position().y;
    // Without an initialised game only the placement above happens: the base class's Start, the
    // sound set-up and the clean-up of parts are skipped.
    if (!Game::initialized()) {
        return;
    }
    Character::Start();
    // Take-off is measured from the spawner and not from the raised position. With a spawner at
    // height 2, lift-off ends above 2 + 5 = 7, and initialHeigth counts towards that climb.
    if (const SceneObject* sp = spawner()) {
        _spawnHeight = sp->transform().position().y;
    }
    engine::World* w = world();
    if (isLocalPlayer) {
        if (engine::SoundSource* s = audio.get()) {
            s->volume = kEngineVolumeLocal;
            s->spatialBlend = 1.0f;
        }
        object().SetLayer(CollisionLayer::MyController);
    } else {
        if (engine::SoundSource* s = audio.get()) {
            s->volume = kEngineVolumeOther;
            s->spatialBlend = 1.0f;
        }
        if (w != nullptr) {
            // Only the local player is moved through the controller, in DoMoving. The reference is
            // cleared along with the component so that later tests of `controller` find null.
            if (auto* c = controller.get()) {
                w->Destroy(c);
                controller.Reset();
            }
            if (SceneObject* p = pilot.get()) {
                w->Destroy(p);
            }
        }
    }
    if (w != nullptr) {
        for (const engine::ObjectRef& wheel : wheels) {
            if (SceneObject* o = wheel.get()) {
                w->Destroy(o);
            }
        }
    }
    // Comes after Character::Start, so the base set-up is complete before the health is filled.
    if (isPlayer) {
        MakeFullHealth();
    }
}

// --- the frame loop -----------------------------------------------------------------------------

void Aircraft::Update() {
    if (!Game::initialized() || !Game::isUIReady()) {
        return;
    }
    // A world without a clock counts as zero seconds left and already started, so the engine
    // starts and becomes ready in the same frame. With a clock, the engine starts once 9 seconds
    // or fewer remain and waits for the game to start before it is ready.
    const MatchClock* clock = world() != nullptr ? world()->Get<MatchClock>() : nullptr;
    const float remaining = clock != nullptr ? clock->remainingTime() : 0.0f;
    const bool started = clock == nullptr || clock->isGameStarting();
    if (isAlive() && !engineStarting && remaining <= kEngineStartTime) {
        EngineStart();
    }
    // Must stay below the EngineStart step: when both fall in one frame, the burner has to be
    // created before its running speed is set, and the running sound has to follow the starting
    // one.
    if (isAlive() && !engineReady && started) {
        EngineReady();
    }
    if (isLocalPlayer && App::isConsolePlatform()) {
        // The HUD opens its pause menu unless a menu or the result screen is up.
        if (InputRoute::Current().ShortcutUp(Shortcut::PauseMenu)) {
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::OpenMenu});
        }
    }
    // Engine steps and the pause shortcut come before this point, so a dead local player can still
    // open the menu.
    if (isDead()) {
        return;
    }
    // The running engine sounds higher as the helicopter speeds up.
    if (engine::SoundSource* s = audio.get(); s != nullptr && engineReady && sch.maxSpeed > 0.0f) {
        // Pitch goes from 1.0 at rest to 1.5 at top speed; half speed gives 1.25. The test of
        // maxSpeed above keeps the division from meeting zero.
        s->pitch = 1.0f + kEnginePitchRise * sch.speed() / sch.maxSpeed;
    }
    UpdateSmokeEffect();
    if (isDead()) {
        return;
    }
    // Stands before the local-player return, so any player helicopter for which isMine holds can
    // take zone damage, not just the one on screen. The hook answers whether the position is
    // outside and fills in `rate`.
    if (isPlayer && isMine() && Game::active != nullptr && Game::active->applyZoneDamage &&
        !MatchRules::IsGameCompletedIn(world()) && AircraftHooks::Of(object()).outOfZone) {
        if (float rate = 0.0f;
            AircraftHooks::Of(object()).outOfZone(transform().position(), rate)) {
            ApplyZoneDamage(rate);
        }
    }
    // Everything below is for the local player. Death is tested again because the zone damage just
    // above may have killed the helicopter.
    if (!isLocalPlayer || isDead()) {
        return;
    }
    // The timer limits the walk over all items to about ten times a second instead of once a
    // frame.
    if (_findItem.IsFull(kItemScanPeriod)) {
        GetNearbyItems();
    }
    CameraController* cam = CameraController::active;
    // Runs each frame until the camera is within 5 degrees of the nose. The rig stays locked
    // meanwhile, so the player's own camera input cannot work against the swing, and control
    // returns only with cameraReady.
    if (!cameraReady && engineReady && cam != nullptr) {
        cam->SetRotationLocked(true);
        cam->LookAt(transform().forward(), kCameraAlignSpeed);
        if (Vector3::Angle(transform().forward(), cam->transform().forward()) < kCameraReadyAngle) {
            cameraReady = true;
            cam->SetRotationLocked(false);
            cam->ResetAngles();
        }
    } else if (!cameraReady && engineReady && cam == nullptr) {
        cameraReady = true;  // no rig to swing round
    }
    if (!takeOff) {
        if (!engineReady) {
            return;
        }
        // This sets a quarter of the climb demand, but the position changes in DoMoving, which is
        // not reached before cameraReady. The rise therefore starts after the camera swing.
        scv.Moving(kLiftOffShare);
        scv.SetDirection(Vector3::up());
        if (transform().position().y > _spawnHeight + kTakeOffHeight) {
            takeOff = true;
        }
    }
    if (!engineReady || !cameraReady) {
        return;
    }
    // Handles keys before motion so that this frame's input moves this frame. The self-destruct
    // key can kill here, hence the test that follows.
    DoEvents();
    if (isDead()) {
        return;
    }
    DoMoving();
    // Comes after the move, so the frame ends with the position already held to the map.
    if (const AircraftHooks& hooks = AircraftHooks::Of(object()); hooks.clampToMap) {
        hooks.clampToMap(transform());
    }
}

void Aircraft::DoEvents() {
    if (!App::isMobilePlatform()) {
        if (InputRoute::Current().ShortcutDown(Shortcut::SelfDestruct)) {
            Dead();
            // Leaves at once, so no other key of this frame acts on a dead helicopter.
            return;
        }
    }
    if (InputManager::GetKeyDown(Key::Reload) && !ActionBarRuns()) {
        ReloadWeapon();
    }
    if (InputManager::GetKeyUp(Key::Repair) && !ActionBarRuns()) {
        Repair();
    }
    // Tests a held key, so Fire is called every frame while it is down; the weapon's IsReady sets
    // the pace of the shots.
    if (InputManager::GetKeyPress(Key::Fire1) || InputManager::GetKeyPress(Key::Fire2)) {
        // Where the game locks the cursor, a press counts as fire only while the cursor is really
        // captured, so clicks made with a free cursor do not shoot. Mobile platforms have no such
        // condition.
        const bool cursorOk = App::isMobilePlatform() || Game::active == nullptr ||
                              !Game::active->lockCursor || InputRoute::Current().cursorLocked();
        if (cursorOk && weapon() != nullptr) {
            Fire();
        }
    }
    if (InputManager::GetKeyUp(Key::FiringMode)) {
        if (WeaponHeli* w = weapon()) {
            w->firingMode =
                w->firingMode == FiringMode::Single ? FiringMode::Multi : FiringMode::Single;
            ShowKeyIcon(Key::FiringMode, static_cast<int>(w->firingMode));
        }
    }
    if (InputManager::GetKeyUp(Key::Map)) {
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::ToggleMap});
    }
    if (InputManager::GetKeyUp(Key::Zoom)) {
        ZoomActive(!zoomActive);
    }
    // Up wins when both keys are held.
    if (InputManager::GetKeyPress(Key::Up)) {
        scv.Moving(1.0f);
        scv.SetDirection(Vector3::up());
    } else if (InputManager::GetKeyPress(Key::Down)) {
        scv.Moving(1.0f);
        scv.SetDirection(Vector3::down());
    } else if (takeOff) {
        // The demand is cleared only after take-off. Before that, clearing it would wipe out the
        // automatic climb that Update has just set for this frame.
        scv.Moving(0.0f);
    }
    isAutoMoving = InputManager::GetKeyActive(Key::AutoMoving);
    CameraController* cam = CameraController::active;
    if (cam == nullptr) {
        return;
    }
    if (!isFreeViewing) {
        if (InputManager::GetKeyDown(Key::FreeViewing)) {
            isFreeViewing = true;
            cam->SetRotationMode(RotationMode::Free);
            // DoMoving steers by this saved direction during free view, so the helicopter holds
            // its course while the player looks around. It is also where the camera returns to.
            _lastCameraDirection = cam->transform().forward();
        }
        return;
    }
    // The key-up is seen for a single frame. The lock set here keeps this branch running on the
    // following frames until the camera is back.
    if (InputManager::GetKeyUp(Key::FreeViewing) || cam->rotationLocked()) {
        cam->SetRotationLocked(true);
        cam->SetRotationMode(zoomActive ? RotationMode::Zoom : RotationMode::Normal);
        // Each frame covers a share of the remaining angle: at 0.016 seconds the share is 0.16.
        // The step shrinks as the goal nears, so the return is called finished within 2.5 degrees
        // and not at equality.
        cam->transform().SetRotation(Quaternion::Lerp(
            cam->transform().rotation(), Quaternion::LookRotation(_lastCameraDirection),
            engine::Clock::smoothDeltaTime() * kFreeViewReturnSpeed));
        if (Vector3::Angle(_lastCameraDirection, cam->transform().forward()) <
            kFreeViewReturnAngle) {
            isFreeViewing = false;
            cam->SetRotationLocked(false);
            cam->ResetAngles();
        }
    }
}

void Aircraft::DoMoving() {
    const float dt = engine::Clock::smoothDeltaTime();
    const Vector3 f = transform().forward();
    const float a = InputManager::GetDirectionAngle();
    const CameraController* cam = CameraController::active;
    // With no camera, the wanted direction is the nose itself, which leaves nothing to turn
    // towards.
    Vector3 w = f;
    if (isFreeViewing) {
        w = _lastCameraDirection;
    } else if (cam != nullptr) {
        w = cam->GetDirection();
    }
    const float r = SpeedDemand(InputManager::GetKeyAxis(Key::Speed), isAutoMoving, a);
    sch.Moving(r);
    sch.SetDirection(f);
    // The forward part follows the nose as it was before this frame's TurnBody; climb or descent
    // is added on top.
    Vector3 velocity = sch.velocity() + scv.velocity();
    if (auto* c = controller.get()) {
        // Move can report a collision to OnControllerColliderHit before it returns, and that may
        // kill the helicopter.
        c->Move(velocity * dt);
        if (isDead()) {
            return;  // crashed during the move
        }
        // Takes the speed actually reached, so the animation and the trails below see a blocked
        // helicopter as slow even when the demand is high.
        velocity = c->velocity();
    } else {
        transform().SetPosition(transform().position() + velocity * dt);
    }
    TurnBody(w, turnSpeed);
    if (engine::Animator* anim = animator.get()) {
        const engine::Vector2 m = Get2DMoveDirection(velocity, 15.0f);
        anim->SetFloat("X", m.x, 0.1f, dt);
        anim->SetFloat("Y", m.y, 0.1f, dt);
        anim->SetFloat("Vel", velocity.magnitude(), 0.1f, dt);
        // Measured after TurnBody, so it is the turn still to be made. The sign is kept in Dir,
        // and DirA carries the size alone.
        const float dir = Vector3::SignedAngle(Flat(transform().forward()), Flat(w), Vector3::up());
        anim->SetFloat("Dir", dir, 0.2f, dt);
        anim->SetFloat("DirA", std::fabs(dir), 0.2f, dt);
    }
    const float s = velocity.magnitude();
    const Vector3 b = transform().forward();
    const float turn = Vector3::Angle(b, w);
    if (wingTrailCreated()) {
        // Any one reason ends the trails, while creating them needs all conditions at once. With a
        // top speed of 40, they start above 20 in a turn over 15 and last until the speed falls
        // below 20, the turn below 5 or the stick angle passes 30.
        if (a > kTrailTurnAngle || s < 0.5f * sch.maxSpeed || turn < kTrailEndAngle) {
            DestroyWingTrails();
        } else {
            for (const engine::ObjectRef* trail : {&_wingTrail1, &_wingTrail2}) {
                if (SceneObject* o = trail->get()) {
                    // The trails are turned every frame to point backwards along the body.
                    o->transform().SetForward(b * -1.0f);
                }
            }
        }
    } else if (a < kTrailTurnAngle && s > 0.5f * sch.maxSpeed && turn > kTrailStartAngle) {
        CreateWingTrails();
    }
}

// --- firing, repair, items
// ------------------------------------------------------------------------

void Aircraft::Fire() {
    const Aim* aim = Aim::active;
    if (isFreeViewing || IsReloading() || aim == nullptr || !aim->isActive()) {
        return;
    }
    WeaponHeli* w = weapon();
    if (w == nullptr) {
        return;
    }
    // Counts all ammunition, not just the magazine. It must come before the magazine test, or a
    // weapon with nothing left would try to reload.
    if (w->GetTotalAmmoCount() <= 0) {
        if (VirtualButton* button = InputManager::GetKeyButton(Key::Fire1).get()) {
            button->PlaySound();
        }
        // An empty weapon reads as broken unless the player learns what to press instead: the
        // HUD knows the arsenal's keys.
        if (isLocalPlayer) {
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::OutOfAmmo});
        }
        return;
    }
    // An empty magazine with rounds in reserve turns the fire key into a reload.
    if (w->magazineAmmoCount <= 0) {
        ReloadWeapon();
        return;
    }
    if (!w->IsReady()) {
        return;
    }
    DisableCollider(0.1f);
    const engine::Ray ray = aim->GetRay();
    // Half the distance between the two points of a double shot: at 0.5 they lie 1 unit apart, at
    // 1.0 they lie 2 apart.
    float h = w->type == WeaponType::MachineGun ? 0.5f : 1.0f;
    Vector3 t;
    const AimAssist* assist = AimAssist::active;
    const BaseObject* locked =
        assist != nullptr && assist->targetLocked() ? assist->target() : nullptr;
    if (locked != nullptr) {
        // The shot stays on the player's line of aim and is not pulled to the target's centre. The
        // lock supplies only the depth: the plane through the target's fire point, facing the
        // helicopter.
        t = RayPlanePoint(ray, AimAssist::GetFireTarget(*locked), transform().position());
    } else {
        engine::RaycastHit hit;
        auto* physics = GetSystem<engine::PhysicsSystem>();
        if (physics != nullptr &&
            physics->Linecast(ray.origin, ray.GetPoint(kFireRange),
                              static_cast<engine::LayerMask>(CollisionMask::Bullet), hit)) {
            t = hit.point;
        } else {
            // With nothing hit within 500, the shots converge at 250 along the ray, with the wider
            // spacing for either weapon type.
            t = ray.GetPoint(kNoHitRange);
            h = 1.0f;
        }
    }
    const Vector3 rt = transform().right();
    float recoil = w->recoilRate;
    // A double shot needs two rounds. The last round of a magazine goes out as a single shot with
    // single recoil, even in Multi mode.
    if (w->firingMode == FiringMode::Multi && w->magazineAmmoCount > 1) {
        w->FireMulti(t - rt * h, t + rt * h);
        recoil = 2.0f * w->recoilRate;
    } else {
        w->FireSingle(t);
    }
    RefreshPanel(*this);
    if (const CameraController* cam = CameraController::active) {
        if (CameraRecoil* rc = cam->recoil.get()) {
            rc->AddRecoil(recoil);
        }
    }
    // Shooting breaks off a repair. Reloads need no such step, since Fire has already returned
    // while one is running.
    if (UILoading* bar = ActionBar(); bar != nullptr && bar->IsActive(LoadingAction::Repair)) {
        bar->CancelLoading();
    }
}

void Aircraft::Repair() {
    const Inventory* inv = GetComponent<Inventory>();
    UILoading* bar = ActionBar();
    // Health of 99 percent or more counts as full, so a kit is not spent on a sliver. Without an
    // action bar there is no repair at all, unlike a reload, which has a timer to fall back on.
    if (inv == nullptr || bar == nullptr || inv->GetMedicCount() < 1 || healthPercent() >= 99.0f) {
        return;
    }
    // The action lasts 5 seconds and the helicopter may be gone by then, so the callback holds a
    // reference it can test instead of a bare pointer.
    engine::Ref<Aircraft> self(this);
    bar->StartLoading(kRepairTime, "", LoadingAction::Repair,
                      [self](LoadingStatus s, LoadingAction a) {
                          if (Aircraft* me = self.get()) {
                              me->LoadingCallback(s, a);
                          }
                      });
}

void Aircraft::LoadingCallback(LoadingStatus status, LoadingAction action) {
    // Costs and gains are all applied below this line, so a cancelled repair keeps its kit and a
    // cancelled reload adds no rounds.
    if (status == LoadingStatus::Cancel) {
        return;
    }
    if (action == LoadingAction::ReloadGun || action == LoadingAction::ReloadRocket) {
        if (WeaponHeli* w = weapon()) {
            w->Reload();
            RefreshPanel(*this);
        }
    } else if (action == LoadingAction::Repair) {
        if (auto* inv = GetComponent<Inventory>()) {
            // The kit is removed before RefreshMedic reads the count, so the button shows the new
            // number.
            inv->RemoveMedic(1);
        }
        RefreshMedic(false);
        // The old level is read before it changes, because the bar needs both the starting point
        // and the growth. From 50 percent, the bar is set to 50 and grows by 20, and the health
        // becomes 70.
        const float current = healthPercent();
        Bar(*this, MatchEventKind::HealthBar, BarOp::SetThenIncrease, current, kRepairPercent);
        SetHealthPercent(current + kRepairPercent);
    }
}

void Aircraft::OnStartReloadWeapon() {
    WeaponHeli* w = weapon();
    UILoading* bar = ActionBar();
    if (w == nullptr) {
        return;
    }
    // Both actions end in the same branch of LoadingCallback; the weapon's type decides which one
    // the bar is given.
    const LoadingAction action = w->type == WeaponType::RocketLauncher ? LoadingAction::ReloadRocket
                                                                       : LoadingAction::ReloadGun;
    if (bar == nullptr) {
        // No HUD (a headless flight): the magazine fills when the reload time is over.
        engine::Ref<Aircraft> self(this);
        Invoke("Reload", w->reloadTime, [self, action] {
            if (Aircraft* me = self.get()) {
                me->LoadingCallback(LoadingStatus::Done, action);
            }
        });
        return;
    }
    engine::Ref<Aircraft> self(this);
    bar->StartLoading(w->reloadTime, "", action, [self](LoadingStatus s, LoadingAction a) {
        if (Aircraft* me = self.get()) {
            me->LoadingCallback(s, a);
        }
    });
}

void Aircraft::GetNearbyItems() {
    auto* inv = GetComponent<Inventory>();
    if (inv == nullptr) {
        return;
    }
    const Vector3 center = centerPosition();
    for (const engine::Ref<Item>& ref : Item::items()) {
        Item* item = ref.get();
        // Held items and items already asked for are passed over, so one item is not requested
        // again on each scan while the answer is pending.
        if (item == nullptr || !item->active || item->isHeld() || item->isRequested()) {
            continue;
        }
        if (Vector3::Distance(item->transform().position(), center) >= kItemRadius) {
            continue;
        }
        if (inv->ItemIsReceivable(*item)) {
            inv->RequestItem(*item);
            // At most one request is made per scan; the next item waits for a later one. Items
            // that cannot be taken do not stop the search, so one further down the list still has
            // its chance.
            return;
        }
        if (!item->fullMessage.empty()) {
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::Message,
                                           .flag = true,
                                           .text = item->fullMessage,
                                           .color = {1, 0, 0, 1}});
        }
    }
}

void Aircraft::ApplyZoneDamage(float damageRate) {
    // The rate is per second: 5 over a frame of 0.02 seconds takes 0.1 health. The value and not
    // the percentage is reduced, so maximum health does not scale the loss.
    SetHealthValue(healthValue() - engine::Clock::deltaTime() * damageRate);
    if (isLocalPlayer) {
        Bar(*this, MatchEventKind::HealthBar, BarOp::Set, healthPercent());
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::ZoneDamage});
    }
    if (healthValue() <= 0.0f) {
        Dead();
        // Offline nothing is sent: the zone's kills are the room's record only.
        if (!Connection::IsOffline()) {
            SendWriteZoneDead();
        }
    }
}

void Aircraft::ShowTakeUp(Item* item) {
    if (item != nullptr) {
        MatchEvents::Of(object()).Add(
            {.kind = MatchEventKind::TakeUp, .sprite = item->itemIcon.shared()});
    }
}

void Aircraft::ReceiveAmmunition() {
    // Fresh ammunition starts a reload by itself when the magazine is dry; otherwise it just joins
    // the reserve and the panel is redrawn.
    if (WeaponHeli* w = weapon(); w != nullptr && w->magazineAmmoCount <= 0) {
        ReloadWeapon();
    }
    RefreshPanel(*this);
}

void Aircraft::OnItemReceived(Item* item) {
    if (item == nullptr) {
        return;
    }
    // The bar event has to go out before MakeFullArmor. At 30 percent it reports a growth of 70;
    // asked afterwards, the growth would be 0.
    auto fillArmor = [this] {
        Bar(*this, MatchEventKind::ArmorBar, BarOp::Increase, armorPercent(),
            100.0f - armorPercent());
        MakeFullArmor();
    };
    if (auto* weaponItem = dynamic_cast<Weapon*>(item)) {
        item->Mount(static_cast<std::int32_t>(Pivot::Wing));
        if (WeaponBase* wb = weaponItem->weaponBase()) {
            // Damage comes from the helicopter that carries the weapon, chosen by weapon type, and
            // overwrites what the weapon had.
            wb->damageRate = wb->type == WeaponType::RocketLauncher ? rocketDamage : bulletDamage;
            // The first weapon picked up is selected at once. Later ones are mounted but hidden,
            // so the weapon in use does not change in the middle of a fight.
            if (weapon() == nullptr) {
                // The HUD's weapons panel takes the slot too, to keep its slot colours in step.
                const int slot = wb->type == WeaponType::RocketLauncher ? 2 : 1;
                if (isLocalPlayer) {
                    MatchEvents::Of(object()).Add(
                        {.kind = MatchEventKind::WeaponPicked, .number = slot});
                }
                if (GetWeapon() != wb) {
                    SelectWeapon(wb);
                }
            } else if (wb != GetWeapon()) {
                wb->SetVisibility(false);
            }
            RefreshPanel(*this);
        }
        ShowTakeUp(item);
        return;
    }
    if (dynamic_cast<Armor*>(item) != nullptr) {
        fillArmor();
    } else if (dynamic_cast<Medic*>(item) != nullptr) {
        RefreshMedic(true);
    } else if (dynamic_cast<Ammo*>(item) != nullptr) {
        ReceiveAmmunition();
    } else if (auto* crate = dynamic_cast<Crate*>(item)) {
        switch (crate->type) {
            case CrateType::Player:
                stats.crates += 1;
                break;
            case CrateType::Medic:
                // This crate restores both armour and health. As with armour, the bar's growth is
                // worked out before the health is filled.
                fillArmor();
                Bar(*this, MatchEventKind::HealthBar, BarOp::Increase, healthPercent(),
                    100.0f - healthPercent());
                MakeFullHealth();
                break;
            case CrateType::Ammo:
                if (auto* inv = GetComponent<Inventory>()) {
                    // Assigns the limit instead of adding to the stock, so the count cannot go
                    // over it however much was left.
                    inv->ammo[AmmoType::Mm30] = inv->GetItemAmountLimit(ItemType::Mm30);
                    inv->ammo[AmmoType::M260] = inv->GetItemAmountLimit(ItemType::M260);
                }
                ReceiveAmmunition();
                break;
        }
    }
    ShowTakeUp(item);
}

// --- engine, zoom, match events
// ---------------------------------------------------------------------

void Aircraft::EngineStart() {
    engineStarting = true;
    PlaySound(auMotorStarting, true);
    if (isLocalPlayer) {
        CreateBurner();
        SetBurnerSpeed(kBurnerStartSpeed);
    }
}

void Aircraft::EngineReady() {
    engineReady = true;
    PlaySound(auMotorRunning, true);
    if (engine::Animator* a = animator.get()) {
        a->SetBool("Start", true);
    }
    if (isLocalPlayer) {
        SetBurnerSpeed(kBurnerRunSpeed);
    }
    // The rotors are given their top speed here and not in EngineStart, so they change together
    // with the running sound and the Start animation.
    for (const engine::Ref<Rotor>& r : rotors) {
        if (Rotor* rotor = r.get()) {
            rotor->sc.SetSpeed(rotor->sc.maxSpeed);
        }
    }
}

void Aircraft::ZoomActive(bool value) {
    // The flag is kept because the end of free view reads it to choose between the Zoom and Normal
    // rotation modes. Changing zoom through this method keeps the flag, the field of view, the
    // mode and the button picture in step.
    zoomActive = value;
    if (CameraController* cam = CameraController::active) {
        cam->cameraFOV = value ? kZoomFOV : kNormalFOV;
        cam->SetRotationMode(value ? RotationMode::Zoom : RotationMode::Normal);
    }
    ShowKeyIcon(Key::Zoom, value ? 1 : 0);
}

void Aircraft::RefreshMedic(bool added) {
    if (const Inventory* inv = GetComponent<Inventory>()) {
        MatchEvents::Of(object()).Add(
            {.kind = MatchEventKind::MedicKits, .flag = added, .number = inv->GetMedicCount()});
    }
}

void Aircraft::OnStartGame() {
    // OnRespawn comes through here too, so a revived helicopter skips the automatic climb, and a
    // collision counts as a crash straight away.
    takeOff = true;
    ZoomActive(false);
    RefreshMedic(false);
    RefreshPanel(*this);
    // A maximum of zero would make the percentage a division by zero, so that bar is left as it
    // is.
    if (maxArmor > 0.0f) {
        Bar(*this, MatchEventKind::ArmorBar, BarOp::Set, armorValue() * 100.0f / maxArmor);
    }
    if (maxHealth > 0.0f) {
        Bar(*this, MatchEventKind::HealthBar, BarOp::Set, healthValue() * 100.0f / maxHealth);
    }
}

void Aircraft::OnEndGame() {
    // Done before the mode is looked at, so automatic flight ends even in the modes that return
    // early.
    StopAutoRun();
    switch (Game::gameMode()) {
        case GameMode::Training:
            // The HUD says so and leaves the match when the player has read it.
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::TrainingDone});
            return;
        case GameMode::Solo:
            if (const MatchRules* rules = MatchRules::Of(world())) {
                // Without match rules the rank keeps its earlier value, and the win is judged from
                // that.
                stats.rank = rules->PlayerRank(*this);
            }
            stats.isWin = stats.rank == 1;
            break;
        case GameMode::Team:
            // Teams have just two places: the winners get rank 1 and the others rank 2.
            stats.isWin = Team::isMyTeamWinning();
            stats.rank = stats.isWin ? 1 : 2;
            break;
        case GameMode::HeliRun:
            // A run sets neither rank nor win here, but it still reports the end of the match
            // below.
            break;
        default:
            return;
    }
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::MatchEnded, .value = kStatsShowTime});
}

void Aircraft::StopAutoRun() {
    if (Joystick* stick = Joystick::active; stick != nullptr && stick->visibility()) {
        stick->AutoRunStop();
    }
}

void Aircraft::OnDead() {
    BaseAircraft::OnDead();
    // Counted only where isMine holds, so another player's helicopter dying on this screen does
    // not add to its statistics here.
    if (isMine()) {
        stats.deaths += 1;
    }
    if (isLocalPlayer) {
        takeOff = false;
        ZoomActive(false);
        // The HUD closes the big map, empties the health bar and, behind the result screen,
        // keeps its game canvas hidden.
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::LocalDead});
        // Cancelled before the respawn countdown further down, which uses the same bar; in the
        // other order the cancel would hit the countdown.
        if (UILoading* bar = ActionBar()) {
            bar->CancelLoading();
        }
        CancelReloading();
        StopAutoRun();
        if (CameraController* cam = CameraController::active) {
            // The camera moves to `root` for as long as the helicopter is dead; OnRespawn ties it
            // back to the object itself.
            cam->Follow(root.get());
            if (CameraShake* shake = cam->shake.get()) {
                shake->StartShake(kDeathShakeAmount, kDeathShakeTime);
            }
        }
        if (const AircraftHooks& hooks = AircraftHooks::Of(object());
            Game::gameMode() == GameMode::HeliRun && hooks.onPlayerDead) {
            hooks.onPlayerDead();
        }
        // A run's hearts bring the player back; the map's respawn timer never does.
        const Game* game = Game::active;
        if (game != nullptr && game->respawnActive && Game::gameMode() != GameMode::HeliRun) {
            engine::Ref<Aircraft> self(this);
            auto respawn = [self](LoadingStatus, LoadingAction) {
                if (Aircraft* me = self.get()) {
                    me->Respawn();
                }
            };
            // Both ways wait the same time and run the same function; the plain timer stands in
            // when there is no bar to show the countdown.
            if (UILoading* bar = ActionBar()) {
                bar->StartLoading(game->respawnTimePlayer, kRespawning, LoadingAction::Timer,
                                  respawn);
            } else {
                Invoke("Respawn", game->respawnTimePlayer,
                       [respawn] { respawn(LoadingStatus::Done, LoadingAction::Timer); });
            }
        }
        return;
    }
    const Game* game = Game::active;
    // Reached only by helicopters other than the local player's. A bot returns if it is local, its
    // type counts as a player in this world and the game allows respawning.
    if (isLocalBot() && MatchRules::IsPlayerIn(world(), type) && game != nullptr &&
        game->respawnActive) {
        Invoke("Respawn", game->respawnTimeBot, [this] { Respawn(); });
    }
}

void Aircraft::OnRespawn() {
    if (!isLocalPlayer) {
        return;
    }
    OnStartGame();
    isFreeViewing = false;
    // Makes Update swing the camera behind the nose again, and holds back keys and motion until
    // that is done. Free view is ended as well, or DoMoving would steer by a direction saved in
    // the previous life.
    cameraReady = false;
    if (CameraController* cam = CameraController::active) {
        cam->SetRotationLocked(false);
        cam->Follow(&object());
    }
}

void Aircraft::OnLoadBot(engine::SceneObject* spawner) {
    engine::World* w = world();
    AircraftBots* bots = w != nullptr ? w->Get<AircraftBots>() : nullptr;
    if (bots == nullptr) {
        spdlog::warn("{}: no helicopter bot behaviour in this world; the bot hangs idle",
                     object().name());
        return;
    }
    bots->AttachPilot(*this, spawner);
}

void Aircraft::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
    // Contact before take-off is not a crash, so the helicopter can touch the ground it is lifting
    // off from. The dead test keeps several contacts in one move from killing it twice.
    if (!isLocalPlayer || isDead() || !takeOff || MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    if (const SceneObject* other = hit.object.get()) {
        const engine::Transform* top = &other->transform();
        // The collider that was hit may belong to a child part, so the search climbs to the
        // topmost parent and looks for the Aircraft there. A hit without an object skips this and
        // counts as a crash.
        while (top->parent() != nullptr) {
            top = top->parent();
        }
        if (top->object().GetComponent<Aircraft>() != nullptr) {
            return;  // helicopters do not crash into each other
        }
    }
    Dead();
    // The helicopter's own id is sent with no damage type, as a crash has no weapon behind it.
    SendWriteKill(playerId, DamageType::None);
}

}  // namespace game
