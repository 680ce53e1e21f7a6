#include "engine/app/Runtime.h"

#include <spdlog/spdlog.h>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/InputConfig.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/input/SdlInputDevice.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Graphics.h"
#include "engine/widgets/Widgets.h"

namespace engine {

namespace {

// The settings' engine side: the window's pace, the renderer's texture limit, the mixer.
class RuntimeSettings final : public EngineSettings {
public:
    explicit RuntimeSettings(Platform& platform) : _platform(platform) {}

    void SetTargetFrameRate(int framesPerSecond) override {
        if (Window* w = _platform.window()) {
            w->SetTargetFrameRate(framesPerSecond);
        }
    }
    void SetTextureLimit(int limit) override { Graphics::SetTextureLimit(limit); }
    void SetMasterVolume(float volume) override { Audio::SetVolume(volume); }
    void SetAudioPaused(bool paused) override { Audio::SetPaused(paused); }

private:
    Platform& _platform;
};

}  // namespace

Runtime::Runtime(RuntimeOptions options, std::unique_ptr<ScriptedDevice> script) {
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    RegisterWidgetComponents();

    _app = std::make_unique<Application>(options.app);
    RegisterWidgetAssets(_app->assets());
    RegisterPhysicsAssetLoaders(_app->assets());
    FrameLoop& loop = _app->loop();
    World& world = _app->world();

    options.platform.headless = options.app.headless;
    _platform = std::make_unique<Platform>(options.platform, [this] { _app->Quit(); });
    loop.AddSystem(*_platform, FrameOrder::Platform);
    world.Set<Window>(_platform->window());
    _engineSettings = std::make_unique<RuntimeSettings>(*_platform);
    world.Set<EngineSettings>(_engineSettings.get());

    // The project's named inputs come through the asset database like every other file; a
    // test may point at a file of its own.
    RegisterInputAssetLoaders(_app->assets());
    std::optional<InputConfig> config;
    if (options.inputConfigPath.empty()) {
        if (auto loaded = _app->assets().Load<InputConfig>("config/input")) {
            config = *loaded;
        }
    } else {
        LoadError error;
        config = LoadInputConfig(options.inputConfigPath, error);
        if (!config) {
            spdlog::error("{}", error.ToString());
        }
    }
    if (config) {
        _input = std::make_unique<Input>(std::move(*config));
    } else {
        _input = std::make_unique<Input>();
        _ok = false;
    }
    _script = std::move(script);
    InputDevice* device = nullptr;
    if (_platform->hasWindow()) {
        _windowDevice = std::make_unique<SdlInputDevice>(_platform->window());
        device = _windowDevice.get();
        if (_script) {
            // The script's pad lines play on SDL's virtual joystick, through the real path.
            _script->SetVirtualPad(_windowDevice.get());
            _combined = std::make_unique<CombinedDevice>(
                std::vector<InputDevice*>{_windowDevice.get(), _script.get()});
            device = _combined.get();
        }
    } else {
        // Headless runs without a script read an empty one: nothing is pressed.
        if (!_script) {
            _script = std::make_unique<ScriptedDevice>();
        }
        device = _script.get();
    }
    _input->SetDevice(device);
    world.Set<Input>(_input.get());
    _inputSystem = std::make_unique<InputSystem>(*_input);
    loop.AddSystem(*_inputSystem, FrameOrder::Input);

    _widgets = std::make_unique<WidgetSystem>(world);
    _widgets->SetInput(_input.get());
    loop.AddSystem(*_widgets, FrameOrder::Widgets);

    _physics = std::make_unique<PhysicsSystem>(world);
    loop.AddSystem(*_physics, FrameOrder::Physics);
    // One fixed step for the whole run: the one physics.json gives.
    loop.SetFixedDeltaTime(_physics->fixedTimeStep());
}

Runtime::~Runtime() {
    // The world's objects go first so that components let go of the systems while they
    // still exist; the systems then leave the world (their destructors unregister from it),
    // and the world, owned by the application, goes last.
    World& world = _app->world();
    world.Clear();
    FrameLoop& loop = _app->loop();
    loop.RemoveSystem(*_physics);
    loop.RemoveSystem(*_widgets);
    loop.RemoveSystem(*_inputSystem);
    loop.RemoveSystem(*_platform);
    _physics.reset();
    _widgets.reset();
    world.Set<Input>(nullptr);
    world.Set<EngineSettings>(nullptr);
    world.Set<Window>(nullptr);
    _app.reset();
    _engineSettings.reset();
    _inputSystem.reset();
    _combined.reset();
    _script.reset();
    _windowDevice.reset();
    _input.reset();
    _platform.reset();
}

int Runtime::Run() {
    const int code = _app->Run();
    return _ok ? code : 1;
}

}  // namespace engine
