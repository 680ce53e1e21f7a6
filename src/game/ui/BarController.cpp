#include "game/ui/BarController.h"

#include <cmath>

#include "engine/time/Time.h"

namespace game {

using engine::Mathf;

namespace {

// The animation ends once the bar is this close to its target (percent).
constexpr float kSettled = 0.1f;

}  // namespace

void BarController::DescribeFields(engine::FieldTable& t) {
    t.Add("color", &BarController::color);
    t.Add("lowColor", &BarController::lowColor);
    t.Add("lowLimit", &BarController::lowLimit);
    t.Add("animationSpeed", &BarController::animationSpeed);
    t.Add("startPercent", &BarController::startPercent);
}

void BarController::Awake() {
    Initialize();
    if (engine::SceneObject* child = object().FindChild("indicator")) {
        indicator = child->GetComponent<engine::Image>();
    }
    SetPercent(startPercent);
    OnAwake();
}

void BarController::OnDisable() {
    // Deactivating the bar ends its animation task; without this it would count as running
    // for ever and never animate again.
    _isRunning = false;
}

float BarController::percent() const {
    const engine::Image* i = indicator.get();
    return i != nullptr ? i->fillAmount * 100.0f : 0.0f;
}

void BarController::SetPercent(float value) {
    engine::Image* i = indicator.get();
    if (i == nullptr) {
        return;
    }
    value = Mathf::Clamp(value, 0.0f, 100.0f);
    i->fillAmount = value / 100.0f;
    i->color = value < lowLimit ? lowColor : color;
}

void BarController::ApplyIncrease(float currentPercent, float difference) {
    SetPercent(currentPercent);
    ApplyIncrease(difference);
}

void BarController::ApplyDecrease(float currentPercent, float difference) {
    SetPercent(currentPercent);
    ApplyDecrease(difference);
}

void BarController::StartAnimation(float targetPercent) {
    _targetPercent = Mathf::Clamp(targetPercent, 0.0f, 100.0f);
    if (_isRunning) {
        return;
    }
    if (!isActiveAndEnabled()) {
        // A hidden bar cannot animate: it shows the new value when it comes back.
        SetPercent(_targetPercent);
        return;
    }
    _isRunning = true;
    StartTask(Animate());
}

engine::Task BarController::Animate() {
    while (_isRunning && std::fabs(percent() - _targetPercent) > kSettled) {
        SetPercent(
            Mathf::Lerp(percent(), _targetPercent, engine::Clock::deltaTime() * animationSpeed));
        co_await engine::NextFrame();
    }
    if (_isRunning) {
        SetPercent(_targetPercent);
    }
    _isRunning = false;
}

void UIHealth::OnDestroy() {
    active.Clear(this);
}

void UIArmor::OnDestroy() {
    active.Clear(this);
}

}  // namespace game
