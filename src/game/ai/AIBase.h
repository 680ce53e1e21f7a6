// The behaviour core every bot shares: its settings from the spawner, one remembered enemy
// with the time and place it was last seen, a once-a-second choice between idling and
// attacking, timed escapes, and bursts of loose shots led onto the target. The kinds (ground
// units here, helicopters elsewhere) fill in the hooks.
//
// It thinks only on the client that owns the bot. Everything it keeps across frames or waits
// (the enemy, the burst's target, the navigation object) is a handle checked before use.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"
#include "game/core/Timer.h"
#include "game/objects/BotBehaviour.h"
#include "game/world/BotData.h"

namespace game {

class BaseObject;
class Character;
class Navigation;
class WeaponBase;

enum class AIAction : std::int32_t { Idle = 0, Attack = 1 };

class AIBase : public BotBehaviour {
public:
    // Seconds between two shots of a burst.
    static constexpr float kShotInterval = 0.25f;
    // Seconds the owner's collider is off around its own shot.
    static constexpr float kColliderOffTime = 0.1f;

    BotData data;
    engine::Ref<Navigation> navigation;
    AIAction action = AIAction::Idle;
    bool isFiring = false;
    bool isEscaping = false;
    bool escapeCompleted = false;
    engine::Ref<BaseObject> enemy;
    engine::Vector3 enemySeenPosition;
    bool isEnemySeen = false;
    float enemySeenTime = 0.0f;
    // This bot's own shot spread in units; below zero it takes the roster's hitRate (a
    // bots-only match may give one seat another difficulty's aim).
    float spread = -1.0f;

    Character* owner() const;
    WeaponBase* weapon() const;

    // Once, when the bot loads, with the object of the spawner it came from (or none: the bot
    // keeps its template's vitals).
    virtual void Initialize(engine::SceneObject* spawner);
    virtual void OnUpdate() {}
    virtual void OnIdleAction() {}
    virtual void OnAttackAction() {}
    virtual void OnEscape() {}
    virtual void OnFire(const engine::Vector3& target) { (void)target; }

    float Distance(const engine::Vector3& v) const;
    float Distance2D(const engine::Vector3& v) const;
    bool InViewArea(const engine::Vector3& point, float viewDistance, float viewAngle) const;
    // center + a random direction × a whole number of units in [round(min), round(max)).
    static engine::Vector3 CreateRandomPoint(const engine::Vector3& center, float minDist,
                                             float maxDist);
    static engine::Vector3 CreateRandomPointXZ(const engine::Vector3& center, float minDist,
                                               float maxDist);
    // True when the view from the owner's centre to `target` is blocked on the eye layers.
    bool EyeRaycast(const engine::Vector3& target) const;
    // The first live enemy in the registry within view distance and in sight, or none.
    BaseObject* ScanEnemy() const;
    // The target's centre led by its observed velocity over the projectile's flight time.
    engine::Vector3 GetFireTarget(const BaseObject& obj) const;
    void StartEscaping(float time);
    void EndEscaping();
    void StartFire(BaseObject& target);

    void OnRespawn() override;
    void LateUpdate() override;
    void OnDestroy() override;

protected:
    // The owner may act here: alive, and a player or owned by this client.
    bool CanAct() const;
    Timer _timer;

private:
    engine::Task DoFire(engine::Ref<BaseObject> target);
    void Think();
    // The enemy's observed velocity, sampled while it is in sight.
    void TrackEnemy(BaseObject& e);

    engine::Ref<Character> _owner;
    engine::Ref<WeaponBase> _weapon;
    engine::Ref<BaseObject> _trackedEnemy;
    engine::Vector3 _trackedPosition;
    float _trackedTime = -1.0f;
    engine::Vector3 _enemyVelocity;
};

}  // namespace game

RS_ENUM_NAMES(game::AIAction, {"Idle", 0}, {"Attack", 1});
