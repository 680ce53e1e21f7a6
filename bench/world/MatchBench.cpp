// One fixed step of a Training match on the valley, headless: the map's scenery, terrain and
// colliders, its pads, bot points and loot, the player's character and the match clock. Goal:
// a whole match at 100 times real time on one core, at most 200 µs a step.
#include <benchmark/benchmark.h>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/objects/Character.h"
#include "game/world/NetworkGame.h"

namespace {

void BM_TrainingMatchStep(benchmark::State& state) {
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    engine::RegisterPhysicsComponents();
    engine::AssetDatabase db;
    engine::RegisterMediaLoaders(db);
    engine::RegisterPhysicsAssetLoaders(db);
    engine::RegisterWidgetAssets(db);
    game::RegisterGameComponents();
    engine::Clock::Reset();
    {
        engine::World world;
        db.Serve(world);
        engine::FrameLoop loop{world};
        engine::PhysicsSystem physics{world};
        loop.AddSystem(physics);
        game::Game::selection = {game::GameMode::Training, "test_heli", 0, false};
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
    game::Game::initialized = false;
    game::Game::isUIReady = false;
    game::Game::selection = {};
    engine::Clock::Reset();
}
BENCHMARK(BM_TrainingMatchStep)->Unit(benchmark::kMicrosecond);

}  // namespace
