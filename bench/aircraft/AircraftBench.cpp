// The player's helicopter in a steady full-throttle turn over open ground, made from its
// template with the match camera rig following it. Two measures: the helicopter's own frame
// handler (keys, flight, controller move with its sweep, body turn, trails, nearby-item scan)
// and one whole fixed step of the frame loop around it (physics, camera, aim, rotors).
// Goal: the helicopter's update at most 20 µs per frame.
#include <benchmark/benchmark.h>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/aircraft/Aim.h"
#include "game/aircraft/Aircraft.h"
#include "game/core/Game.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"
#include "game/input/VirtualKey.h"
#include "game/net/Network.h"
#include "game/objects/BaseObject.h"

namespace {

using engine::Vector3;

// Builds a small world with one player-controlled helicopter and times it in flight. The
// constructor assembles the ground, input, camera rig, HUD and helicopter, then flies 300 steps so
// that both benchmarks start from a settled turn. Steer gives the input for one frame and Step
// adds a loop step to it; one benchmark times Steer with the helicopter's own Update, the other
// the whole Step.
struct Flight {
    // Declared first so that it is destroyed last, after the world it serves and the loop and
    // physics built on that world.
    engine::AssetDatabase db;
    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world};
    game::Aircraft* aircraft = nullptr;
    game::CameraController* rig = nullptr;

    Flight() {
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterPhysicsComponents();
        engine::RegisterMediaLoaders(db);
        engine::RegisterWidgetAssets(db);
        game::RegisterGameComponents();
        engine::Clock::Reset();
        game::Game::Initialize(false);
        db.Serve(world);
        loop.AddSystem(physics);
        world.CreateObject("Game")->AddComponent<game::Game>();
        engine::SceneObject* ground = world.CreateObject("Ground");
        ground->SetLayer(11);
        // The box is 2 high and centred at -1, so its top lies at y = 0 and the helicopter starts
        // 120 above it.
        ground->transform().SetPosition({0, -1, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {20000, 2, 20000};
        world.CreateObject("InputManager")->AddComponent<game::InputManager>();
        engine::SceneObject* rigObject = world.CreateObject("Rig");
        // Kept inactive while the camera child is added and the follow settings are filled in, so
        // the rig becomes active with all of them in place.
        rigObject->SetActive(false);
        engine::SceneObject* eye = world.CreateObject("Camera", &rigObject->transform());
        eye->AddComponent<engine::Camera>()->farClipPlane = 2000.0f;
        rig = rigObject->AddComponent<game::CameraController>();
        rig->detectCollisions = true;
        rig->smoothFollow = true;
        rig->followHeight = 1.2f;
        rig->followSpeed = 14;
        rig->lerpSpeed = 12;
        rig->rotationUpLimit = -65;
        rig->rotationDownLimit = 70;
        rigObject->SetActive(true);
        engine::SceneObject* hud = world.CreateObject("HUD");
        hud->AddComponent<engine::RectTransform>();
        hud->AddComponent<engine::Canvas>();
        world.CreateObject("Aim", &hud->transform())->AddComponent<game::Aim>();
        world.CreateObject("AimAssist", &hud->transform())->AddComponent<game::AimAssist>();
        game::Game::initialized() = true;
        game::Game::isUIReady() = true;
        // The helicopter is created with the local player's own id.
        const std::string& me = game::Network::Of(world).localPlayer().userId;
        engine::SceneObject* o = world.Instantiate(
            *db.LoadTemplate("Characters/heli_wasp"), {0, 120, 0}, engine::Quaternion::identity(),
            nullptr, game::Character::CreateData(true, me, "Me", 0, 0, 0));
        loop.Step(loop.fixedDeltaTime());
        aircraft = o->GetComponent<game::Aircraft>();
        aircraft->OnStartGame();
        for (int i = 0; i < 300; ++i) {
            Step();
        }
    }
    ~Flight() {
        // The physics system leaves the loop before the world is emptied; the flags, the active
        // character and the clock are then reset so that the next Flight starts afresh.
        loop.RemoveSystem(physics);
        world.Clear();
        game::Game::initialized() = false;
        game::Game::isUIReady() = false;
        game::Character::active.Reset();
        engine::Clock::Reset();
    }
    // Full throttle, the view turning a little each frame (a wide circle).
    void Steer() {
        game::InputManager::GetKey(game::Key::Speed)->SetAxis(1.0f);
        // World space keeps the turn about the vertical axis whatever the rig's pitch.
        rig->transform().Rotate({0, 0.5f, 0}, engine::Space::World);
    }
    void Step() {
        // Input comes first, so the loop step that follows already sees this frame's throttle and
        // view.
        Steer();
        loop.Step(loop.fixedDeltaTime());
    }
};

void BM_PlayerHelicopterUpdate(benchmark::State& state) {
    Flight f;
    for (auto _ : state) {
        // Steer is timed too, but the loop is not stepped.
        f.Steer();
        f.aircraft->Update();
    }
    // Checked after the timed loop, so a crash or slowdown during the measurement also turns the
    // result into an error. With a top speed of 50, anything below 45 fails.
    if (!f.aircraft->isAlive() || f.aircraft->sch.speed() < 0.9f * f.aircraft->speed) {
        state.SkipWithError("the helicopter is not flying at full speed");
    }
}
BENCHMARK(BM_PlayerHelicopterUpdate)->Unit(benchmark::kMicrosecond);

void BM_FixedStepWithThePlayerHelicopter(benchmark::State& state) {
    // Built outside the timed loop, so loading the template and the 300 warm-up steps are not
    // counted.
    Flight f;
    for (auto _ : state) {
        f.Step();
    }
    if (!f.aircraft->isAlive() || f.aircraft->sch.speed() < 0.9f * f.aircraft->speed) {
        state.SkipWithError("the helicopter is not flying at full speed");
    }
}
BENCHMARK(BM_FixedStepWithThePlayerHelicopter)->Unit(benchmark::kMicrosecond);

}  // namespace
