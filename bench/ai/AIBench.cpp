// The decision step of one ground bot in a busy match: 46 damageable objects in the registry
// (16 helicopters and 30 ground units' worth) over a ground with 20 buildings that block the
// view. One iteration is one after-frame step of one anti-aircraft gun's behaviour.
//  - Tick: the once-a-second decision runs (registry scan with line-of-sight casts).
//  - Scan: a tick with nothing remembered (the whole registry scanned).
//  - Frame: an ordinary frame between ticks (tracking the remembered enemy, turning the gun).
// Goal: at most 10 µs per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/frame/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/AIGround.h"
#include "game/aircraft/Aircraft.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/objects/Character.h"
#include "game/objects/GroundUnits.h"
#include "game/world/MapArea.h"

namespace {

using engine::Vector3;

struct Match {
    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world, engine::PhysicsConfig{}};
    game::AIAntiAircraft* ai = nullptr;

    Match() {
        engine::RegisterPhysicsComponents();
        game::RegisterGameComponents();
        engine::Clock::Reset();
        engine::Random::Seed(7);
        game::Game::Initialize(false);
        loop.AddSystem(physics);
        world.CreateObject("Game")->AddComponent<game::Game>();
        Box("Ground", {0, -1, 0}, {4000, 2, 4000});
        for (int i = 0; i < 20; ++i) {
            Box("Building",
                {engine::Random::Range(-500.0f, 500.0f), 10.0f,
                 engine::Random::Range(-500.0f, 500.0f)},
                {20, 20, 20});
        }
        for (int i = 0; i < 46; ++i) {
            engine::SceneObject* o = world.CreateObject("Unit");
            o->transform().SetPosition({engine::Random::Range(-700.0f, 700.0f),
                                        i < 16 ? engine::Random::Range(40.0f, 150.0f) : 0.0f,
                                        engine::Random::Range(-700.0f, 700.0f)});
            auto* c = o->AddComponent<game::Character>();
            c->SetHeight(3.0f);
            c->SetAlive(true);
        }
        engine::SceneObject* g = world.CreateObject("Gun");
        auto* gun = g->AddComponent<game::AntiAircraft>();
        gun->SetAlive(true);
        gun->SetHeight(3.5f);
        ai = g->AddComponent<game::AIAntiAircraft>();
        loop.Step(loop.fixedDeltaTime());
        ai->Initialize(nullptr);
        ai->data.viewDistance = 650.0f;
        ai->data.fireDistance = 550.0f;
        ai->data.searchTime = 4.0f;
        loop.Step(loop.fixedDeltaTime());
    }
    ~Match() {
        loop.RemoveSystem(physics);
        world.Clear();
        game::Game::initialized() = false;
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
};

void BM_DecisionTick(benchmark::State& state) {
    Match m;
    engine::Clock::SetTime(engine::Clock::time() + 1.0f);
    m.ai->LateUpdate();
    if (m.ai->enemy.get() == nullptr) {
        state.SkipWithError("the gun found no enemy");
    }
    float t = engine::Clock::time();
    for (auto _ : state) {
        t += 1.0f;
        engine::Clock::SetTime(t);
        m.ai->LateUpdate();
    }
}
BENCHMARK(BM_DecisionTick);

// The worst tick: nothing remembered, so the whole registry is scanned.
void BM_DecisionScan(benchmark::State& state) {
    Match m;
    float t = engine::Clock::time();
    for (auto _ : state) {
        m.ai->enemy = nullptr;
        t += 1.0f;
        engine::Clock::SetTime(t);
        m.ai->LateUpdate();
    }
}
BENCHMARK(BM_DecisionScan);

void BM_DecisionFrame(benchmark::State& state) {
    Match m;
    engine::Clock::SetTime(engine::Clock::time() + 1.0f);
    m.ai->LateUpdate();  // a tick: it now remembers an enemy
    for (auto _ : state) {
        m.ai->LateUpdate();
    }
}
BENCHMARK(BM_DecisionFrame);

}  // namespace

// --- one bot helicopter ---------------------------------------------------------------------
// The same busy match seen by a bot helicopter: 16 of the 46 objects are helicopters. One
// iteration is one after-frame step of its behaviour.
//  - AircraftTick: the once-a-second decision, then the attack step (chase, fire check).
//  - AircraftFrame: an attacking frame between ticks (tracking, chase and fire ticks due).
//  - AircraftPatrol: an idle bot picking its next patrol point among 30 ground targets.
// Goal: at most 10 µs per step.

namespace {

struct AirMatch {
    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world, engine::PhysicsConfig{}};
    game::AIAircraft* ai = nullptr;

    AirMatch() {
        engine::RegisterPhysicsComponents();
        game::RegisterGameComponents();
        engine::Clock::Reset();
        engine::Random::Seed(7);
        game::Game::Initialize(false);
        loop.AddSystem(physics);
        world.CreateObject("Game")->AddComponent<game::Game>();
        engine::SceneObject* a = world.CreateObject("MapArea");
        a->SetActive(false);
        auto* area = a->AddComponent<game::MapArea>();
        area->size = 2500.0f;
        area->minHeigth = 140.0f;
        area->maxHeigth = 450.0f;
        a->SetActive(true);
        Box("Ground", {0, -1, 0}, {4000, 2, 4000});
        for (int i = 0; i < 20; ++i) {
            Box("Building",
                {engine::Random::Range(-500.0f, 500.0f), 10.0f,
                 engine::Random::Range(-500.0f, 500.0f)},
                {20, 20, 20});
        }
        for (int i = 0; i < 46; ++i) {
            engine::SceneObject* o = world.CreateObject("Unit");
            const bool heli = i < 16;
            o->transform().SetPosition({engine::Random::Range(-700.0f, 700.0f),
                                        heli ? engine::Random::Range(140.0f, 300.0f) : 0.0f,
                                        engine::Random::Range(-700.0f, 700.0f)});
            game::Character* c =
                heli ? o->AddComponent<game::Aircraft>() : o->AddComponent<game::Character>();
            c->isPlayer = heli;  // other pilots, not bots of their own
            c->SetHeight(3.0f);
            c->SetAlive(true);
        }
        engine::SceneObject* b = world.CreateObject("Bot");
        b->transform().SetPosition({0, 200, -600});
        auto* heli = b->AddComponent<game::Aircraft>();
        heli->SetAlive(true);
        heli->SetHeight(3.4f);
        heli->sch.maxSpeed = 56.0f;
        ai = b->AddComponent<game::AIAircraft>();
        loop.Step(loop.fixedDeltaTime());
        ai->Initialize(nullptr);
        ai->data.viewDistance = 550.0f;
        ai->data.fireDistance = 350.0f;
        ai->data.searchTime = 6.0f;
        loop.Step(loop.fixedDeltaTime());
    }
    ~AirMatch() {
        loop.RemoveSystem(physics);
        world.Clear();
        game::Game::initialized() = false;
        game::MapArea::active.Reset();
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
};

void BM_AircraftDecisionTick(benchmark::State& state) {
    AirMatch m;
    engine::Clock::SetTime(engine::Clock::time() + 1.0f);
    m.ai->LateUpdate();
    if (m.ai->enemy.get() == nullptr) {
        state.SkipWithError("the bot found no enemy");
    }
    float t = engine::Clock::time();
    for (auto _ : state) {
        t += 1.0f;
        engine::Clock::SetTime(t);
        m.ai->isEscaping = false;
        m.ai->LateUpdate();
    }
}
BENCHMARK(BM_AircraftDecisionTick);

void BM_AircraftDecisionFrame(benchmark::State& state) {
    AirMatch m;
    engine::Clock::SetTime(engine::Clock::time() + 1.0f);
    m.ai->LateUpdate();  // a tick: it now remembers an enemy
    float t = engine::Clock::time();
    for (auto _ : state) {
        t += 0.02f;
        engine::Clock::SetTime(t);
        m.ai->isEscaping = false;
        m.ai->LateUpdate();
    }
}
BENCHMARK(BM_AircraftDecisionFrame);

void BM_AircraftPatrol(benchmark::State& state) {
    AirMatch m;
    for (auto _ : state) {
        m.ai->SelectPatrolPoint();
    }
}
BENCHMARK(BM_AircraftPatrol);

}  // namespace
