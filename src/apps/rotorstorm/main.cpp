// The game's entry point: options in, the application's exit code out.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>

#include "engine/app/App.h"
#include "game/core/Game.h"
#include "game/ui/UiComponents.h"

int main(int argc, char** argv) {
    CLI::App cli{"Rotorstorm - helicopter combat"};
    engine::AppOptions options;
    cli.add_flag("--headless", options.headless, "Run without a window or sound device");
    cli.add_option("--scene", options.scene, "Scene to start in (default: build index 0)");
    cli.add_option("--frames", options.frames, "Number of frames to run (default: until quit)");
    cli.add_option("--dt", options.dt, "Fixed frame step in seconds for headless runs")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--dump-scene", options.dumpScene, "Print the object tree as JSON after the run");
    cli.add_option("--assets", options.assetsDir, "Assets folder (default: the source tree's)");
    CLI11_PARSE(cli, argc, argv);
    spdlog::set_level(spdlog::level::info);
    spdlog::info("Rotorstorm{}", options.headless ? " (headless)" : "");
    game::RegisterCoreComponents();
    game::RegisterUiComponents();
    engine::Application app(options);
    return app.Run();
}
