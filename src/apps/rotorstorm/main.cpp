// The game's entry point.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"Rotorstorm - helicopter combat"};
    bool headless = false;
    app.add_flag("--headless", headless, "Run without a window or sound device");
    CLI11_PARSE(app, argc, argv);
    spdlog::info("Rotorstorm {}", headless ? "(headless)" : "");
    return 0;
}
