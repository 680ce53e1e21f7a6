// The game's entry point: options in, the application's exit code out.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/app/App.h"
#include "engine/app/Runtime.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/data/DataPath.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"

namespace {

// The way into a match without the menus: the save files are read as start-up reads them, the
// choice is set as the lobby sets it and the match statics are reset, so the map scene named by
// --scene starts its match directly.
void SetUpMatch(game::GameMode mode, const std::string& aircraft, const std::string& difficulty) {
    game::User::Load();
    game::UserStats::Load();
    game::UserInventory::Load();
    game::Settings::Load();
    if (!game::UserStats::active) {
        game::UserStats::Create();
    }
    game::MatchSelection& choice = game::Game::selection;
    choice.mode = mode;
    choice.inRoom = false;
    choice.heliName = aircraft;
    choice.heliSkinId = 0;
    if (game::UserInventory* inventory = game::UserInventory::active.get()) {
        if (choice.heliName.empty()) {
            choice.heliName = inventory->activeObjId.value_or(std::string());
        }
        if (const game::AircraftData* owned = game::UserInventory::GetData(choice.heliName)) {
            choice.heliSkinId = owned->skinId;
        }
    }
    if (choice.heliName.empty()) {
        choice.heliName = "heli_wasp";
    }
    // This run's difficulty only: the settings file keeps the player's own choice.
    if (!difficulty.empty() && game::Settings::active) {
        game::Settings::active->difficulty = difficulty == "hard"     ? game::Difficulty::Hard
                                             : difficulty == "normal" ? game::Difficulty::Normal
                                                                      : game::Difficulty::Easy;
    }
    game::Game::Initialize(false);
    spdlog::info("match: {} with {} (skin {})", static_cast<int>(choice.mode), choice.heliName,
                 choice.heliSkinId);
}

}  // namespace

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
    std::string mode;
    cli.add_option("--mode", mode, "Start the match of the --scene map directly in this mode")
        ->check(CLI::IsMember({"training", "helirun", "solo", "team"}));
    std::string aircraft;
    cli.add_option("--aircraft", aircraft,
                   "Aircraft template for --mode (default: the hangar's selection)");
    std::string difficulty;
    cli.add_option("--difficulty", difficulty, "Bot difficulty for --mode")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    std::uint64_t seed = 0;
    cli.add_option("--seed", seed,
                   "Seed of the random draws, so that a run repeats (default: random)");
    CLI11_PARSE(cli, argc, argv);
    if (!mode.empty() && options.scene.empty()) {
        std::fprintf(stderr, "--mode needs --scene MAP\n");
        return 1;
    }
    if (mode.empty() && (!aircraft.empty() || !difficulty.empty())) {
        std::fprintf(stderr, "--aircraft and --difficulty need --mode\n");
        return 1;
    }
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
    if (cli.count("--seed") > 0) {
        engine::Random::Seed(seed);
    }
    game::RegisterGameComponents();
    if (!dataDir.empty()) {
        game::DataPath::SetDataDirectoryOverride(dataDir);
    }
    if (!mode.empty()) {
        const game::GameMode chosen = mode == "training"  ? game::GameMode::Training
                                      : mode == "helirun" ? game::GameMode::HeliRun
                                      : mode == "solo"    ? game::GameMode::Solo
                                                          : game::GameMode::Team;
        SetUpMatch(chosen, aircraft, difficulty);
    }
    engine::Runtime runtime({options, platform, {}}, std::move(script));
    return runtime.Run();
}
