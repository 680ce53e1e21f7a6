// One fixed step of a Training match on the valley, headless: the map's scenery, terrain and
// colliders, its pads, bot points and loot, the player's character and the match clock. Goal:
// a whole match at 100 times real time on one core, at most 200 µs a step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotMatch.h"
#include "game/core/Game.h"
#include "game/objects/Character.h"
#include "game/world/BotSpawner.h"
#include "game/world/NetworkGame.h"

namespace {

void BM_TrainingMatchStep(benchmark::State& state) {
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavigationComponents();
    engine::AssetDatabase db;
    engine::RegisterMediaLoaders(db);
    engine::RegisterPhysicsAssetLoaders(db);
    engine::RegisterWidgetAssets(db);
    game::RegisterGameComponents();
    engine::Clock::Reset();
    {
        engine::World world;
        // The match's state is the world's: the selection and the controller's slot below
        // resolve in the world whose code is running.
        const engine::World::Scope scope{world};
        db.Serve(world);
        engine::FrameLoop loop{world};
        engine::PhysicsSystem physics{world};
        loop.AddSystem(physics);
        game::Game::selection() = {game::GameMode::Training, "test_heli", 0, false};
        game::Game::Initialize(false);
        world.LoadScene("map_valley");
        for (int i = 0; i < 10; ++i) {
            loop.Step(loop.fixedDeltaTime());
        }
        const game::NetworkGame* match = game::NetworkGame::active;
        if (match == nullptr || !match->isGameStarting || game::Character::active == nullptr) {
            state.SkipWithError(match == nullptr         ? "no match controller"
                                : !match->isGameStarting ? "the match did not start"
                                                         : "no player's character");
            return;
        }
        for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
            loop.Step(loop.fixedDeltaTime());
        }
        state.counters["realtime_x"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * static_cast<double>(loop.fixedDeltaTime()),
            benchmark::Counter::kIsRate);
        loop.RemoveSystem(physics);
        world.Clear();
    }
}
BENCHMARK(BM_TrainingMatchStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// --- a whole Team match of bots ------------------------------------------------------------
// The valley's Team match with 16 bot helicopters (its 8 pads and 8 more points above the
// bases) and 30 ground units (both bases' own ten and, per base, five more AA guns and five
// more vehicles), bots only, headless, nothing drawn: one iteration is the whole match to its
// end. realtime_x is simulated over wall time. Goal: at least 100.

namespace {

void BM_TeamBotMatch(benchmark::State& state) {
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavigationComponents();
    engine::AssetDatabase db;
    engine::RegisterMediaLoaders(db);
    engine::RegisterPhysicsAssetLoaders(db);
    engine::RegisterWidgetAssets(db);
    game::RegisterGameComponents();
    double simulated = 0.0;
    int helicopters = 0;
    int ground = 0;
    for (auto _ : state) {
        engine::Clock::Reset();
        engine::World world;
        db.Serve(world);
        engine::FrameLoop loop{world};
        engine::PhysicsSystem physics{world};
        loop.AddSystem(physics);
        bool done = false;
        game::BotMatchOptions options;
        options.map = "map_valley";
        options.mode = "team";
        options.seed = 1;
        options.reportPath =
            (std::filesystem::temp_directory_path() / "rs_bench_team_match.json").string();
        game::BotMatch match(world, options, [&done] { done = true; });
        loop.AddSystem(match);
        game::Game::selection() = {game::GameMode::Team, "", 0, false};
        game::Game::Initialize(false);
        world.LoadScene("map_valley");
        world.ProcessSceneLoads();
        // Eight more helicopter points, 150 m above the bases' corners.
        for (int i = 0; i < 8; ++i) {
            engine::SceneObject* o = world.CreateObject("Extra bot " + std::to_string(i));
            o->SetActive(false);
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            o->transform().SetPosition(
                {static_cast<float>(i / 2) * 80.0f - 120.0f, 180.0f, side * 1000.0f});
            auto* s = o->AddComponent<game::BotSpawner>();
            s->id = 100 + i;
            s->groupId = i % 2 == 0 ? 1 : 2;
            s->type = game::BotType::Aircraft;
            s->grounded = false;
            s->destroying = false;
            o->SetActive(true);
        }
        // Ten more ground units per base: AA guns along its front, vehicles in its yard.
        for (int i = 0; i < 20; ++i) {
            const int base = i / 10;  // 0 Red (south), 1 Blue (north)
            const int k = i % 10;
            const bool gun = k < 5;
            const float side = base == 0 ? -1.0f : 1.0f;
            engine::SceneObject* o = world.CreateObject("Extra unit " + std::to_string(i));
            o->SetActive(false);
            const float x =
                static_cast<float>(k % 5) * (gun ? 90.0f : 50.0f) - (gun ? 180.0f : 100.0f);
            o->transform().SetPosition({x, 40.0f, side * (gun ? 800.0f : 935.0f)});
            auto* s = o->AddComponent<game::BotSpawner>();
            s->id = 200 + i;
            s->groupId = base + 1;
            s->type = gun ? game::BotType::AntiAircraft : game::BotType::Robot;
            s->grounded = true;
            s->destroying = false;
            o->SetActive(true);
        }
        const float dt = 1.0f / 60.0f;
        for (int frame = 0; frame < 60 * 900 && !done; ++frame) {
            loop.Step(dt);
            if (frame == 300) {  // all in the field by now
                ground = static_cast<int>(world.FindObjectsOfType<game::AIAntiAircraft>().size() +
                                          world.FindObjectsOfType<game::AIVehicle>().size());
            }
        }
        helicopters = static_cast<int>(world.FindObjectsOfType<game::AIAircraft>().size());
        simulated += engine::Clock::time();
        loop.RemoveSystem(match);
        loop.RemoveSystem(physics);
        world.Clear();
        if (!match.ok()) {
            state.SkipWithError("the match did not end");
        }
    }
    state.counters["helicopters"] = helicopters;
    state.counters["ground"] = ground;
    state.counters["realtime_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TeamBotMatch)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
