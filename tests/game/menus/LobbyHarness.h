// The boot and lobby scenes as the game runs them, headless: one world with the asset
// database, input, widgets, its own profile and the frame loop at a fixed 60 Hz; a scratch data
// directory; the menus' statics put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/data/DataTestSupport.h"
#include "game/input/InputManager.h"
#include "game/menus/MainMenu.h"
#include "game/services/Ads.h"

namespace game::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

// Polls input at the start of each frame, before the widgets read it.
class PollStep : public engine::FrameSystem {
public:
    explicit PollStep(engine::Input& input) : _input(input) {}
    void PollInput() override { _input.Update(kFrame); }

private:
    engine::Input& _input;
};

class LobbyHarness {
public:
    LobbyHarness() {
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterWidgetAssets(db);
        engine::RegisterMediaLoaders(db);
        RegisterGameComponents();
        engine::Clock::Reset();
        engine::Screen::SetSize(1280, 720);
        db.Serve(world);
        input.SetDevice(&device);
        world.Set<engine::Input>(&input);
        InputManager::Initialize();
        loop.AddSystem(poll);
        loop.AddSystem(widgets);
        Ads::Reset();
        PnlTop::activeMenuId() = -1;
        Game::gameMode() = GameMode::None;
        Game::selection() = {};
    }
    ~LobbyHarness() {
        App::Initialize(false);
        Game::gameMode() = GameMode::None;
        Game::selection() = {};
        Ads::Reset();
    }
    LobbyHarness(const LobbyHarness&) = delete;
    LobbyHarness& operator=(const LobbyHarness&) = delete;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.Step(kFrame);
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame) + 1); }
    // Starts the game as the program does: the save files read into the profile, then the boot
    // scene (build index 0), left to settle.
    void Boot() {
        profile.Load();
        world.LoadScene(0);
        Frames(3);
    }
    bool InScene(std::string_view name) const { return world.FindScene(name) != nullptr; }

    test::ScratchDirectory scratch;
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    engine::World world;
    test::WorldProfile profile{world};
    engine::FrameLoop loop{world};
    engine::ScriptedDevice device;
    engine::Input input;
    PollStep poll{input};
    engine::WidgetSystem widgets{world};
};

}  // namespace game::testing
