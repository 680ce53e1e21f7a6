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
#include "engine/frame/EngineSettings.h"
#include "engine/input/ScriptedDevice.h"

namespace engine {

class CombinedDevice;
class Input;
class InputDevice;
class InputSystem;
class SdlInputDevice;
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
    // no named inputs but still works. A script (loaded by the caller, so that a bad one stops
    // the program before anything opens) plays beside the window's keyboard, mouse and touch,
    // or alone in a headless run.
    explicit Runtime(RuntimeOptions options, std::unique_ptr<ScriptedDevice> script = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Application& app() { return *_app; }
    Input& input() { return *_input; }
    Platform& platform() { return *_platform; }
    // The UI widgets' system (layout, pointer routing and drawing), in the loop at
    // FrameOrder::Widgets.
    WidgetSystem& widgets() { return *_widgets; }
    // The frame-rate target, texture limit and master volume, for the player's settings
    // (the game's settings apply to it); also the world's world.Get<EngineSettings>().
    EngineSettings& engineSettings() { return *_engineSettings; }
    bool ok() const { return _ok; }

    // Loads the first scene and runs; the exit code of Application::Run, or 1 when the input
    // configuration was broken.
    int Run();

private:
    bool _ok = true;
    std::unique_ptr<Application> _app;
    std::unique_ptr<Platform> _platform;
    std::unique_ptr<Input> _input;
    // The devices the input reads: the window's, a script, or both through _combined.
    std::unique_ptr<SdlInputDevice> _windowDevice;
    std::unique_ptr<ScriptedDevice> _script;
    std::unique_ptr<CombinedDevice> _combined;
    std::unique_ptr<InputSystem> _inputSystem;
    std::unique_ptr<WidgetSystem> _widgets;
    std::unique_ptr<PhysicsSystem> _physics;
    std::unique_ptr<EngineSettings> _engineSettings;
};

}  // namespace engine
