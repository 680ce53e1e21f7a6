// A headless scene for the game's UI tests: a world stepped by the frame loop at a fixed
// 60 Hz, a scripted input device feeding the input layer and the widget system, one canvas
// with a UIManager, and helpers to build UI objects by code.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/App.h"
#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/App.h"
#include "game/hud/UIScreen.h"
#include "game/input/InputManager.h"
#include "game/ui/UIManager.h"

namespace game::testing {

inline constexpr float kDt = 1.0f / 60.0f;

// A pointer the test relies on (aborts the test run when it is null).
template <class T>
T& Deref(T* p) {
    if (p == nullptr) {
        ADD_FAILURE() << "an expected object is missing";
        std::abort();
    }
    return *p;
}
template <class T>
T& Deref(const engine::Active<T>& active) {
    return Deref(active.get());
}

// The target of a reference the test relies on (aborts the test run when it is missing).
template <class T>
T& Must(const engine::Ref<T>& ref) {
    T* p = ref.get();
    if (p == nullptr) {
        ADD_FAILURE() << "a referenced part is missing";
        std::abort();
    }
    return *p;
}

// Polls the input layer at the start of each frame, before the widgets read it.
class InputStep : public engine::FrameSystem {
public:
    explicit InputStep(engine::Input& input) : _input(input) {}
    void PollInput() override { _input.Update(kDt); }

private:
    engine::Input& _input;
};

// A followed object of a test world: alive, an enemy or not, with a health percentage.
class Target : public engine::Component, public ScreenTarget {
public:
    bool alive = true;
    bool enemy = false;
    bool playerHeli = false;
    float health = 100.0f;
    bool isAlive() const override { return alive; }
    engine::Vector3 markerPosition() const override { return transform().position(); }
    float height() const override { return 4.0f; }
    engine::Vector3 centerPosition() const override {
        return transform().position() + engine::Vector3(0, 2, 0);
    }
    float healthPercent() const override { return health; }
    bool isEnemy() const override { return enemy; }
    bool isPlayerHeli() const override { return playerHeli; }
};

class UiHarness {
public:
    UiHarness() {
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterWidgetAssets(db);
        RegisterGameComponents();
        engine::Clock::Reset();
        engine::Screen::SetSize(1280, 720);
        db.Serve(world);
        device.SetTouchSupported(true);
        input.SetDevice(&device);
        world.Set<engine::Input>(&input);
        InputManager::Initialize();
        loop.AddSystem(inputStep);
        loop.AddSystem(widgets);
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        manager = canvas->AddComponent<UIManager>();
    }
    ~UiHarness() { App::Initialize(false); }
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    // One frame of kDt.
    void Frame() { loop.Step(kDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // The frame the next Frame() will be (scripted input is keyed by it).
    std::int64_t nextFrame() const { return device.frame() + 1; }

    // A UI object with a rectangle under `parent` (the canvas when none).
    engine::SceneObject* Ui(const std::string& name, engine::SceneObject* parent = nullptr,
                            engine::Vector2 size = {100, 100}, engine::Vector2 position = {}) {
        engine::SceneObject* o =
            world.CreateObject(name, &(parent != nullptr ? parent : canvas)->transform());
        auto* r = o->AddComponent<engine::RectTransform>();
        r->sizeDelta = size;
        r->anchoredPosition = position;
        r->Apply();
        return o;
    }
    template <class T>
    T* Add(engine::SceneObject* o) {
        return o->AddComponent<T>();
    }
    // A UI object with an image (a raycast target) and a text child named "text".
    engine::SceneObject* Labelled(const std::string& name, engine::SceneObject* parent,
                                  engine::Vector2 size, engine::Vector2 position = {}) {
        engine::SceneObject* o = Ui(name, parent, size, position);
        o->AddComponent<engine::Image>();
        Ui("text", o, size)->AddComponent<engine::Text>();
        return o;
    }
    engine::Vector2 CenterOf(engine::SceneObject* o) {
        widgets.Refresh();
        return o->GetComponent<engine::RectTransform>()->screenRect().center();
    }

    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    engine::World world;
    engine::FrameLoop loop{world};
    engine::ScriptedDevice device;
    engine::Input input;
    InputStep inputStep{input};
    engine::WidgetSystem widgets{world};
    engine::SceneObject* canvas = nullptr;
    UIManager* manager = nullptr;
};

}  // namespace game::testing
