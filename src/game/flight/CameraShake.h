// The camera's shake on death and on hits: random offsets of the local rotation whose strength
// fades with the remaining time-out; a new shake adds to one under way.
#pragma once

#include "engine/scene/Scene.h"

namespace game {

class CameraShake : public engine::Component {
public:
    bool isRunning = false;
    // Current strength, degrees.
    float shakeAmount = 0.0f;
    // Remaining strength of the time-out; decays each frame by the raw frame time.
    float shakeDuration = 0.0f;
    float shakePercentage = 0.0f;
    // The values right after the latest StartShake.
    float startAmount = 0.0f;
    float startDuration = 0.0f;
    // Blend toward each offset instead of jumping (authored).
    bool smooth = false;
    float smoothAmount = 0.0f;
    // Game time of the latest StartShake.
    float lastShakeTime = 0.0f;

    static void DescribeFields(engine::FieldTable& t);

    void StartShake(float amount, float duration);

    // A shake cut short by deactivation must not leave the view tilted or block the recoil.
    void OnDisable() override;

private:
    engine::Task Shake();

    engine::Quaternion _backupRotation;
};

}  // namespace game
