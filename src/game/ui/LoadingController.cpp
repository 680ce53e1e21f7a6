/*
 * Runs a bar through a timed action. StartLoading dresses the widgets found in Awake and hands a
 * Run task to the world; Run then moves the fill once per frame until the time is up or the bar is
 * no longer visible. Visibility is thus the cancel signal, and CancelLoading needs no handle to
 * the task.
 */
#include "game/ui/LoadingController.h"

#include <algorithm>
#include <cmath>

#include "engine/time/Time.h"

namespace game {

namespace {

// Gives an empty reference when no child has that name, so users of the parts test get() first.
template <class T>
engine::Ref<T> ChildComponent(engine::SceneObject& o, std::string_view name) {
    engine::SceneObject* child = o.FindChild(name);
    return child != nullptr ? engine::Ref<T>(child->GetComponent<T>()) : engine::Ref<T>();
}

}  // namespace

void LoadingController::DescribeFields(engine::FieldTable& t) {
    t.Add("icons", &LoadingController::icons);
    t.Add("colors", &LoadingController::colors);
}

// The parts are looked up before OnAwake because the subclasses publish themselves there; whoever
// reaches the bar through `active` finds them already set.
void LoadingController::Awake() {
    Initialize();
    text = ChildComponent<engine::Text>(object(), "text");
    time = ChildComponent<engine::Text>(object(), "time");
    icon = ChildComponent<engine::Image>(object(), "icon");
    indicator = ChildComponent<engine::Image>(object(), "indicator");
    OnAwake();
}

float LoadingController::percent() const {
    const engine::Image* i = indicator.get();
    return i != nullptr ? i->fillAmount * 100.0f : 0.0f;
}

void LoadingController::SetPercent(float value) {
    if (engine::Image* i = indicator.get()) {
        i->fillAmount = value / 100.0f;
    }
}

// An action with no picture of its own falls back to the first one: Timer (4) with three icons
// gives icons[0].
engine::Asset<engine::Sprite> LoadingController::GetIcon(LoadingAction action) const {
    const auto index = static_cast<std::size_t>(action);
    if (index < icons.size()) {
        return icons[index];
    }
    return icons.empty() ? engine::Asset<engine::Sprite>() : icons[0];
}

void LoadingController::StartLoading(float duration, const std::string& title, LoadingAction action,
                                     Callback callback) {
    // Must come before the task starts: Run leaves its loop as soon as it sees a hidden bar and
    // would report Cancel.
    Show();
    if (engine::Text* t = text.get()) {
        t->SetText(title);
    }
    _lastAction = action;
    const bool showTime = action == LoadingAction::Timer;
    if (engine::Text* t = time.get()) {
        t->object().SetActive(showTime);
    }
    // A timer takes the picture and colour of None (index 0), while _lastAction keeps Timer for
    // IsActive.
    const LoadingAction look = showTime ? LoadingAction::None : action;
    if (engine::Image* i = icon.get()) {
        const engine::Asset<engine::Sprite> sprite = GetIcon(look);
        i->sprite = sprite;
    }
    if (engine::Image* i = indicator.get()) {
        const auto index = static_cast<std::size_t>(look);
        // Without an entry for the action the indicator keeps the colour it had.
        if (index < colors.size()) {
            i->color = colors[index];
        }
    }
    if (engine::World* w = world()) {
        w->tasks().Start({}, Run(this, duration, action, showTime, std::move(callback)));
    }
}

engine::Task LoadingController::Run(engine::Ref<LoadingController> self, float duration,
                                    LoadingAction action, bool showTime, Callback callback) {
    if (LoadingController* c = self.get()) {
        c->OnStartLoading();
    }
    float t = 0.0f;
    for (;;) {
        LoadingController* c = self.get();
        if (c == nullptr) {
            co_return;  // the bar went away with its screen
        }
        // Tested before the step, so a duration of zero or less ends on the first pass with the
        // fill untouched.
        if (!c->visibility() || t >= duration) {
            break;
        }
        t += engine::Clock::deltaTime();
        c->SetPercent(duration > 0.0f ? t * 100.0f / duration : 100.0f);
        if (showTime) {
            if (engine::Text* text = c->time.get()) {
                // Rounded to the nearest second: with a duration of 3 and t at 0.4, 2.6 remain and
                // "3" is shown.
                text->SetText(std::to_string(static_cast<int>(std::nearbyint(duration - t))));
            }
        }
        co_await engine::NextFrame();
    }
    // Nothing suspends between the break and here, so the bar the loop just checked still exists.
    LoadingController* c = self.get();
    const LoadingStatus status = c->visibility() ? LoadingStatus::Done : LoadingStatus::Cancel;
    if (callback) {
        callback(status, action);
    }
    // Looked up again because the callback may have destroyed the bar.
    if ((c = self.get()) != nullptr) {
        c->Hide();
        c->OnEndLoading();
    }
}

void LoadingController::CancelLoading() {
    if (visibility()) {
        Hide();
        OnEndLoading();
    }
}

// _lastAction outlives its run, so it only counts together with visibility.
bool LoadingController::IsActive() const {
    return visibility() && _lastAction != LoadingAction::None;
}

bool LoadingController::IsActive(LoadingAction action) const {
    return visibility() && _lastAction == action;
}

bool LoadingController::IsActive(std::initializer_list<LoadingAction> actions) const {
    return visibility() && std::find(actions.begin(), actions.end(), _lastAction) != actions.end();
}

void UILoading::OnDestroy() {
    active.Clear(this);
}

void UIRepair::OnDestroy() {
    active.Clear(this);
}

}  // namespace game
