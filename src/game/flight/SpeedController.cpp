/*
 * Keeps a scalar speed that the owner turns into movement through motion(). Moving and Stopping
 * share the _isStopping flag: the first Stopping call latches the speed the stop began with, and
 * Moving or Stop releases it for the next stop.
 */
#include "game/flight/SpeedController.h"

#include <cmath>

#include "engine/time/Time.h"

namespace game {

using engine::Mathf;
using engine::Vector3;

void SpeedController::SetSpeed(float value) {
    _speed = Mathf::Clamp(value, 0.0f, maxSpeed);
}

Vector3 SpeedController::motion() const {
    return _direction * _speed * engine::Clock::smoothDeltaTime();
}

void SpeedController::Moving(float speedRate) {
    _isStopping = false;
    const float target = CalcSpeed(speedRate);
    const float dt = engine::Clock::smoothDeltaTime();
    if (_speed > target) {
        _speed -= deceleration * dt;
        if (_speed < 0.0f) {
            _speed = 0.0f;
        }
    } else if (_speed < target) {
        _speed += acceleration * dt;
        if (_speed > maxSpeed) {
            _speed = maxSpeed;
        }
    }
}

void SpeedController::Stopping(float remainingDistance, float stoppingDistance, float minSpeed) {
    if (!_isStopping) {
        _stoppingStartSpeed = _speed;
        _isStopping = true;
    }
    // A zero stopping distance would divide by zero (an infinite or undefined speed).
    const float share = stoppingDistance > 0.0f ? remainingDistance / stoppingDistance : 0.0f;
    // Scaled from the latched speed, so repeated calls do not compound: a stop begun at 20 with 5
    // of 10 units left gives 10, whatever the previous call set.
    _speed = std::fmax(_stoppingStartSpeed * share, minSpeed);
}

void SpeedController::Inaction(const Vector3& newMoveDireciton, const Vector3& oldMoveDirection,
                               float minAngle) {
    if (!(_speed > 0.0f)) {
        return;
    }
    const float angle = Vector3::Angle(newMoveDireciton, oldMoveDirection);
    if (angle > minAngle) {
        _speed *= GetCosValue(angle);
    }
}

void SpeedController::Stop() {
    _speed = 0.0f;
    _isStopping = false;
}

float SpeedController::CalcSpeed(float rate) const {
    return maxSpeed * Mathf::Clamp01(rate);
}

float SpeedController::GetCosValue(float angle) {
    // The factor turns degrees into radians. A 60 degree turn gives 0.5; past 90 the cosine is
    // negative and the clamp makes it 0, so a turn cannot reverse the speed.
    return Mathf::Clamp01(std::cos(angle * 0.017453292f));
}

}  // namespace game
