#include "engine/app/Runtime.h"

#include <spdlog/spdlog.h>

#include "engine/input/Input.h"
#include "engine/input/InputConfig.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/input/SdlInputDevice.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/widgets/Widgets.h"

namespace engine {

Runtime::Runtime(RuntimeOptions options) {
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

    InputConfigError error;
    const std::string path =
        options.inputConfigPath.empty() ? DefaultInputConfigPath() : options.inputConfigPath;
    if (auto config = LoadInputConfig(path, error)) {
        _input = std::make_unique<Input>(std::move(*config));
    } else {
        spdlog::error("{}", error.ToString());
        _input = std::make_unique<Input>();
        _ok = false;
    }
    if (_platform->hasWindow()) {
        _device = std::make_unique<SdlInputDevice>(_platform->window());
    } else {
        // Headless runs read an empty script: nothing is pressed unless a test scripts it.
        _device = std::make_unique<ScriptedDevice>();
    }
    _input->SetDevice(_device.get());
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
    // still exist; the systems then leave the world, which goes last.
    _app->world().Clear();
    FrameLoop& loop = _app->loop();
    loop.RemoveSystem(*_physics);
    loop.RemoveSystem(*_widgets);
    loop.RemoveSystem(*_inputSystem);
    loop.RemoveSystem(*_platform);
    _app.reset();
    _physics.reset();
    _widgets.reset();
    _inputSystem.reset();
    _device.reset();
    _input.reset();
    _platform.reset();
}

int Runtime::Run() {
    const int code = _app->Run();
    return _ok ? code : 1;
}

}  // namespace engine
