// The registry walks that bots and the HUD make many times a frame, over a match-sized field
// of 200 registered objects (helicopters, ground units and buildings of two teams and none).
// Goal: the nearest enemy among 200 objects in at most 5 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Team.h"

namespace {

// Times two queries over all registered game objects: the nearest enemy of a shooter and the count
// of living objects of a type and team. Each benchmark builds its own Field, whose constructor
// fills a world by index patterns and a fixed random seed, so both search the same mix. Field also
// sets the global initialized flag and clears it in its destructor, so two Fields should not
// overlap.
struct Field {
    engine::World world;
    std::vector<std::shared_ptr<game::Team>> teams;
    game::BaseObject* shooter = nullptr;

    Field() {
        game::Game::initialized() = true;
        for (int id = 1; id <= 2; ++id) {
            auto t = std::make_shared<game::Team>();
            t->id = id;
            teams.push_back(t);
            game::Team::Add(t);
        }
        engine::Random::Seed(5);
        for (int i = 0; i < 200; ++i) {
            auto* o = world.CreateObject("Object")->AddComponent<game::BaseObject>();
            // The remainders fix the mix: 20 buildings and 180 helicopters, 29 objects not alive,
            // 67 in each team and 66 in none.
            o->type = i % 10 == 0 ? game::ObjectType::Build : game::ObjectType::Heli;
            o->SetAlive(i % 7 != 0);
            if (i % 3 != 2) {
                o->SetTeam(teams[static_cast<std::size_t>(i % 3)]);
            }
            o->transform().SetPosition({engine::Random::Range(-1500.0f, 1500.0f),
                                        engine::Random::Range(0.0f, 200.0f),
                                        engine::Random::Range(-1500.0f, 1500.0f)});
            // Keeps the first object with a team. Object 0 qualifies, since 0 % 3 selects
            // teams[0].
            if (shooter == nullptr && o->team() != nullptr) {
                shooter = o;
            }
        }
    }
    ~Field() { game::Game::initialized() = false; }
};

void BM_NearestEnemyAmong200(benchmark::State& state) {
    Field field;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        // The range leaves no object out: the field's diagonal is about 4,250 (3,000 by 200 by
        // 3,000), below 5,000.
        game::BaseObject* enemy = game::BaseObject::FindNearestEnemy(*field.shooter, 5000.0f);
        benchmark::DoNotOptimize(enemy);
    }
    state.counters["objects"] = static_cast<double>(game::BaseObject::objects().size());
}
BENCHMARK(BM_NearestEnemyAmong200)->Unit(benchmark::kMicrosecond);

void BM_AliveCountByTeamAmong200(benchmark::State& state) {
    Field field;
    const game::Team* team = field.teams[0].get();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        // By the constructor's pattern 51 objects match: of the 67 in teams[0], 7 are buildings
        // and 10 are not alive, with object 0 in both groups.
        int n = game::BaseObject::GetAliveCount(game::ObjectType::Heli, team);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_AliveCountByTeamAmong200)->Unit(benchmark::kMicrosecond);

}  // namespace
