// A busy sky: 1,000 projectiles of the local player in flight over a field of 100 buildings
// and a ground, each stepped with its line test along the step. One benchmark iteration is
// one fixed step of the frame loop (the components' fixed updates, the physics step and the
// frame's updates). Every 0.4 s of flight the shots are put back at their starting points, so
// the count stays at 1,000 and some of them keep hitting the buildings' walls.
// Goal: at most 1 ms per fixed step.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/frame/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/core/GameMode.h"
#include "game/objects/Bullet.h"
#include "game/objects/Character.h"
#include "game/objects/Weapon.h"

namespace {

using engine::Vector3;

struct Sky {
    static constexpr int kShots = 1000;
    static constexpr int kStepsPerVolley = 20;

    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world, engine::PhysicsConfig{}};
    game::Character* shooter = nullptr;
    std::vector<engine::Ref<game::Bullet>> shots;
    std::vector<Vector3> starts;

    Sky() {
        engine::RegisterPhysicsComponents();
        game::RegisterGameComponents();
        engine::Clock::Reset();
        engine::Random::Seed(7);
        loop.AddSystem(physics);
        Box("Ground", {0, -1, 0}, {4000, 2, 4000});
        for (int i = 0; i < 100; ++i) {
            Box("Building",
                {engine::Random::Range(-600.0f, 600.0f), 10.0f,
                 engine::Random::Range(-600.0f, 600.0f)},
                {20, 20, 20});
        }
        engine::SceneObject* s = world.CreateObject("Shooter");
        shooter = s->AddComponent<game::Character>();
        shooter->isPlayer = true;
        game::Character::active.Set(shooter);
        auto* weapon = s->AddComponent<game::WeaponHeli>();
        weapon->type = game::WeaponType::MachineGun;
        weapon->damageRate = 12.0f;
        weapon->effectiveRange = 250.0f;
        for (int i = 0; i < kShots; ++i) {
            engine::SceneObject* o = world.CreateObject("Shot");
            auto* b = o->AddComponent<game::Bullet>();
            b->destroy = false;
            b->owner = shooter;
            b->weapon = weapon;
            b->speed = 650.0f;
            const Vector3 start{engine::Random::Range(-700.0f, 700.0f),
                                engine::Random::Range(2.0f, 40.0f),
                                engine::Random::Range(-700.0f, 700.0f)};
            const float a = engine::Random::Range(0.0f, 6.2831853f);
            b->start = start;
            b->direction = Vector3(std::cos(a), -0.02f, std::sin(a)).normalized();
            b->target = start + b->direction * 1000.0f;
            shots.emplace_back(b);
            starts.push_back(start);
        }
        loop.Step(loop.fixedDeltaTime());  // their start step
    }
    ~Sky() {
        loop.RemoveSystem(physics);
        world.Clear();
        game::Character::active.Reset();
        engine::Clock::Reset();
    }

    void Box(const char* name, Vector3 at, Vector3 size) {
        engine::SceneObject* o = world.CreateObject(name);
        o->SetActive(false);
        o->SetLayer(game::CollisionLayer::ObjCamBullet);
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->size = size;
        o->SetActive(true);
    }

    // Back to the start, flying again.
    int Rearm() {
        int flying = 0;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            if (game::Bullet* b = shots[i].get()) {
                flying += b->isMoving ? 1 : 0;
                b->isMoving = true;
                b->transform().SetPosition(starts[i]);
            }
        }
        return flying;
    }
};

void BM_ThousandProjectilesFixedStep(benchmark::State& state) {
    Sky sky;
    int step = 0;
    int flying = 0;
    int volleys = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        sky.loop.Step(sky.loop.fixedDeltaTime());
        if (++step == Sky::kStepsPerVolley) {
            state.PauseTiming();
            flying += sky.Rearm();
            ++volleys;
            step = 0;
            state.ResumeTiming();
        }
    }
    state.counters["shots"] = Sky::kShots;
    state.counters["stillFlyingAtRearm"] =
        volleys > 0 ? static_cast<double>(flying) / volleys : static_cast<double>(Sky::kShots);
}
BENCHMARK(BM_ThousandProjectilesFixedStep)->Unit(benchmark::kMicrosecond);

}  // namespace
