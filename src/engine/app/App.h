// The composition root: the application that owns the asset database, the world and the
// frame loop of one run (the loop's order is in engine/frame/FrameLoop.h), and the headless
// runner behind `rotorstorm`. Nothing under engine includes this folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Builtins.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace engine {

struct AppOptions {
    bool headless = true;
    std::string scene;        // name; empty: build index 0
    int frames = -1;          // < 0: until Application::Quit()
    float dt = 1.0f / 60.0f;  // fixed frame step of headless runs
    bool fixedStep = false;   // a window steps dt too (a replay recorded frame by frame)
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
    // Rendering and audio (in the loop at FrameOrder::Media).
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
