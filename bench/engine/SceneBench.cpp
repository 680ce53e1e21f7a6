// Hot paths of the engine core: per-frame dispatch, template copies, task steps.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace {

// Measures a world's update pass, its copying of an object tree and its task pass. The update and
// task benchmarks fill an engine::World before the timed loop and then call one world method on
// that unchanged population, so setup stays out of the figure. The copy benchmark grows its world
// inside each iteration, so it reads the clock itself and destroys the copies before the next
// round.
struct Trivial : engine::Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};

// 10,000 objects with one trivial component each; one Update pass per iteration.
void BM_UpdateDispatch(benchmark::State& state) {
    engine::World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        world.CreateObject("o")->AddComponent<Trivial>();
    }
    world.RunStarts();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        world.RunUpdate();
    }
    state.SetItemsProcessed(state.iterations() * n);  // 1e9 / items_per_second = ns each
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

struct Stats : engine::Component {
    float health = 100;
    float armor = 50;
    std::string title = "unit";
    engine::Vector3 offset;
    engine::Ref<engine::SceneObject> target;
    static void DescribeFields(engine::FieldTable& t) {
        t.Add("health", &Stats::health);
        t.Add("armor", &Stats::armor);
        t.Add("title", &Stats::title);
        t.Add("offset", &Stats::offset);
        t.Add("target", &Stats::target);
    }
};

struct Mover : engine::Component {
    float speed = 1;
    std::vector<engine::Vector3> path{{1, 2, 3}, {4, 5, 6}};
    static void DescribeFields(engine::FieldTable& t) {
        t.Add("speed", &Mover::speed);
        t.Add("path", &Mover::path);
    }
    // Empty on purpose of the measurement: a copy has a handler to run, but no work inside it adds
    // to the time.
    void Awake() override {}
};

// A detached template of 50 objects and 100 components, references into its own tree.
std::unique_ptr<engine::SceneObject> MakeTemplate(engine::ObjectRegistry& registry) {
    auto root = std::make_unique<engine::SceneObject>(registry, "root");
    std::vector<engine::SceneObject*> all{root.get()};
    for (int i = 1; i < 50; ++i) {
        auto* o = new engine::SceneObject(registry, "part" + std::to_string(i));
        // Parent (i - 1) / 3 gives each object up to three children: parts 1 to 3 hang from the
        // root, 4 to 6 from part 1, and part 49 from part 16.
        o->transform().SetParent(&all[static_cast<std::size_t>((i - 1) / 3)]->transform(), false);
        all.push_back(o);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        // 7 and 50 share no factor, so each object is the target of exactly one other or of
        // itself: object 8 points to 56 % 50 = 6, and the root to itself.
        all[i]->AddComponent<Stats>()->target = all[(i * 7) % all.size()];
        all[i]->AddComponent<Mover>();
    }
    return root;
}

// Times the copies only: each iteration makes 32 copies (handlers included), then clears them
// untimed.
void BM_InstantiateTemplate(benchmark::State& state) {
    engine::World world;
    // Declared before tpl, so it is destroyed after the template whose objects were built with it.
    engine::ObjectRegistry templates;
    auto tpl = MakeTemplate(templates);
    constexpr int kBatch = 32;
    std::vector<engine::SceneObject*> made;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            made.push_back(world.Instantiate(*tpl));
        }
        auto end = std::chrono::steady_clock::now();
        // Reports the time of one copy, not of the batch: 640 µs for 32 copies is entered as 20
        // µs. The figure counts only because the registration asks for manual time.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / kBatch);
        for (auto* o : made) {
            world.Destroy(o);
        }
        world.RunStarts();
        world.ProcessDestroys();
        // Without this the next iteration would pass the pointers of this batch to Destroy again.
        made.clear();
    }
}
BENCHMARK(BM_InstantiateTemplate)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct Waiter : engine::Component {};

// The loop has no exit, so no task finishes and the number of waiting tasks stays the same in each
// iteration.
engine::Task WaitForever() {
    for (;;) {
        co_await engine::NextFrame();
    }
}

// 10,000 tasks, each waiting one frame; one task step per iteration.
void BM_TaskStep(benchmark::State& state) {
    engine::World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        world.CreateObject("o")->AddComponent<Waiter>()->StartTask(WaitForever());
    }
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        world.RunTasks();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TaskStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
