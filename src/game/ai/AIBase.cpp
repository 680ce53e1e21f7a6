/*
 * Runs a bot's frame: it waits for a match under way and an owner that may act, reconsiders the
 * enemy once a second, calls the hooks of the derived kind and finally moves the navigation
 * object. Initialize has to come first, since it fills in the settings, owner, weapon and
 * navigation that the rest reads. The enemy handle and the last seen time and place are shared
 * state: Think picks the enemy, LateUpdate refreshes the sighting, and the hooks aim and fire by
 * it. A burst runs beside the frames as a task and checks target and owner again before each shot.
 */
#include "game/ai/AIBase.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/ai/BotManager.h"
#include "game/ai/Navigation.h"
#include "game/aircraft/MatchClock.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/core/Utils.h"
#include "game/core/VectorXZ.h"
#include "game/flight/CameraController.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/MatchRules.h"
#include "game/objects/Weapon.h"
#include "game/world/BotSpawner.h"

namespace game {

using engine::Vector3;

Character* AIBase::owner() const {
    return _owner.get();
}

WeaponBase* AIBase::weapon() const {
    return _weapon.get();
}

void AIBase::Initialize(engine::SceneObject* spawner) {
    const BotSpawner* s = spawner != nullptr ? spawner->GetComponent<BotSpawner>() : nullptr;
    if (s != nullptr) {
        data = s->data;
    }
    Character* o = object().GetComponent<Character>();
    _owner = o;
    WeaponBase* w = nullptr;
    // The first weapon already among the children wins; data.weapon is instantiated when there is
    // none.
    for (WeaponBase* found : object().GetComponentsInChildren<WeaponBase>(true)) {
        w = found;
        break;
    }
    if (o != nullptr && s != nullptr) {
        // The maxima are set before the refill, so that health and armor fill up to the spawner's
        // values and not the template's.
        o->maxHealth = data.health;
        o->maxArmor = data.armor;
        o->MakeFullHealth();
        o->MakeFullArmor();
    }
    engine::World* wd = world();
    if (w == nullptr && wd != nullptr) {
        if (const engine::SceneObject* tpl = data.weapon.get()) {
            if (engine::SceneObject* copy = wd->Instantiate(*tpl, &transform())) {
                w = copy->GetComponent<WeaponBase>();
            }
        }
    }
    _weapon = w;
    if (w != nullptr && o != nullptr) {
        o->SetWeapon(w);
    }
    if (wd != nullptr && o != nullptr) {
        if (const engine::SceneObject* tpl = data.navigation.get()) {
            // Created without a parent, so it does not go away with the bot's own object;
            // OnDestroy removes it.
            engine::SceneObject* copy =
                wd->Instantiate(*tpl, o->position(), engine::Quaternion::identity());
            Navigation* nav = copy != nullptr ? copy->GetComponent<Navigation>() : nullptr;
            if (nav != nullptr) {
                nav->Initialize(*o);
                navigation = nav;
            } else if (copy != nullptr) {
                // A template without the behaviour cannot drive the bot: the bot stands.
                wd->Destroy(copy);
            }
        }
    }
}

float AIBase::Distance(const Vector3& v) const {
    const Character* o = owner();
    return o != nullptr ? o->Distance(v) : Vector3::Distance(transform().position(), v);
}

float AIBase::Distance2D(const Vector3& v) const {
    return VectorXZ::Distance(transform().position(), v);
}

bool AIBase::InViewArea(const Vector3& point, float viewDistance, float viewAngle) const {
    if (Distance(point) > viewDistance) {
        return false;
    }
    const Character* o = owner();
    const Vector3 from = o != nullptr ? o->centerPosition() : transform().position();
    // The angle is measured from the forward axis, so viewAngle is half the cone: 45 admits a cone
    // 90 degrees wide.
    return Vector3::Angle(transform().forward(), point - from) < viewAngle;
}

Vector3 AIBase::CreateRandomPoint(const Vector3& center, float minDist, float maxDist) {
    const int lo = engine::Mathf::RoundToInt(minDist);
    const int hi = engine::Mathf::RoundToInt(maxDist);
    // When both bounds round to the same number the distance is exactly that number: 0 and 0.4
    // both give 0, so the point is the centre itself.
    const int n = hi > lo ? Utils::RandomRange(lo, hi) : lo;
    return center + Utils::RandomDirection() * static_cast<float>(n);
}

Vector3 AIBase::CreateRandomPointXZ(const Vector3& center, float minDist, float maxDist) {
    const int lo = engine::Mathf::RoundToInt(minDist);
    const int hi = engine::Mathf::RoundToInt(maxDist);
    const int n = hi > lo ? Utils::RandomRange(lo, hi) : lo;
    return center + VectorXZ::RandomDirection() * static_cast<float>(n);
}

bool AIBase::EyeRaycast(const Vector3& target) const {
    auto* physics = GetSystem<engine::PhysicsSystem>();
    // Without physics nothing blocks the view, so a bot then sees every enemy within its view
    // distance.
    if (physics == nullptr) {
        return false;
    }
    const Character* o = owner();
    const Vector3 from = o != nullptr ? o->centerPosition() : transform().position();
    engine::RaycastHit hit;
    return physics->Linecast(from, target, static_cast<engine::LayerMask>(CollisionMask::Eye), hit);
}

BaseObject* AIBase::ScanEnemy() const {
    const Character* o = owner();
    // Takes the first match in registry order, not the nearest. The line of sight is tested last,
    // so no ray is cast for objects the cheaper tests have ruled out.
    for (const auto& ref : BaseObject::objects()) {
        BaseObject* obj = ref.get();
        if (obj == nullptr || !obj->isAlive() || obj == o) {
            continue;
        }
        // An owner without a team treats every other live object as an enemy.
        if (o != nullptr && o->team() != nullptr && obj->team() == o->team()) {
            continue;
        }
        if (Distance2D(obj->position()) >= data.viewDistance) {
            continue;
        }
        if (!EyeRaycast(obj->centerPosition())) {
            return obj;
        }
    }
    return nullptr;
}

// The velocity belongs to the tracked enemy, so any other target gets its plain centre; a burst
// may still hold an old target after the bot has switched. Example: 300 units away with a bullet
// speed of 150 gives 2 seconds of flight, so a target moving at 20 units a second is led by 40
// units.
Vector3 AIBase::GetFireTarget(const BaseObject& obj) const {
    const Vector3 p = obj.centerPosition();
    const WeaponBase* w = weapon();
    // Without a weapon or with a still projectile there is no flight time to lead over.
    if (w == nullptr || !(w->bulletSpeed > 0.0f) || &obj != _trackedEnemy.get()) {
        return p;
    }
    return p + _enemyVelocity * (Distance(p) / w->bulletSpeed);
}

void AIBase::StartEscaping(float time) {
    isEscaping = true;
    escapeCompleted = false;
    Invoke("EndEscaping", time, [this] { EndEscaping(); });
}

void AIBase::EndEscaping() {
    isEscaping = false;
    escapeCompleted = true;
}

void AIBase::StartFire(BaseObject& target) {
    if (isFiring) {
        return;
    }
    // Set before the task starts and cleared when it ends, so that two bursts of one bot never
    // overlap.
    isFiring = true;
    StartTask(DoFire(engine::Ref<BaseObject>(&target)), "DoFire");
}

engine::Task AIBase::DoFire(engine::Ref<BaseObject> target) {
    // The roster may be gone (a test scene, the end of a map): a burst of nothing.
    const BotManager* manager = BotManager::active;
    // The roster is read before the first wait, so the burst does not touch the manager pointer
    // again after it. The upper bound is exclusive: 3 and 6 give 3, 4 or 5 shots.
    const int fireCount =
        manager != nullptr ? Utils::RandomRange(manager->minFireCount, manager->maxFireCount) : 0;
    const float hitRate = spread >= 0.0f ? spread : manager != nullptr ? manager->hitRate : 0.0f;
    for (int i = 0; i < fireCount && !Game::hasExited(); ++i) {
        // Checked after every wait: the owner may have died, the target been destroyed.
        BaseObject* t = target.get();
        if (t == nullptr || !CanAct()) {
            break;
        }
        // The aim point is worked out anew for each shot, so the lead follows the target during
        // the burst. A hitRate of 4 moves it 0 to 3 whole units in a random direction.
        OnFire(CreateRandomPoint(GetFireTarget(*t), 0.0f, hitRate));
        co_await engine::Seconds(kShotInterval);
    }
    isFiring = false;
}

bool AIBase::CanAct() const {
    const Character* o = owner();
    return o != nullptr && o->isAlive() && (o->isPlayer || o->isMine());
}

void AIBase::TrackEnemy(BaseObject& e) {
    const float now = engine::Clock::time();
    const Vector3 p = e.centerPosition();
    // The same enemy sampled twice at one clock time keeps its velocity, which avoids a division
    // by zero; a new enemy starts at zero until its second sample. Example: 15 units moved in 0.5
    // seconds gives 30 units a second. After a spell out of sight the result is the average over
    // the whole gap.
    if (&e == _trackedEnemy.get() && _trackedTime >= 0.0f && now > _trackedTime) {
        _enemyVelocity = (p - _trackedPosition) / (now - _trackedTime);
    } else if (&e != _trackedEnemy.get()) {
        _enemyVelocity = Vector3();
    }
    _trackedEnemy = &e;
    _trackedPosition = p;
    _trackedTime = now;
}

void AIBase::Think() {
    const float now = engine::Clock::time();
    BaseObject* e = enemy.get();
    // Forgotten when dead, and read as missing once destroyed.
    if (e != nullptr && !e->isAlive()) {
        e = nullptr;
    }
    if (e == nullptr) {
        enemy = nullptr;
    }
    isEnemySeen = e != nullptr && Distance2D(e->centerPosition()) < data.viewDistance &&
                  !EyeRaycast(e->centerPosition());
    // An enemy out of sight is kept for searchTime seconds, and the bot goes on attacking its last
    // seen place. With searchTime 5 and a last sighting at 20, the scan for another starts once
    // the clock passes 25.
    if (e == nullptr || (!isEnemySeen && enemySeenTime + data.searchTime < now)) {
        e = ScanEnemy();
        enemy = e;
        isEnemySeen = e != nullptr;
    }
    // Comes after the scan, so that in a run a bot outside the camera's view area drops a newly
    // found enemy as well and idles.
    if (Game::gameMode() == GameMode::HeliRun &&
        !CameraController::InViewArea(transform().position(), data.viewDistance)) {
        enemy = nullptr;
        e = nullptr;
        isEnemySeen = false;
    }
    action = e != nullptr ? AIAction::Attack : AIAction::Idle;
}

void AIBase::LateUpdate() {
    // A world without a clock (a test scene, a preview) counts as a match under way.
    const MatchClock* clock = world() != nullptr ? world()->Get<MatchClock>() : nullptr;
    if ((clock != nullptr && !clock->isGameStarting()) || MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    Navigation* nav = navigation.get();
    Character* o = owner();
    if (!CanAct()) {
        if (nav != nullptr) {
            nav->SetAgentEnabled(false);
            if (o != nullptr) {
                // The navigation object waits at height zero below the owner, so it does not stay
                // behind at an old place while the bot cannot act.
                Vector3 p = o->position();
                p.y = 0.0f;
                nav->transform().SetPosition(p);
            }
        }
        return;
    }
    if (nav != nullptr) {
        nav->SetAgentEnabled(true);
    }
    // During an escape the enemy, the action and the last seen place stay frozen; the hooks below
    // still run.
    if (!isEscaping) {
        if (_timer.IsFull(1.0f)) {
            Think();
        }
        BaseObject* e = enemy.get();
        // Sight is tested once a second in Think, but the place is refreshed every frame in
        // between, even if the enemy slips behind cover meanwhile. If the enemy is destroyed
        // between two thinks, the action stays Attack until the next one, so attack hooks must
        // check the handle.
        if (isEnemySeen && e != nullptr) {
            enemySeenTime = engine::Clock::time();
            enemySeenPosition = e->centerPosition();
            TrackEnemy(*e);
        } else if (e == nullptr) {
            isEnemySeen = false;
        }
    }
    // Runs before the action hooks, so a gun is turned before it fires, and an escape started here
    // already takes effect in this frame.
    OnUpdate();
    if (isEscaping) {
        OnEscape();
    } else if (action == AIAction::Attack) {
        OnAttackAction();
    } else {
        OnIdleAction();
    }
    // Navigation moves last, so a destination set by a hook applies in the same frame. The handle
    // is read again because the hooks ran in between.
    if (Navigation* n = navigation.get()) {
        n->Navigate();
    }
}

void AIBase::OnRespawn() {
    enemy = nullptr;
    isEnemySeen = false;
    isEscaping = false;
    escapeCompleted = false;
    action = AIAction::Idle;
    Character* o = owner();
    if (o == nullptr) {
        return;
    }
    o->MakeFullArmor();
    o->MakeFullHealth();
    if (const engine::SceneObject* s = o->spawner()) {
        // The owner and its navigation object return to the spawner together; a bot without a
        // spawner revives where it stands.
        o->transform().SetPosition(s->transform().position());
        o->transform().SetForward(s->transform().forward());
        if (Navigation* nav = navigation.get()) {
            nav->transform().SetPosition(s->transform().position());
        }
    }
}

void AIBase::OnDestroy() {
    if (Navigation* nav = navigation.get()) {
        if (engine::World* w = world()) {
            w->Destroy(&nav->object());
        }
    }
}

}  // namespace game
