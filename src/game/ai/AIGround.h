// The ground units' behaviours: the anti-aircraft gun, which stays put and turns its gun, and
// the vehicle, which patrols around its home point on the navigation mesh. Both turn the gun
// toward where the enemy was last seen and fire a burst every 1.5 seconds while it is in sight
// and in range.
#pragma once

#include "game/ai/AIBase.h"

namespace game {

class AntiAircraft;
class Vehicle;
class WeaponAntiAircraft;

class AIAntiAircraft : public AIBase {
public:
    static constexpr float kFireInterval = 1.5f;

    AntiAircraft* unit() const;
    WeaponAntiAircraft* gun() const;

    void Initialize(engine::SceneObject* spawner) override;
    void OnUpdate() override;
    void OnAttackAction() override;
    void OnFire(const engine::Vector3& target) override;

private:
    Timer _timerFire;
};

class AIVehicle : public AIBase {
public:
    static constexpr float kFireInterval = 1.5f;
    // Within this of the patrol point the vehicle waits kPatrolWait seconds for the next.
    static constexpr float kPatrolReach = 5.0f;
    static constexpr float kPatrolWait = 5.0f;

    Vehicle* unit() const;
    WeaponAntiAircraft* gun() const;

    void Initialize(engine::SceneObject* spawner) override;
    void OnUpdate() override;
    void OnIdleAction() override;
    void OnAttackAction() override;
    void OnFire(const engine::Vector3& target) override;
    void UpdateNavParams(const engine::Vector3& targetPoint);
    void SelectPatrolPoint();

private:
    bool _patrolPointSelected = false;
    Timer _timerFire;
};

}  // namespace game
