// The speed model of every moving thing: a scalar speed between 0 and maxSpeed along a
// direction, moved each frame toward a fraction of the maximum, braked toward a stop point, or
// cut on a sharp turn.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"

namespace game {

class SpeedController {
public:
    // Units per second; authored with the owner.
    float maxSpeed = 0.0f;
    // Units per second squared gained while below the target.
    float acceleration = 0.0f;
    // Units per second squared lost while above the target.
    float deceleration = 0.0f;

    // The authored settings, for the templates of the objects that embed one.
    static void DescribeFields(engine::FieldTable& t) {
        t.Add("maxSpeed", &SpeedController::maxSpeed);
        t.Add("acceleration", &SpeedController::acceleration);
        t.Add("deceleration", &SpeedController::deceleration);
    }

    float speed() const { return _speed; }
    // Clamped to [0, maxSpeed].
    void SetSpeed(float value);
    // Kept of unit length by the caller: velocity is direction * speed.
    const engine::Vector3& direction() const { return _direction; }
    void SetDirection(const engine::Vector3& value) { _direction = value; }

    bool isMoving() const { return _speed > 0.0f; }
    bool isStop() const { return !(_speed > 0.0f); }
    bool isStopping() const { return _speed > 0.0f && _isStopping; }
    engine::Vector3 velocity() const { return _direction * _speed; }
    // This frame's displacement, on the smoothed frame time.
    engine::Vector3 motion() const;

    // One step toward maxSpeed * speedRate (rate clamped to [0, 1]). The step does not stop at
    // the target, so near it the speed alternates one step above and below. Ends a stop.
    void Moving(float speedRate);
    // Speed falls linearly with the remaining distance from the speed at which this stop began,
    // never below minSpeed. A stopping distance of 0 or less means "arrived": minSpeed.
    void Stopping(float remainingDistance, float stoppingDistance, float minSpeed);
    // While moving, a turn wider than minAngle (degrees) scales the speed by cos of the turn;
    // 90 degrees or more stops it.
    void Inaction(const engine::Vector3& newMoveDireciton, const engine::Vector3& oldMoveDirection,
                  float minAngle);
    void Stop();

private:
    float CalcSpeed(float rate) const;
    static float GetCosValue(float angle);

    engine::Vector3 _direction;
    float _speed = 0.0f;
    float _stoppingStartSpeed = 0.0f;
    bool _isStopping = false;
};

}  // namespace game
