// The application layer: the frame loop in its fixed order, the hook points other engine
// parts plug into (frame systems), and the headless runner behind `rotorstorm`.
//
// One frame (FrameLoop::Step):
//   1. Clock::BeginFrame(dt)                      game clock read once for the frame
//   2. systems: PollInput(), DispatchNetwork()
//   3. fixed 50 Hz steps while due: World::RunFixedUpdate(), systems FixedStep(dt), then
//      systems DeliverContacts() (contacts collected during the step, delivered after it)
//   4. World::RunStarts()                         first-activation handlers
//   5. World::RunUpdate()                         per-frame handlers
//   6. World::RunTasks()                          timed tasks and delayed calls
//   7. World::RunLateUpdate()                     after-frame handlers
//   8. systems Render(), MixAudio(); World::ProcessDestroys(); World::ProcessSceneLoads();
//      systems EndFrame()
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Builtins.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"

namespace engine {

// A part of the engine that takes part in the frame (input, network, physics, rendering,
// audio). Every hook is optional; systems run in the order they were added.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void PollInput() {}
    virtual void DispatchNetwork() {}
    // Simulates one fixed step of `dt` seconds (after the components' FixedUpdate).
    virtual void FixedStep(float dt) { (void)dt; }
    // Hands the contacts of the step just taken to the components.
    virtual void DeliverContacts() {}
    virtual void Render() {}
    virtual void MixAudio() {}
    // After destruction and scene loads: the world is settled for the next frame.
    virtual void EndFrame() {}
};

class FrameLoop {
public:
    static constexpr float kFixedDeltaTime = 0.02f;  // 50 Hz

    explicit FrameLoop(World& world) : _world(world) {}

    World& world() const { return _world; }
    // Systems are not owned; remove one before it dies.
    void AddSystem(FrameSystem& system);
    void RemoveSystem(FrameSystem& system);

    // Runs one frame that lasted `realDelta` unscaled seconds.
    void Step(float realDelta);
    // At most this many fixed steps per frame; a longer frame drops the rest (no spiral).
    int maxFixedStepsPerFrame = 5;
    // Fixed steps taken so far (tests).
    std::int64_t fixedStepCount() const { return _fixedSteps; }

private:
    World& _world;
    std::vector<FrameSystem*> _systems;
    float _fixedAccumulator = 0.0f;
    std::int64_t _fixedSteps = 0;
};

struct AppOptions {
    bool headless = true;
    std::string scene;        // name; empty: build index 0
    int frames = -1;          // < 0: until Application::Quit()
    float dt = 1.0f / 60.0f;  // fixed frame step of headless runs
    bool dumpScene = false;   // the world as JSON on stdout after the run
    std::string assetsDir;    // empty: the source tree's assets/
};

// Registers the engine's own built-in component types (idempotent).
void RegisterEngineComponents();

// Owns the asset database, the world and the frame loop of one run.
class Application {
public:
    explicit Application(AppOptions options);
    ~Application();

    AssetDatabase& assets() { return *_assets; }
    World& world() { return *_world; }
    FrameLoop& loop() { return *_loop; }
    // Rendering and audio; added to the loop first (a runtime may re-order it).
    FrameSystem& media() { return *_media; }
    const AppOptions& options() const { return _options; }

    // Loads the first scene, runs the frames, optionally dumps the world. Returns the exit
    // code: 0, or 1 when any asset error was reported.
    int Run();
    void Quit() { _quit = true; }

private:
    AppOptions _options;
    std::unique_ptr<AssetDatabase> _assets;
    std::unique_ptr<World> _world;
    std::unique_ptr<FrameLoop> _loop;
    std::unique_ptr<FrameSystem> _media;  // rendering and audio (engine/app/MediaSystem.h)
    bool _quit = false;
};

}  // namespace engine
