/*
 * Runs a world's frame over a list of systems kept sorted at insertion, so Step never sorts. Time
 * not yet used by fixed steps stays in an accumulator and carries into the next frame.
 */
#include "engine/frame/FrameLoop.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/time/Time.h"

namespace engine {

void FrameLoop::AddSystem(FrameSystem& system, int order) {
    // A second add of the same system keeps its first order; remove it first to change that.
    if (std::any_of(_systems.begin(), _systems.end(),
                    [&](const Entry& e) { return e.system == &system; })) {
        return;
    }
    // upper_bound lands after equal orders, which keeps the order of adding.
    auto at = std::upper_bound(_systems.begin(), _systems.end(), order,
                               [](int o, const Entry& e) { return o < e.order; });
    _systems.insert(at, Entry{&system, order});
}

void FrameLoop::RemoveSystem(FrameSystem& system) {
    std::erase_if(_systems, [&](const Entry& e) { return e.system == &system; });
}

void FrameLoop::SetFixedDeltaTime(float seconds) {
    if (seconds > 0.0f) {
        _fixedDeltaTime = seconds;
    }
}

void FrameLoop::Step(float realDelta) {
    // The whole frame runs in this loop's world: its clock, its systems' hooks, its contacts.
    const World::Scope scope(_world);
    Clock::BeginFrame(realDelta);
    // Systems may add or remove systems from their hooks: walk a copy.
    std::vector<FrameSystem*> systems;
    // A system removed by a hook still gets its remaining hooks this frame, so it must outlive
    // Step; one added waits for the next frame.
    systems.reserve(_systems.size());
    for (const Entry& e : _systems) {
        systems.push_back(e.system);
    }
    for (FrameSystem* s : systems) {
        s->PollInput();
    }
    for (FrameSystem* s : systems) {
        s->DispatchNetwork();
    }
    _fixedAccumulator += Clock::deltaTime();
    int steps = 0;
    const float step = _fixedDeltaTime;
    // The tolerance absorbs float rounding. With a step of 0.02, 0.05 accumulated runs two steps
    // and leaves 0.01.
    while (_fixedAccumulator >= step - 1e-6f) {
        _fixedAccumulator -= step;
        // The backlog is dropped only when one more step than allowed is due.
        if (steps == maxFixedStepsPerFrame) {
            _fixedAccumulator = 0.0f;
            break;
        }
        ++steps;
        ++_fixedSteps;
        _world.RunFixedUpdate();
        for (FrameSystem* s : systems) {
            s->FixedStep(step);
        }
        for (FrameSystem* s : systems) {
            s->DeliverContacts();
        }
    }
    _world.RunStarts();
    _world.RunUpdate();
    _world.RunTasks();
    _world.RunLateUpdate();
    for (FrameSystem* s : systems) {
        s->Render();
    }
    for (FrameSystem* s : systems) {
        s->MixAudio();
    }
    _world.ProcessDestroys();
    _world.ProcessSceneLoads();
    for (FrameSystem* s : systems) {
        s->EndFrame();
    }
}

}  // namespace engine
