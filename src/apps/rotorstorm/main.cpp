// The game's entry point: options in, the application's exit code out.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>

#include "engine/app/App.h"
#include "engine/app/Runtime.h"
#include "engine/input/ScriptedDevice.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/data/DataPath.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"

int main(int argc, char** argv) {
    CLI::App cli{"Rotorstorm - helicopter combat"};
    engine::AppOptions options;
    options.headless = false;  // the game opens a window unless told otherwise
    cli.add_flag("--headless", options.headless, "Run without a window or sound device");
    cli.add_option("--scene", options.scene, "Scene to start in (default: build index 0)");
    cli.add_option("--frames", options.frames, "Number of frames to run (default: until quit)");
    cli.add_option("--dt", options.dt, "Fixed frame step in seconds for headless runs")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--dump-scene", options.dumpScene, "Print the object tree as JSON after the run");
    cli.add_option("--assets", options.assetsDir, "Assets folder (default: the source tree's)");
    std::string dataDir;
    cli.add_option("--data-dir", dataDir,
                   "Folder of the save files (default: $ROTORSTORM_DATA_DIR, else "
                   "$XDG_DATA_HOME/rotorstorm)");
    engine::PlatformOptions platform;
    bool noVsync = false;
    cli.add_flag("--fullscreen", platform.window.fullscreen, "Fill the screen");
    cli.add_option("--width", platform.window.width, "Window width in pixels")
        ->check(CLI::PositiveNumber);
    cli.add_option("--height", platform.window.height, "Window height in pixels")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
    cli.add_option("--fps", platform.window.targetFrameRate,
                   "Frame-rate target without vsync (0: unlimited)");
    cli.add_option("--screenshot", platform.screenshotPath,
                   "Write the last frame (see --frames) to this PNG and exit");
    std::string inputScript;
    cli.add_option("--input-script", inputScript,
                   "Play this input script (see the README) beside the keyboard and mouse, or "
                   "alone with --headless");
    CLI11_PARSE(cli, argc, argv);
    platform.headless = options.headless;
    platform.window.vsync = !noVsync;
    if (!platform.screenshotPath.empty()) {
        if (options.frames < 0) {
            options.frames = 1;
        }
        platform.screenshotFrame = options.frames;
    }
    spdlog::set_level(spdlog::level::info);
    // A bad script stops the run before anything opens: a replay that went wrong on line 3
    // would only mislead.
    std::unique_ptr<engine::ScriptedDevice> script;
    if (!inputScript.empty()) {
        script = std::make_unique<engine::ScriptedDevice>();
        std::string error;
        if (!script->LoadFile(inputScript, error)) {
            spdlog::error("{}", error);
            return 1;
        }
    }
    spdlog::info("Rotorstorm{}", options.headless ? " (headless)" : "");
    game::RegisterGameComponents();
    if (!dataDir.empty()) {
        game::DataPath::SetDataDirectoryOverride(dataDir);
    }
    engine::Runtime runtime({options, platform, {}}, std::move(script));
    return runtime.Run();
}
