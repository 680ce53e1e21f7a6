// The frame contract: the fixed order of one frame, and the hook points the other engine
// parts (frame systems) plug into.
//
// One frame (FrameLoop::Step):
//   1. Clock::BeginFrame(dt)                      game clock read once for the frame
//   2. systems: PollInput(), DispatchNetwork()
//   3. fixed steps while due: World::RunFixedUpdate(), systems FixedStep(dt), then systems
//      DeliverContacts() (contacts collected during the step, delivered after it)
//   4. World::RunStarts()                         first-activation handlers
//   5. World::RunUpdate()                         per-frame handlers
//   6. World::RunTasks()                          timed tasks and delayed calls
//   7. World::RunLateUpdate()                     after-frame handlers
//   8. systems Render(), MixAudio(); World::ProcessDestroys(); World::ProcessSceneLoads();
//      systems EndFrame()
// Within each hook, systems run by their order number (FrameOrder), lowest first.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class World;

// A part of the engine that takes part in the frame (input, network, physics, rendering,
// audio). Every hook is optional.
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

// Where a system runs within every hook. The platform pumps events before input reads its
// device; widgets route pointers after input and queue their quads before the renderer
// draws; the platform presents (and takes screenshots) after everything has drawn.
namespace FrameOrder {
inline constexpr int Platform = 0;
inline constexpr int Input = 100;
inline constexpr int Network = 150;
inline constexpr int Widgets = 200;
inline constexpr int Physics = 300;
inline constexpr int Game = 400;
inline constexpr int Media = 500;
}  // namespace FrameOrder

class FrameLoop {
public:
    static constexpr float kDefaultFixedDeltaTime = 0.02f;  // 50 Hz

    explicit FrameLoop(World& world) : _world(world) {}

    World& world() const { return _world; }
    // Systems are not owned; remove one before it dies. Equal orders keep the order of adding.
    void AddSystem(FrameSystem& system, int order = FrameOrder::Game);
    void RemoveSystem(FrameSystem& system);

    // Runs one frame that lasted `realDelta` unscaled seconds.
    void Step(float realDelta);
    // The one fixed step of the run (physics.json's fixedTimeStep), in seconds: the world's
    // FixedUpdate and the systems' FixedStep both run at it. Values <= 0 are ignored.
    float fixedDeltaTime() const { return _fixedDeltaTime; }
    void SetFixedDeltaTime(float seconds);
    // At most this many fixed steps per frame; a longer frame drops the rest (no spiral).
    int maxFixedStepsPerFrame = 5;
    // Fixed steps taken so far (tests).
    std::int64_t fixedStepCount() const { return _fixedSteps; }

private:
    struct Entry {
        FrameSystem* system;
        int order;
    };
    World& _world;
    std::vector<Entry> _systems;
    float _fixedDeltaTime = kDefaultFixedDeltaTime;
    float _fixedAccumulator = 0.0f;
    std::int64_t _fixedSteps = 0;
};

}  // namespace engine
