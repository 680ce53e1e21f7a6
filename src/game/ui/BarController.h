// Value bars (health, armour): set at once or animated toward a new value, in a warning colour
// below a limit. The fill is the image of the child "indicator"; a bar without one shows
// nothing and reads 0.
#pragma once

#include "game/core/UIElement.h"

namespace game {

class BarController : public UIElement {
public:
    engine::Color color = engine::Color::white();  // at or above lowLimit
    engine::Color lowColor = engine::Color::red();
    float lowLimit = 0.0f;        // percent
    float animationSpeed = 5.0f;  // rate of the exponential approach, per second
    float startPercent = 100.0f;  // shown when the bar is created
    engine::Ref<engine::Image> indicator;

    static void DescribeFields(engine::FieldTable& t);

    float percent() const;
    // Clamped to [0, 100]; immediate (a running animation then carries on toward its target).
    void SetPercent(float value);

    void ApplyNewPercent(float newPercent) { StartAnimation(newPercent); }
    void ApplyIncrease(float difference) { StartAnimation(percent() + difference); }
    void ApplyIncrease(float currentPercent, float difference);
    void ApplyDecrease(float difference) { StartAnimation(percent() - difference); }
    void ApplyDecrease(float currentPercent, float difference);
    // Heads for the target; starts an animation when none runs.
    void StartAnimation(float targetPercent);
    // The animation stops at its next step where it is.
    void StopAnimation() { _isRunning = false; }
    bool isRunning() const { return _isRunning; }
    float targetPercent() const { return _targetPercent; }

    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() override;
    void Start() override { OnStart(); }
    void OnDisable() override;

private:
    engine::Task Animate();

    bool _isRunning = false;
    float _targetPercent = 0.0f;
};

// The match HUD's health bar.
class UIHealth : public BarController {
public:
    static inline engine::Active<UIHealth> active;
    void OnAwake() override { active.Set(this); }
    void OnDestroy() override;
};

// The match HUD's armour bar.
class UIArmor : public BarController {
public:
    static inline engine::Active<UIArmor> active;
    void OnAwake() override { active.Set(this); }
    void OnDestroy() override;
};

}  // namespace game
