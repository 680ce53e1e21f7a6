// Physics hot paths on the generated 1,000 m test terrain.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/physics/Physics.h"

namespace engine {
namespace {

// Times line casts, controller moves and steps of fast bodies, each in a Scene of its own with
// terrain and crates. TestTerrain loads the heightmap and shares it, and each benchmark checks it
// for null before building a Scene, because the constructor dereferences it. Scene's random
// generator places the crates first and then serves the benchmark for lines, positions and
// headings, so one draw more or less changes everything drawn after it.
constexpr LayerMask kBulletMask = 0x4C00;
// 0x4C00 has bits 10, 11 and 14 set, so kBulletMask includes this layer's bit but not those of the
// next two.
constexpr int kObjCamBullet = 11;
constexpr int kBulletLayer = 12;
constexpr int kController = 13;

std::shared_ptr<const Heightmap> TestTerrain() {
    // The lambda runs on the first call only. A failed load is kept as well: later calls return
    // the same null and do not try again.
    static std::shared_ptr<const Heightmap> map = [] {
        LoadError error;
        auto loaded =
            Heightmap::Load(std::string(RS_GENERATED_DIR) + "/terrain/test_terrain.json", error);
        return loaded ? std::make_shared<const Heightmap>(std::move(*loaded)) : nullptr;
    }();
    return map;
}

PhysicsConfig Config() {
    LoadError error;
    auto config = PhysicsConfig::Load(std::string(RS_ASSETS_DIR) + "/config/physics.json", error);
    // A missing or unreadable file is no error here; the benchmarks then run with the default
    // configuration.
    return config ? *config : PhysicsConfig{};
}

// The terrain with 500 crates of 1 to 4 m scattered over it.
struct Scene {
    explicit Scene(std::uint32_t seed = 7) : rng(seed) {
        ColliderDesc t;
        t.shape = ColliderShape::Heightfield;
        t.heightmap = map;
        t.layer = world.config().terrainLayer;
        world.CreateCollider(t);
        std::uniform_real_distribution<float> xz(20.0f, 980.0f);
        std::uniform_real_distribution<float> edge(1.0f, 4.0f);
        for (int i = 0; i < 500; ++i) {
            ColliderDesc d;
            d.size = {edge(rng), edge(rng), edge(rng)};
            // Kept in variables because the height must be looked up at the same point where the
            // crate is placed.
            const float x = xz(rng);
            const float z = xz(rng);
            // Raises the centre by half the height, so the crate rests on the ground at that
            // point: 3 m high on ground at 10 m gives a centre at 11.5 m.
            d.position = {x, map->HeightAt(x, z) + d.size.y * 0.5f, z};
            // Reuses the 1 to 4 range of the edges as a factor, which gives turns about the
            // vertical axis from 40 to 160.
            d.rotation = Quaternion::Euler(0, edge(rng) * 40.0f, 0);
            d.layer = kObjCamBullet;
            world.CreateCollider(d);
        }
    }
    Vector3 Above(float x, float z, float height) const {
        return {x, map->HeightAt(x, z) + height, z};
    }
    // Members are initialized in this order, before the constructor's body uses all three.
    std::shared_ptr<const Heightmap> map = TestTerrain();
    PhysicsWorld world{Config()};
    std::mt19937 rng;
};

void LineCasts(benchmark::State& state) {
    if (!TestTerrain()) {
        state.SkipWithError("generated test terrain missing");
        return;
    }
    Scene scene;
    std::uniform_real_distribution<float> xz(0.0f, 1000.0f);
    std::uniform_real_distribution<float> up(1.0f, 40.0f);
    std::vector<std::pair<Vector3, Vector3>> lines;
    for (int i = 0; i < 10000; ++i) {
        const float x = xz(scene.rng);
        const float z = xz(scene.rng);
        const Vector3 a = scene.Above(x, z, up(scene.rng));
        const Vector3 dir = Vector3(xz(scene.rng) - 500.0f, 0, xz(scene.rng) - 500.0f).normalized();
        // The line runs 250 m level in a random direction and ends 1 to 40 m lower than it began,
        // so its length stays below 254 m.
        lines.emplace_back(a, a + dir * 250.0f + Vector3(0, -up(scene.rng), 0));
    }
    int hits = 0;
    while (state.KeepRunning()) {
        for (const auto& [a, b] : lines) {
            RaycastHit hit;
            hits += scene.world.Linecast(a, b, kBulletMask, hit) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    // Seconds per cast, printed with its prefix ("1.4us").
    state.counters["per_cast"] = benchmark::Counter(
        static_cast<double>(lines.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // hits grows over all iterations, so the divisor must too: 18,000 hits in 3 iterations of
    // 10,000 lines is 0.6.
    state.counters["hit_fraction"] =
        static_cast<double>(hits) / static_cast<double>(lines.size() * state.iterations());
}
BENCHMARK(LineCasts)->Unit(benchmark::kMillisecond);

void ControllersCollideAndSlide(benchmark::State& state) {
    if (!TestTerrain()) {
        state.SkipWithError("generated test terrain missing");
        return;
    }
    Scene scene;
    std::vector<CharacterController*> controllers;
    std::vector<Vector3> headings;
    // Starts lie at least 40 m inside the limits of 60 and 940 at which the loop turns a
    // controller.
    std::uniform_real_distribution<float> xz(100.0f, 900.0f);
    for (int i = 0; i < 32; ++i) {
        ControllerDesc d;
        d.position = scene.Above(xz(scene.rng), xz(scene.rng), 1.5f);
        d.radius = 1.0f;
        d.height = 3.0f;
        d.layer = kController;
        controllers.push_back(scene.world.CreateController(d));
        headings.push_back(Vector3(xz(scene.rng) - 500.0f, 0, xz(scene.rng) - 500.0f).normalized());
    }
    const float dt = 1.0f / 60.0f;
    int turns = 0;
    while (state.KeepRunning()) {
        for (std::size_t i = 0; i < controllers.size(); ++i) {
            // Ground vehicles: drive at 15 m/s and keep pressing down onto the terrain; they
            // turn back at the edge of the crate field, so every step is a step on the map
            // however many iterations run.
            CharacterController& c = *controllers[i];
            const Vector3 p = c.position();
            Vector3& h = headings[i];
            // Turns only a heading that still points outwards. At x = 59 with h.x = -0.8 the sign
            // flips once; on the next step h.x is positive and the controller drives back, where a
            // test of the position alone would flip it again.
            if ((p.x < 60.0f && h.x < 0.0f) || (p.x > 940.0f && h.x > 0.0f)) {
                h.x = -h.x;
                ++turns;
            }
            if ((p.z < 60.0f && h.z < 0.0f) || (p.z > 940.0f && h.z > 0.0f)) {
                h.z = -h.z;
                ++turns;
            }
            // Move takes a displacement, hence the factor dt: 15 m/s becomes 0.25 m forward and 5
            // m/s about 0.08 m down per call.
            c.Move((h * 15.0f + Vector3(0, -5.0f, 0)) * dt, dt);
        }
    }
    int onMap = 0;
    for (const CharacterController* c : controllers) {
        const Vector3 p = c->position();
        const bool inside = p.x >= 0.0f && p.x <= 1000.0f && p.z >= 0.0f && p.z <= 1000.0f;
        // Counts a controller up to 1 m below the terrain height as on the map. The height is
        // looked up only for points inside the map, as && stops at the first false.
        onMap += inside && p.y > scene.map->HeightAt(p.x, p.z) - 1.0f ? 1 : 0;
    }
    // Replaces the result with an error, since a controller off the terrain would have been timed
    // on moves that are not the intended ones.
    if (onMap != static_cast<int>(controllers.size())) {
        state.SkipWithError("a controller left the terrain");
    }
    state.counters["per_controller"] = benchmark::Counter(
        static_cast<double>(controllers.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["turns"] = turns;
}
BENCHMARK(ControllersCollideAndSlide)->Unit(benchmark::kMicrosecond);

void FastBodiesStep(benchmark::State& state) {
    if (!TestTerrain()) {
        state.SkipWithError("generated test terrain missing");
        return;
    }
    Scene scene;
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 200; ++i) {
        ColliderDesc d;
        d.shape = ColliderShape::Sphere;
        d.radius = 0.05f;
        d.layer = kBulletLayer;
        Collider* c = scene.world.CreateCollider(d);
        // At 1,000 m/s a sphere crosses its own 0.1 m width in 0.1 ms, so testing only the
        // positions after each step could miss what it passed through; hence the continuous flag.
        bodies.push_back(scene.world.AddBody(*c, {.mass = 0.02f, .continuous = true}));
    }
    std::uniform_real_distribution<float> xz(100.0f, 900.0f);
    // Sends each body from 30 m above a random point towards a random point on the ground. The
    // same 200 bodies are reused, so their number stays constant.
    auto launch = [&] {
        for (RigidBody* b : bodies) {
            const Vector3 from = scene.Above(xz(scene.rng), xz(scene.rng), 30.0f);
            const Vector3 to = scene.Above(xz(scene.rng), xz(scene.rng), 0.0f);
            b->collider().SetPose(from, Quaternion::identity());
            b->SetVelocity((to - from).normalized() * 1000.0f);
        }
    };
    int step = 0;
    while (state.KeepRunning()) {
        // True at steps 0, 25, 50 and so on, so the bodies are launched before the first step and
        // again before they have long lain still; the timer is stopped for the launch.
        if (step++ % 25 == 0) {
            state.PauseTiming();
            launch();
            state.ResumeTiming();
        }
        scene.world.Step();
    }
}
BENCHMARK(FastBodiesStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
