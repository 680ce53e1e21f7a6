/*
 * Runs the game frame by frame. Application builds the assets, world, loop and media system, loads
 * the first scene, then calls FrameLoop::Step until the frame limit or Quit(). Step advances the
 * shared Clock first, and the world's handlers and the systems' hooks then read time from it.
 * Errors gathered by the asset database decide the exit code, before the first frame and again
 * after the last.
 */
#include "engine/app/App.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/app/Builtins.h"
#include "engine/app/MediaSystem.h"
#include "engine/time/Time.h"

namespace engine {

void Lifetime::Start() {
    if (World* w = world()) {
        // The delay is handed over once, so changing seconds after the start has no effect.
        w->Destroy(&object(), seconds);
    }
}

void Spinner::Update() {
    // Scaling by the frame time keeps the speed independent of frame rate: 90 degrees per second
    // over a 0.02 s frame turns 1.8 degrees.
    transform().Rotate(degreesPerSecond * Clock::deltaTime());
}

void RegisterEngineComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<Lifetime>("Lifetime");
    r.Add<Spinner>("Spinner");
    RegisterMediaComponents();
}

void FrameLoop::AddSystem(FrameSystem& system) {
    // A system added twice is kept once; otherwise its hooks would run twice a frame.
    if (std::find(_systems.begin(), _systems.end(), &system) == _systems.end()) {
        _systems.push_back(&system);
    }
}

void FrameLoop::RemoveSystem(FrameSystem& system) {
    std::erase(_systems, &system);
}

void FrameLoop::Step(float realDelta) {
    Clock::BeginFrame(realDelta);
    // Systems may add or remove systems from their hooks: walk a copy.
    const std::vector<FrameSystem*> systems = _systems;
    // Because of the copy, a system added during a frame starts with the next one, and a removed
    // one still gets the rest of this frame's hooks, so it must live until Step returns.
    for (FrameSystem* s : systems) {
        s->PollInput();
    }
    for (FrameSystem* s : systems) {
        s->DispatchNetwork();
    }
    _fixedAccumulator += Clock::deltaTime();
    int steps = 0;
    // Time left over carries to the next frame: at 1/60 s per frame, six frames give five steps.
    // The small tolerance stops float rounding from delaying a step that is due.
    while (_fixedAccumulator >= kFixedDeltaTime - 1e-6f) {
        _fixedAccumulator -= kFixedDeltaTime;
        // A delta of 0.5 s is worth 25 steps; five run, and the sixth pass discards the remaining
        // time.
        if (steps == maxFixedStepsPerFrame) {
            _fixedAccumulator = 0.0f;
            break;
        }
        ++steps;
        ++_fixedSteps;
        _world.RunFixedUpdate();
        for (FrameSystem* s : systems) {
            s->FixedStep(kFixedDeltaTime);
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

Application::Application(AppOptions options) : _options(std::move(options)) {
    RegisterEngineComponents();
    _assets = std::make_unique<AssetDatabase>(_options.assetsDir);
    _world = std::make_unique<World>();
    _world->SetAssets(_assets.get());
    RegisterMediaLoaders(*_assets);
    _loop = std::make_unique<FrameLoop>(*_world);
    _media = std::make_unique<MediaSystem>();
    _loop->AddSystem(*_media);
}

// The loop goes first because it refers to both the world and the media system, and the world goes
// before the assets it points to. Default member order would destroy the media system before the
// loop.
Application::~Application() {
    _loop.reset();
    _media.reset();
    _world.reset();
    _assets.reset();
}

int Application::Run() {
    Clock::Reset();
    if (_options.scene.empty()) {
        _world->LoadScene(0);
    } else {
        _world->LoadScene(_options.scene);
    }
    // Step does this only near its end, so it is called here to have the scene in place for the
    // first frame.
    _world->ProcessSceneLoads();
    if (!_assets->errors().empty()) {
        spdlog::error("could not start: {} asset error(s)", _assets->errors().size());
        return 1;
    }
    spdlog::info("running scene \"{}\"{}", _world->activeScene().name(),
                 _options.frames >= 0 ? fmt::format(" for {} frames", _options.frames) : "");
    // Headless runs step a fixed time so they repeat exactly; a window runs in real time.
    auto last = std::chrono::steady_clock::now();
    // A frame limit of 0 skips the loop, and a dump then shows the scene as loaded.
    for (int frame = 0; !_quit && (_options.frames < 0 || frame < _options.frames); ++frame) {
        float dt = _options.dt;
        if (!_options.headless) {
            const auto now = std::chrono::steady_clock::now();
            // No earlier frame exists to measure on the first pass, so the configured step stands
            // in.
            dt = frame == 0 ? _options.dt : std::chrono::duration<float>(now - last).count();
            last = now;
        }
        _loop->Step(dt);
    }
    if (_options.dumpScene) {
        std::string dump = DumpWorld(*_world);
        std::fwrite(dump.data(), 1, dump.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (!_assets->errors().empty()) {
        spdlog::error("{} asset error(s) during the run", _assets->errors().size());
        return 1;
    }
    spdlog::info("finished after {} frames", Clock::frameCount());
    return 0;
}

}  // namespace engine
