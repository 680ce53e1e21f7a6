// The spinning parts of a helicopter and the flight model of a bot helicopter.
//
// Rotor spins while the engine runs; in a match only its blurred propeller disc is kept, in
// the hangar its separate blades droop at rest. AircraftMotor flies a bot toward a destination
// its AI picks, moving the transform directly (no controller, no collisions).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/flight/SpeedController.h"

namespace game {

class BaseAircraft;

class Rotor : public engine::Component {
public:
    static constexpr float kSpinAcceleration = 200.0f;   // degrees per second squared
    static constexpr float kTopSpinPerBlades = 4000.0f;  // degrees per second x blades
    static constexpr float kViewDistance = 750.0f;
    // The propeller disc's texture holds this many frames side by side, from distinct blades
    // to a full blur (made so by assetgen).
    static constexpr int kDiscFrames = 4;

    // --- authored ---
    std::int32_t wingCount = 0;
    std::int32_t turnDirection = 1;
    float maxWingAngle = 0.0f;

    // --- found when created ---
    engine::Ref<BaseAircraft> owner;
    SpeedController sc;  // degrees per second
    engine::ObjectRef propeller;
    std::vector<engine::ObjectRef> wings;

    static void DescribeFields(engine::FieldTable& t);

    // Top spin in degrees per second; 0 (a still rotor) without blades.
    static float TopSpin(std::int32_t wingCount);
    // Blade pitch for a spin: -max at rest to +max at full spin (-max while the top is 0).
    static float WingAngle(float maxWingAngle, float spin, float topSpin);
    // The disc frame drawn at a spin: 0 (distinct blades) at rest, the last (the blur) from
    // 80% of the top spin; 0 while the top is 0.
    static int DiscFrame(float spin, float topSpin);

    bool visibility() const { return _visibility; }
    void SetVisibility(bool value);
    void SetWingsAngle(float angle);
    void Turn();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ShowDiscFrame();

    bool _visibility = true;
    int _discFrame = -1;
};

class AircraftMotor : public engine::Component {
public:
    engine::Ref<BaseAircraft> owner;

    const engine::Vector3& destination() const { return _destination; }
    void SetDestination(const engine::Vector3& v) { _destination = v; }
    float moveSpeed() const { return _moveSpeed; }
    void SetMoveSpeed(float v) { _moveSpeed = v; }
    float turnSpeed() const { return _turnSpeed; }
    void SetTurnSpeed(float v) { _turnSpeed = v; }

    engine::Vector3 destinationDirection() const;
    float destinationDistance() const;

    void DoMoving();
    void Rotate(const engine::Vector3& direction, float speed);
    void Animate(const engine::Vector3& velocity, const engine::Vector3& direction);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Vector3 _destination;
    float _moveSpeed = 0.0f;
    float _turnSpeed = 0.0f;
};

}  // namespace game
