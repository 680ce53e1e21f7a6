// The whole match HUD of a 16-player match, headless: the HUD scene with its object list, kill
// board (four messages), 40 screen markers and both maps tracking 40 objects that move every
// frame. One iteration is one frame: every widget's per-frame handlers, then the widgets'
// layout and quad build. The target is 0.5 ms of CPU per frame.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <vector>

#include "engine/app/App.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/hud/HudMatch.h"
#include "game/hud/MenuGame.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/hud/UIScreen.h"
#include "game/input/InputManager.h"

namespace {

using engine::Vector3;

// Runs a complete HUD frame over a scripted match and counts the quads that come out. Unit
// supplies a marker's position, health and side, and Match, set on the world under its HudMatch
// base, supplies the state of the match. Setup has a fixed order: component types are registered,
// the scene is loaded, Match is set and one step runs, and only then are units, markers and kill
// messages added through the static active pointers. The timed loop moves the units, updates the
// markers, steps the frame loop and refreshes the widgets.
class Unit : public engine::Component, public game::ScreenTarget {
public:
    bool enemy = true;
    bool isAlive() const override { return true; }
    Vector3 markerPosition() const override { return transform().position(); }
    float height() const override { return 4.0f; }
    Vector3 centerPosition() const override { return transform().position() + Vector3(0, 2, 0); }
    float healthPercent() const override { return 70.0f; }
    bool isEnemy() const override { return enemy; }
    bool isPlayerHeli() const override { return false; }
};

// Answers with constants, so the team, zone and clock data are the same in each frame; only local
// changes, once, during setup.
class Match : public game::HudMatch {
public:
    // Null during the first step and StartGame, because the units are made after them; it then
    // points to unit 0.
    engine::Component* local = nullptr;
    game::HudClock clock() const override { return {true, false, 0.0f, 240.0f, 16}; }
    int alivePlayerCount() const override { return 16; }
    engine::Component* localPlayer() const override { return local; }
    bool isLocalPlayerAlive() const override { return true; }
    int localKills() const override { return 3; }
    bool zone(game::HudZone& out) const override {
        out = {1, 3, false, 0.0f, 40.0f, {0, 0, 0}, 600.0f, {80, 0, 60}, 300.0f};
        return true;
    }
    game::HudTeam myTeam() const override {
        return {true, engine::Color::blue(), 8, {{1, "helicopter", 8}}};
    }
    // The 32 is the sum of the two entries, 8 + 24, and matches the units flagged as enemies below
    // (8 to 39); myTeam's 8 matches units 0 to 7.
    game::HudTeam rivalTeam() const override {
        return {true, engine::Color::red(), 32, {{1, "helicopter", 8}, {5, "shield", 24}}};
    }
};

void HudOf16PlayerMatch(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    engine::Screen::SetSize(1280, 720);
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    game::RegisterGameComponents();
    engine::Clock::Reset();
    engine::AssetDatabase db{std::filesystem::path(RS_ASSETS_DIR)};
    engine::RegisterWidgetAssets(db);
    engine::World world;
    game::InputManager::Initialize();
    db.Serve(world);
    engine::FrameLoop loop{world};
    engine::WidgetSystem widgets{world};
    engine::Scene& scene = world.CreateScene("hud");
    world.SetActiveScene(scene);
    if (!db.LoadSceneInto(world, scene)) {
        // SkipWithError does not leave the function, so the return is needed to keep the code
        // below from running on a HUD that is not there.
        state.SkipWithError("the HUD scene did not load");
        return;
    }
    Match match;
    world.Set<game::HudMatch>(&match);
    game::Game::gameMode() = game::GameMode::Team;
    // The code below goes through MenuGame::active, UIScreen::active, the maps and the kill board,
    // which belong to the loaded scene, so the load and this step must come first.
    loop.Step(1.0f / 60.0f);
    engine::SceneObject* cam = world.CreateObject("Camera");
    cam->AddComponent<engine::Camera>();
    cam->transform().SetPosition({0, 80, -300});
    game::MenuGame::active->StartGame();
    std::vector<Unit*> units;
    for (int i = 0; i < 40; ++i) {
        engine::SceneObject* o = world.CreateObject("unit");
        // A grid of 8 columns and 5 rows, 90 apart: unit 0 stands at x -360, z 0, and unit 39
        // (column 7, row 4) at x 270, z 360.
        o->transform().SetPosition(
            {static_cast<float>((i % 8) * 90 - 360), 20.0f, static_cast<float>((i / 8) * 90)});
        auto* u = o->AddComponent<Unit>();
        u->enemy = i >= 8;
        units.push_back(u);
        game::UIScreen::active->CreateObject(u, "unit", engine::Color::red(), true, i < 16, true);
        // The casts bring both maps to their common base, so that one list can hold them and each
        // unit is added to both. Unit 0, the later local player, is the one that passes true as
        // the last argument.
        for (game::UIMapController* map :
             {static_cast<game::UIMapController*>(game::UIMapMini::active.get()),
              static_cast<game::UIMapController*>(game::UIMapBig::active.get())}) {
            map->CreateObject(u, engine::Color::red(), i < 16, i == 0);
        }
    }
    match.local = units[0];
    game::UIKillBoard* board = game::UIKillBoard::active;
    for (int i = 0; i < 4; ++i) {
        board->CreateKillMessage("Maverick", "Viper", 1);
    }
    loop.Step(1.0f / 60.0f);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (Unit* u : units) {
            u->transform().SetPosition(u->transform().position() + Vector3(0.3f, 0, 0.2f));
        }
        game::UIScreen::active->UpdateObjects();
        loop.Step(1.0f / 60.0f);
        // The widget system is not passed to loop.AddSystem here, so its refresh is called by
        // hand. It follows the step, so that it works on what this frame's handlers have set, and
        // the quad count is read after it.
        widgets.Refresh();
        benchmark::DoNotOptimize(widgets.drawList().quadCount());
        // At 1/60 s a step this is one new message per 2 s of simulated time, first in frame 120.
        if (frame % 120 == 0) {
            board->CreateKillMessage("Iceman", "Jester", 2);
        }
    }
    // The count of the last frame, not an average over the run.
    state.counters["quads"] = static_cast<double>(widgets.drawList().quadCount());
    // match is declared after world and so is destroyed before it; clearing the entry keeps the
    // world from holding a pointer to a dead object.
    world.Set<game::HudMatch>(nullptr);
}
BENCHMARK(HudOf16PlayerMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
