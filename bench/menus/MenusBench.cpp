// Start-up to the lobby: the boot scene reads the four save files and loads the lobby scene,
// whose menus build the hangar row and the aircraft's preview. Measured from the load request
// of the boot scene to the end of the first frame in the lobby, headless, with a profile saved.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/platform/Screen.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/data/DataPath.h"
#include "game/data/Profile.h"

namespace {

void StartUpToTheLobby(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "rotorstorm-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
    game::DataPath::SetDataDirectoryOverride(dir);
    spdlog::set_level(spdlog::level::warn);
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    game::RegisterGameComponents();
    engine::Screen::SetSize(1280, 720);
    game::User::Create("Bench", "none", 10000, 1)->Save();
    game::UserStats::Create()->Save();
    game::UserInventory::Create({"heli_wasp"})->Save();
    // The database caches templates, models and textures across runs, as one process does.
    engine::AssetDatabase db{std::filesystem::path(RS_ASSETS_DIR)};
    engine::RegisterWidgetAssets(db);
    engine::RegisterMediaLoaders(db);
    for (auto _ : state) {
        engine::Clock::Reset();
        // Start-up as the program makes it: the save files are read before the first scene.
        game::Profile profile;
        profile.Load();
        engine::World world;
        world.Set<game::Profile>(&profile);
        db.Serve(world);
        engine::FrameLoop loop(world);
        engine::WidgetSystem widgets(world);
        loop.AddSystem(widgets);
        world.LoadScene(0);
        int frames = 0;
        while (world.FindScene("lobby") == nullptr && frames < 10) {
            loop.Step(1.0f / 60.0f);
            ++frames;
        }
        loop.Step(1.0f / 60.0f);
        benchmark::DoNotOptimize(frames);
    }
    game::DataPath::SetDataDirectoryOverride({});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(StartUpToTheLobby)->Unit(benchmark::kMillisecond);

}  // namespace
