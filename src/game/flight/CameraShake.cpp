#include "game/flight/CameraShake.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace game {

using engine::Clock;
using engine::Quaternion;
using engine::Vector3;

namespace {

Vector3 RandomInsideUnitSphere() {
    // Points of the cube outside the unit sphere are drawn again, which keeps the spread uniform;
    // about half the draws pass.
    for (;;) {
        const Vector3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                        engine::Random::Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

// Rumble strength per unit of shake: a rocket's hit shakes the pad at about full strength.
constexpr float kRumblePerShake = 1.0f;

}  // namespace

void CameraShake::DescribeFields(engine::FieldTable& t) {
    t.Add("smooth", &CameraShake::smooth);
    t.Add("smoothAmount", &CameraShake::smoothAmount);
}

void CameraShake::StartShake(float amount, float duration) {
    // The view shakes on a hit (or a death): a pad that can rumble is felt to, the heavier
    // motor for a heavy blow.
    if (engine::World* w = world(); w != nullptr && amount > 0.0f) {
        if (engine::Input* input = w->Get<engine::Input>()) {
            const float strength = std::min(amount * kRumblePerShake, 1.0f);
            input->Rumble(strength, strength * 0.6f, std::max(duration, 0.1f));
        }
    }
    lastShakeTime = Clock::time();
    shakeAmount += amount;
    shakeDuration += duration;
    startAmount = shakeAmount;
    startDuration = shakeDuration;
    if (!isRunning) {
        // Marked at once, not when the task first runs, so that two shakes in one frame
        // share one task.
        isRunning = true;
        _backupRotation = transform().localRotation();
        StartTask(Shake(), "Shake");
    }
}

engine::Task CameraShake::Shake() {
    while (shakeDuration > 0.01f) {
        const Vector3 o = RandomInsideUnitSphere() * shakeAmount;
        shakePercentage = shakeDuration / startDuration;
        // Scaled from the starting strength, not from the last one: start values 4 and 2 with 1
        // remaining give 50% and strength 2.
        shakeAmount = startAmount * shakePercentage;
        const float dt = Clock::deltaTime();
        // The decay is exponential, so the duration is not in seconds: from 1 it takes about 4.6 s
        // to reach 0.01.
        shakeDuration = engine::Mathf::Lerp(shakeDuration, 0.0f, dt);
        const Quaternion goal = Quaternion::Euler(o.x, o.y, 0.0f);
        transform().SetLocalRotation(
            smooth ? Quaternion::Lerp(transform().localRotation(), goal, dt * smoothAmount) : goal);
        co_await engine::NextFrame();
    }
    transform().SetLocalRotation(_backupRotation);
    isRunning = false;
}

void CameraShake::OnDisable() {
    if (isRunning) {
        StopTasks("Shake");
        transform().SetLocalRotation(_backupRotation);
        isRunning = false;
    }
}

}  // namespace game
