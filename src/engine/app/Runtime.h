// One run of the program with every engine system in its place: the platform (window, GL and
// audio devices, or their null stand-ins), input, UI widgets, physics, and rendering and audio.
//
// Systems run in this order within each hook: platform events are pumped before the input
// layer reads its device, the widgets route pointers after that, physics steps at the fixed
// rate, the widgets queue their quads before the renderer draws the frame, and the platform
// presents (and takes screenshots) last.
#pragma once

#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/Platform.h"

namespace engine {

class Input;
class InputDevice;
class InputSystem;
class PhysicsSystem;
class WidgetSystem;

struct RuntimeOptions {
    AppOptions app;
    PlatformOptions platform;
    // Named inputs; empty: assets/config/input.json.
    std::string inputConfigPath;
};

class Runtime {
public:
    // False in `ok()` (and logged) when the input configuration is broken; the run then has
    // no named inputs but still works.
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Application& app() { return *_app; }
    Input& input() { return *_input; }
    Platform& platform() { return *_platform; }
    bool ok() const { return _ok; }

    // Loads the first scene and runs; the exit code of Application::Run, or 1 when the input
    // configuration was broken.
    int Run();

private:
    bool _ok = true;
    std::unique_ptr<Application> _app;
    std::unique_ptr<Platform> _platform;
    std::unique_ptr<Input> _input;
    std::unique_ptr<InputDevice> _device;
    std::unique_ptr<InputSystem> _inputSystem;
    std::unique_ptr<WidgetSystem> _widgets;
    std::unique_ptr<PhysicsSystem> _physics;
};

}  // namespace engine
