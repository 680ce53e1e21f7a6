// What it costs a component to find a system of its world (world.Get<T>()).
#include <benchmark/benchmark.h>

#include "engine/scene/Scene.h"

namespace {

struct PhysicsLike {
    int value = 1;
};
struct InputLike {
    int value = 2;
};

void BM_WorldGetSystem(benchmark::State& state) {
    engine::World world;
    PhysicsLike physics;
    InputLike input;
    world.Set<PhysicsLike>(&physics);
    world.Set<InputLike>(&input);
    engine::World* w = &world;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(w->Get<PhysicsLike>());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldGetSystem);

// The same through a component, as game code does it (object -> world -> table).
void BM_ComponentGetSystem(benchmark::State& state) {
    engine::World world;
    PhysicsLike physics;
    world.Set<PhysicsLike>(&physics);
    struct Probe : engine::Component {};
    Probe* probe = world.CreateObject("probe")->AddComponent<Probe>();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(probe);
        benchmark::DoNotOptimize(probe->GetSystem<PhysicsLike>());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComponentGetSystem);

// Resolving a handle (Ref<T>::get) through the registry directory.
void BM_ResolveRef(benchmark::State& state) {
    engine::World world;
    engine::Ref<engine::SceneObject> ref = world.CreateObject("target");
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(ref);
        benchmark::DoNotOptimize(ref.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveRef);

}  // namespace
