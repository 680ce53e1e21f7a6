// Timed-action bars: a run fills the bar over a given time with the picture and colour of its
// kind of action (repair, gun reload, rocket reload, respawn countdown), can be cancelled, and
// reports at its end whether it completed. UILoading is the match HUD's action bar, UIRepair
// the hangar's repair bar.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/core/UIElement.h"

namespace game {

enum class LoadingAction : std::int32_t {
    None = 0,
    Repair = 1,
    ReloadGun = 2,
    ReloadRocket = 3,
    Timer = 4,
};

enum class LoadingStatus : std::int32_t {
    Cancel = 0,
    Done = 1,
};

class LoadingController : public UIElement {
public:
    using Callback = std::function<void(LoadingStatus, LoadingAction)>;

    // Indexed by LoadingAction.
    std::vector<engine::Asset<engine::Sprite>> icons;
    std::vector<engine::Color> colors;
    // The children "text", "time" (remaining seconds), "icon" and "indicator".
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Text> time;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Image> indicator;

    static void DescribeFields(engine::FieldTable& t);

    LoadingAction lastAction() const { return _lastAction; }
    float percent() const;
    void SetPercent(float value);

    // Shows the bar and starts a run of `duration` seconds; the callback (may be none) gets
    // Done when the bar was still visible at the end, Cancel when it had been hidden.
    void StartLoading(float duration, const std::string& title, LoadingAction action,
                      Callback callback = {});
    // Hides a visible bar; its run reports Cancel at its next step.
    void CancelLoading();
    bool IsActive() const;
    bool IsActive(LoadingAction action) const;
    bool IsActive(std::initializer_list<LoadingAction> actions) const;
    engine::Asset<engine::Sprite> GetIcon(LoadingAction action) const;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnStartLoading() {}
    virtual void OnEndLoading() {}

    void Awake() override;
    void Start() override { OnStart(); }

private:
    // Runs without an owner (hiding the bar deactivates its object, which would cancel a task
    // it owned before the run could report); it checks for the bar itself.
    static engine::Task Run(engine::Ref<LoadingController> self, float duration,
                            LoadingAction action, bool showTime, Callback callback);

    LoadingAction _lastAction = LoadingAction::None;
};

// The match HUD's timed-action bar (reload, repair, respawn); hidden until a run starts.
class UILoading : public LoadingController {
public:
    static inline engine::Active<UILoading> active;
    void OnAwake() override { active.Set(this); }
    void OnStart() override { Hide(); }
    void OnDestroy() override;
};

// The hangar's repair bar; hidden until a run starts.
class UIRepair : public LoadingController {
public:
    static inline engine::Active<UIRepair> active;
    void OnAwake() override { active.Set(this); }
    void OnStart() override { Hide(); }
    void OnDestroy() override;
};

}  // namespace game

RS_ENUM_NAMES(game::LoadingAction, {"None", 0}, {"Repair", 1}, {"ReloadGun", 2},
              {"ReloadRocket", 3}, {"Timer", 4});
RS_ENUM_NAMES(game::LoadingStatus, {"Cancel", 0}, {"Done", 1});
