/*
 * Sets up one run of the engine and drives it to an exit code. The constructor builds the asset
 * database, the world, the frame loop and the media system and connects them. Run then loads the
 * first scene, steps the loop until the frame limit or Quit, and checks for asset errors before
 * and after the frames. Lifetime and Spinner are small components that work through the world and
 * the clock.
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
        w->Destroy(&object(), seconds);
    }
}

void Spinner::Update() {
    // Scaling by the frame's time keeps the rate independent of frame length: 90 degrees per
    // second over 1/60 s turns 1.5 degrees.
    transform().Rotate(degreesPerSecond * Clock::deltaTime());
}

void RegisterEngineComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<Lifetime>("Lifetime");
    r.Add<Spinner>("Spinner");
    RegisterMediaComponents();
}

Application::Application(AppOptions options) : _options(std::move(options)) {
    RegisterEngineComponents();
    _assets = std::make_unique<AssetDatabase>(_options.assetsDir);
    _world = std::make_unique<World>();
    _assets->Serve(*_world);
    RegisterMediaLoaders(*_assets);
    _loop = std::make_unique<FrameLoop>(*_world);
    _media = std::make_unique<MediaSystem>(*_world);
    _loop->AddSystem(*_media, FrameOrder::Media);
}

Application::~Application() {
    // The loop goes first because it was given both the media system and the world; the world goes
    // before the database that serves it.
    _loop.reset();
    _media.reset();
    _world.reset();
    _assets.reset();
}

int Application::Run() {
    const World::Scope scope(*_world);
    Clock::Reset();
    if (_options.scene.empty()) {
        _world->LoadScene(0);
    } else {
        _world->LoadScene(_options.scene);
    }
    _world->ProcessSceneLoads();
    if (!_assets->errors().empty()) {
        spdlog::error("could not start: {} asset error(s)", _assets->errors().size());
        return 1;
    }
    spdlog::info("running scene \"{}\"{}", _world->activeScene().name(),
                 _options.frames >= 0 ? fmt::format(" for {} frames", _options.frames) : "");
    // Headless runs step a fixed time so they repeat exactly; a window runs in real time unless
    // it is told the step too.
    auto last = std::chrono::steady_clock::now();
    // A negative frame count runs until Quit, and 0 runs no frames at all.
    for (int frame = 0; !_quit && (_options.frames < 0 || frame < _options.frames); ++frame) {
        float dt = _options.dt;
        if (!_options.headless && !_options.fixedStep) {
            const auto now = std::chrono::steady_clock::now();
            // The first frame has no earlier frame to measure from, so it uses the configured
            // step.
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
