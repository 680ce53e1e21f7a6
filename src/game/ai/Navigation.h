// What drives a vehicle over the navigation mesh: a separate object carrying the mesh agent.
// The agent plans the path and moves this object; the character's speed controller shapes the
// speed; the character's body follows this object and turns toward where it goes or looks.
#pragma once

#include <cstdint>

#include "engine/nav/Nav.h"
#include "engine/scene/Scene.h"

namespace game {

class Character;
class SpeedController;

enum class RotationType : std::int32_t { XZ = 0, XYZ = 1 };

class Navigation : public engine::Component {
public:
    // The least speed while braking toward the target (units per second).
    static constexpr float kBrakeFloor = 2.0f;
    // A path pointing this far (degrees) from the body caps the rate at kTurningRate.
    static constexpr float kTurningAngle = 60.0f;
    static constexpr float kTurningRate = 0.75f;

    engine::Ref<engine::NavAgentComponent> agent;
    engine::Ref<Character> character;
    float speedRate = 0.0f;
    float turnSpeed = 0.0f;
    float stoppingDistance = 0.0f;
    RotationType rotationType = RotationType::XZ;
    engine::Vector3 lookPoint;

    static void DescribeFields(engine::FieldTable& t);

    // The character's horizontal speed controller, or none without a character.
    SpeedController* sc() const;
    engine::Vector3 lookDirection() const;
    engine::Vector3 targetPoint() const;
    // Stored at height 0 (the agent finds the mesh below or above it).
    void SetTargetPoint(const engine::Vector3& point);
    engine::Vector3 targetMoveDirection() const;
    engine::Vector3 moveDirection() const;
    float moveSpeed() const;

    void Initialize(Character& owner);
    // One frame of driving: called by the bot's decision loop.
    void Navigate();
    bool AgentDone(float minDistance) const;
    void RotateBody(const engine::Vector3& direction, float speed);
    void RotateBodyXZ(const engine::Vector3& direction, float speed);
    void OnMoving(const engine::Vector3& velocity, const engine::Vector3& turnDirection);
    void SetAgentEnabled(bool value);

    void Awake() override;
};

}  // namespace game

RS_ENUM_NAMES(game::RotationType, {"XZ", 0}, {"XYZ", 1});
