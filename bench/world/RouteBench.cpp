// One piece of the HeliRun route on the Endless Reach map: drawn among those the level offers,
// copied, laid on the chain's end, checked for obstacles ahead, then filled with its loot and
// bots. It happens in the middle of a frame, so the goal is at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/Runtime.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/data/Profile.h"
#include "game/world/Platform.h"

namespace {

void BM_LayAndFillRoutePiece(benchmark::State& state) {
    game::RegisterGameComponents();
    engine::Random::Seed(11);
    game::Profile profile;
    profile.stats = game::UserStats::Create();
    engine::RuntimeOptions options;
    options.app.headless = true;
    options.app.scene = "map_helirun";
    options.app.frames = 60;
    options.platform.headless = true;
    auto runtime = std::make_unique<engine::Runtime>(options);
    runtime->app().world().Set<game::Profile>(&profile);
    // The match choice is the run's world's.
    game::Game::selection() = {game::GameMode::HeliRun, "heli_wasp", 0, false};
    game::Game::Initialize(false);
    if (runtime->Run() != 0) {
        state.SkipWithError("the map did not run");
        return;
    }
    engine::World& world = runtime->app().world();
    game::PlatformCreator* route = game::PlatformCreator::active;
    if (route == nullptr || route->lastPlatform.get() == nullptr) {
        state.SkipWithError("no route on the map");
        return;
    }
    // Every piece is laid on the player's own piece, one a step, so each draw sees the same
    // ground ahead (and a dead end never takes that piece back).
    route->createCount = 1;
    const engine::Ref<game::Platform> end = route->activePlatform;
    if (end.get() == nullptr) {
        state.SkipWithError("no active piece");
        return;
    }
    int laid = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        if (route->CreatePlatforms() > 0) {
            ++laid;
            route->lastPlatform->CreateObjects();
        }
        state.PauseTiming();
        if (game::Platform* piece = route->lastPlatform.get(); piece != end.get()) {
            piece->Destroy();
        }
        route->lastPlatform = end;
        world.ProcessDestroys();
        if (end.get() == nullptr) {
            state.SkipWithError("the player's piece went");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["laid"] =
        benchmark::Counter(static_cast<double>(laid) / static_cast<double>(state.iterations()));
    runtime.reset();
}
BENCHMARK(BM_LayAndFillRoutePiece)->Unit(benchmark::kMicrosecond);

}  // namespace
