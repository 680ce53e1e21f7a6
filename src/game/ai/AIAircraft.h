// The bot helicopter's behaviour. Idle, it patrols between ground targets of other sides at
// random heights of the map's flight band; attacking, it chases the enemy's last seen place,
// breaks away when it comes too close, and fires bursts while the enemy is in its firing cone.
// It flies through the bot flight motor (no controller, no collisions): these decisions only
// set the motor's destination, speed and turn rate.
#pragma once

#include <cstdint>

#include "game/ai/AIBase.h"
#include "game/aircraft/Rotor.h"

namespace game {

class Aircraft;
class WeaponHeli;

class AIAircraft : public AIBase {
public:
    static constexpr float kPatrolReach = 25.0f;  // a new patrol point within this
    static constexpr float kPatrolSpeed = 0.75f;
    static constexpr float kPatrolTurn = 1.0f;
    static constexpr float kAttackSpeed = 1.0f;
    static constexpr float kAttackTurn = 1.5f;
    static constexpr float kSelectInterval = 0.5f;
    static constexpr float kFireInterval = 0.5f;
    static constexpr float kBreakAwayAircraft = 100.0f;
    static constexpr float kBreakAwayGround = 50.0f;
    static constexpr float kEscapeTime = 5.0f;
    static constexpr float kEscapeDistance = 1000.0f;
    static constexpr float kFireConeAircraft = 45.0f;
    static constexpr float kFireConeGround = 60.0f;

    engine::Ref<AircraftMotor> motor;

    // The bot's shots of this match (one per shot of a burst that left a gun).
    std::int32_t shots = 0;

    Aircraft* aircraft() const;
    WeaponHeli* gun() const;

    void Initialize(engine::SceneObject* spawner) override;
    void OnIdleAction() override;
    void OnAttackAction() override;
    void OnFire(const engine::Vector3& target) override;

    void SelectPatrolPoint();
    // A whole height in [minHeigth, maxHeigth) of the map area (both truncated); without an
    // area the bot keeps its own height.
    float GetRandomHeigth() const;

private:
    Timer _timerFire;
    Timer _timerSelect;
};

}  // namespace game
