/*
 * Shows and hides two overlays through static calls that act on the registered instance and do
 * nothing when there is none. LoadingAnim also turns its icon with a task of its own; _isTurning
 * keeps a second spin from starting, and _spinGeneration retires one that was closed. LoadingGame
 * only picks a text for the mode.
 */
#include "game/ui/LoadingScreens.h"

#include "engine/time/Time.h"
#include "game/data/TextData.h"

namespace game {

namespace {

constexpr float kSpinDegreesPerSecond = 200.0f;

}  // namespace

void LoadingAnim::Awake() {
    Initialize();
    _active.Set(this);
    // Parts first: a hidden object's children are not found by name.
    if (engine::SceneObject* o = object().FindChild("text")) {
        text = o->GetComponent<engine::Text>();
    }
    if (engine::SceneObject* o = object().FindChild("icon")) {
        loadingImage = o->GetComponent<engine::Image>();
    }
    Hide();
}

void LoadingAnim::OnDestroy() {
    _active.Clear(this);
}

bool LoadingAnim::isShowing() {
    return _active != nullptr && _active->visibility();
}

void LoadingAnim::Show(const std::string& caption) {
    LoadingAnim* a = _active;
    if (a == nullptr) {
        return;
    }
    // The static Show hides the inherited one, so the base call has to be qualified.
    a->UIElement::Show();
    if (engine::Text* t = a->text.get()) {
        t->SetText(caption);
    }
    // While a spin runs, a further Show only changes the caption.
    if (!a->_isTurning) {
        if (engine::World* w = a->world()) {
            a->_isTurning = true;
            // Each spin gets a fresh number. If this one gets 5, Close moves the counter to 6 and
            // the next Show starts spin 7; the old task still holds 5 and stops.
            w->tasks().Start({}, Spin(a, ++a->_spinGeneration));
        }
    }
}

void LoadingAnim::Close() {
    if (LoadingAnim* a = _active) {
        a->Hide();
        // Cleared here, not left to the task, so that a Show in the same frame can start a new
        // spin.
        a->_isTurning = false;
        ++a->_spinGeneration;
    }
}

engine::Task LoadingAnim::Spin(engine::Ref<LoadingAnim> self, std::uint32_t generation) {
    for (;;) {
        LoadingAnim* a = self.get();
        // Checked before visibility: an outdated spin must not clear _isTurning, which may by now
        // belong to its successor.
        if (a == nullptr || a->_spinGeneration != generation) {
            co_return;
        }
        // Reached when the indicator was hidden by something other than Close; clearing the flag
        // lets the next Show spin again.
        if (!a->visibility()) {
            a->_isTurning = false;
            co_return;
        }
        if (engine::Image* icon = a->loadingImage.get()) {
            const float angle = engine::Clock::smoothDeltaTime() * kSpinDegreesPerSecond;
            icon->transform().Rotate(engine::Vector3(0.0f, 0.0f, -1.0f) * angle);
        }
        co_await engine::NextFrame();
    }
}

void LoadingGame::Awake() {
    Initialize();
    _active.Set(this);
    if (engine::SceneObject* o = object().FindChild("info")) {
        info = o->GetComponent<engine::Text>();
    }
    Hide();
}

void LoadingGame::OnDestroy() {
    _active.Clear(this);
}

bool LoadingGame::isShowing() {
    return _active != nullptr && _active->visibility();
}

void LoadingGame::Show(GameMode mode) {
    LoadingGame* g = _active;
    if (g == nullptr) {
        return;
    }
    g->UIElement::Show();
    std::string about;
    switch (mode) {
        case GameMode::Training:
            about = TextData::trainingInfo;
            break;
        case GameMode::Team:
            about = TextData::teamGameInfo;
            break;
        case GameMode::Solo:
            about = TextData::soloGameInfo;
            break;
        default:
            break;
    }
    // Set even when empty, so the text of an earlier mode does not stay on screen.
    if (engine::Text* t = g->info.get()) {
        t->SetText(about);
    }
}

void LoadingGame::Close() {
    if (_active != nullptr) {
        _active->Hide();
    }
}

}  // namespace game
