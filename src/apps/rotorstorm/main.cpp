// The game's entry point: options in, the application's exit code out.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Runtime.h"
#include "engine/assets/Assets.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/OnlineMatch.h"
#include "game/ai/BotMatch.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/data/DataPath.h"
#include "game/data/Profile.h"
#include "game/data/User.h"
#include "game/flight/CameraController.h"
#include "game/input/Controls.h"
#include "game/input/InputManager.h"
#include "game/menus/LobbyConnection.h"
#include "game/services/ServiceBoard.h"
#include "game/world/NetworkGame.h"
#include "service/client/Regions.h"

namespace {

// The fixed step's bounds: below 0.1 ms a frame's time would not move the clock (a run would
// never end), above a second the physics steps of one frame stall it.
constexpr double kMinDt = 1e-4;
constexpr double kMaxDt = 1.0;

// A number from min to max; unlike CLI::Range it refuses "nan", which compares false both ways.
CLI::Validator FiniteRange(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(text, value) || !(value >= min && value <= max)) {
                return fmt::format("expected a number from {} to {}, not {}", min, max, text);
            }
            return {};
        },
        fmt::format("NUMBER in [{} - {}]", min, max));
}

// A whole number from 0 up, for unsigned options.
CLI::Validator WholeNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            if (text.empty() || text.front() == '-' || text.front() == '+' ||
                !CLI::detail::lexical_cast(text, value)) {
                return fmt::format("expected a whole number from 0 to {}, not {}",
                                   std::numeric_limits<std::uint64_t>::max(), text);
            }
            return {};
        },
        "UINT");
}

// A --mode scene must be a map: one with a match controller. Empty when it is.
std::string MapRefusal(const std::string& assetsDir, const std::string& scene) {
    engine::AssetDatabase db(assetsDir);
    std::vector<std::unique_ptr<engine::SceneObject>> roots;
    if (!db.BuildScene(scene, db.templateObjects(), roots)) {
        return fmt::format("scene \"{}\" could not be read", scene);
    }
    const bool isMap = std::any_of(roots.begin(), roots.end(), [](const auto& root) {
        return root->template GetComponentInChildren<game::NetworkGame>(true) != nullptr;
    });
    for (auto& root : roots) {
        engine::SceneObject::DeleteDetached(root.release());
    }
    return isMap ? std::string()
                 : fmt::format("scene \"{}\" is not a map (it has no match to start)", scene);
}

// The way into a match without the menus: the choice is set as the lobby sets it from the
// loaded profile and the match statics are reset, so the map scene named by --scene starts its
// match directly.
void SetUpMatch(game::Profile& profile, game::GameMode mode, const std::string& aircraft,
                const std::string& difficulty, bool botsOnly) {
    if (!profile.stats) {
        profile.stats = game::UserStats::Create();
    }
    game::MatchSelection& choice = game::Game::selection();
    choice.mode = mode;
    choice.inRoom = false;
    choice.heliName = aircraft;
    choice.heliSkinId = 0;
    if (const game::UserInventory* inventory = profile.inventory.get()) {
        if (choice.heliName.empty()) {
            choice.heliName = inventory->activeObjId.value_or(std::string());
        }
        if (const game::AircraftData* owned = inventory->GetData(choice.heliName)) {
            choice.heliSkinId = owned->skinId;
        }
    }
    if (choice.heliName.empty()) {
        choice.heliName = "heli_wasp";
    }
    // A bots-only match leaves the seat empty: its pad takes a bot like any pad no human took.
    if (botsOnly) {
        choice.heliName.clear();
    }
    // This run's difficulty only: the settings file keeps the player's own choice.
    if (!difficulty.empty() && profile.settings) {
        profile.settings->difficulty = difficulty == "hard"     ? game::Difficulty::Hard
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
    cli.add_option("--frames", options.frames, "Number of frames to run (default: until quit)")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    CLI::Option* dtOption =
        cli.add_option("--dt", options.dt,
                       "Fixed frame step in seconds (headless runs always step one; a window "
                       "steps it when given, to record a replay frame by frame)")
            ->check(FiniteRange(kMinDt, kMaxDt));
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
    bool touch = false;
    cli.add_flag("--touch", touch,
                 "Behave as a touch device: on-screen controls, no desktop shortcuts");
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
    game::BotMatchOptions botMatch;
    cli.add_option("--report", botMatch.reportPath,
                   "Play a whole --mode match of bots only, headless, and write its record "
                   "(JSON) to this file");
    // At least the seat's bot: with none the player's seat would stay empty.
    cli.add_option("--bots", botMatch.bots, "Bot helicopters at most, for --report")
        ->check(CLI::Range(1, 64));
    // An unsigned option would take "-1" as 2^64 - 1.
    cli.add_option("--seed", botMatch.seed,
                   "Seed of the random draws (a headless run with a seed repeats exactly)")
        ->check(WholeNumber());
    cli.add_option("--seat-difficulty", botMatch.seatDifficulty,
                   "The aim of the bot in the player's seat, for --report")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    std::string server;
    cli.add_option("--server", server,
                   "Play online on this server (HOST:PORT) instead of the region's; with --mode "
                   "the run joins the first open room of the mode or makes one (default: "
                   "$ROTORSTORM_SERVER)");
    std::string nickname;
    cli.add_option("--nickname", nickname, "Name in online rooms (default: the profile's)");
    float leaveAfter = -1.0f;
    cli.add_option("--leave-after", leaveAfter,
                   "With --server: leave the room this many seconds after the match started")
        ->check(FiniteRange(0.0, 36000.0));
    int countdownSeconds = 0;
    int matchSeconds = 0;
    cli.add_option("--countdown", countdownSeconds,
                   "With --server: the countdown of a room made here, in seconds (a quick match)")
        ->check(CLI::Range(1, 3600));
    cli.add_option("--match-seconds", matchSeconds,
                   "With --server: the match length of a room made here, in seconds")
        ->check(CLI::Range(1, 36000));
    bool offlineOnly = false;
    bool onlineLobby = false;
    cli.add_flag("--offline", offlineOnly,
                 "The lobby does not connect: Solo and Team play against bots here");
    cli.add_flag("--online", onlineLobby,
                 "A headless lobby connects to the region's server (a window always does)");
    int hostPort = 0;
    cli.add_option("--host-port", hostPort,
                   "The lobby hosts the rooms here, on this loopback port, without looking for "
                   "the region's server")
        ->check(CLI::Range(1, 65535));
    CLI11_PARSE(cli, argc, argv);
    if (hostPort != 0 && (offlineOnly || !server.empty())) {
        std::fprintf(stderr, "--host-port goes with neither --offline nor --server\n");
        return 1;
    }
    if (offlineOnly && onlineLobby) {
        std::fprintf(stderr, "--offline and --online exclude each other\n");
        return 1;
    }
    if (server.empty()) {
        if (const char* env = std::getenv("ROTORSTORM_SERVER"); env != nullptr && *env != 0) {
            server = env;
        }
    }
    std::optional<service::RegionAddress> serverAddress;
    if (!server.empty()) {
        serverAddress = service::ParseAddress(server);
        if (!serverAddress) {
            std::fprintf(stderr, "--server: expected HOST:PORT (port 1 to 65535), not \"%s\"\n",
                         server.c_str());
            return 1;
        }
    }
    const bool online = serverAddress.has_value() && !mode.empty();
    if (online) {
        if (mode != "solo" && mode != "team") {
            std::fprintf(stderr, "--server with --mode plays solo or team, not %s\n", mode.c_str());
            return 1;
        }
        if (cli.count("--bots") > 0 || cli.count("--seat-difficulty") > 0) {
            std::fprintf(stderr,
                         "--bots and --seat-difficulty are for bots-only matches, not "
                         "--server\n");
            return 1;
        }
        // The room's master picks the map; --scene names the one a room made here plays.
        if (options.scene.empty()) {
            options.scene = "map_valley";
        }
    } else if (leaveAfter >= 0.0f || !nickname.empty() || countdownSeconds > 0 ||
               matchSeconds > 0) {
        std::fprintf(stderr,
                     "--leave-after, --nickname, --countdown and --match-seconds need "
                     "--server and --mode\n");
        return 1;
    }
    if (!mode.empty() && options.scene.empty()) {
        std::fprintf(stderr, "--mode needs --scene MAP\n");
        return 1;
    }
    if (mode.empty() && (!aircraft.empty() || !difficulty.empty())) {
        std::fprintf(stderr, "--aircraft and --difficulty need --mode\n");
        return 1;
    }
    const bool botsOnly = !botMatch.reportPath.empty() && !online;
    if (botsOnly && (mode.empty() || mode == "helirun" || !options.headless)) {
        std::fprintf(stderr, "--report needs --headless and --mode solo, team or training\n");
        return 1;
    }
    if (!botsOnly && (cli.count("--bots") > 0 || cli.count("--seat-difficulty") > 0)) {
        std::fprintf(stderr, "--bots and --seat-difficulty need --report\n");
        return 1;
    }
    platform.headless = options.headless;
    options.fixedStep = dtOption->count() > 0;
    platform.window.vsync = !noVsync;
    platform.window.targetFrameRateLocked = cli.count("--fps") > 0;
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
    // The one load of the save files; the world holds the profile for everything in it.
    game::Profile profile;
    profile.Load();
    const std::string onlineMap = options.scene;
    if (online && !profile.user) {
        // A profile made on the command line, as the start-up screen makes one (its start
        // coins and level), so that the match's earnings have somewhere to go.
        profile.user = game::User::Create(nickname.empty() ? "Player" : nickname, "none", 10000, 1);
        profile.SaveUser();
    }
    if (online) {
        // Nothing of the map until the room says which: the master loads it and the room follows.
        options.scene = "online";
    } else if (serverAddress) {
        spdlog::info("server {}:{} replaces the region's address", serverAddress->host,
                     serverAddress->port);
    }
    engine::Runtime runtime({options, platform, {}}, std::move(script));
    runtime.app().world().Set<game::Profile>(&profile);
    // The player's own bindings over input.json's (a damaged file is logged, defaults kept).
    game::Controls::Load(runtime.input());
    if (!mode.empty()) {
        const std::string refusal = MapRefusal(options.assetsDir, onlineMap);
        if (!refusal.empty()) {
            spdlog::error("--mode {}: {}", mode, refusal);
            return 1;
        }
    }
    {
        // The seed and the match choice belong to the run's world.
        const engine::World::Scope scope(runtime.app().world());
        if (touch) {
            game::App::Initialize(true);
        }
        if (!botsOnly && cli.count("--seed") > 0) {
            engine::Random::Seed(botMatch.seed);
        }
        if (!mode.empty()) {
            const game::GameMode chosen = mode == "training"  ? game::GameMode::Training
                                          : mode == "helirun" ? game::GameMode::HeliRun
                                          : mode == "solo"    ? game::GameMode::Solo
                                                              : game::GameMode::Team;
            SetUpMatch(profile, chosen, aircraft, difficulty, botsOnly);
        }
    }
    std::unique_ptr<game::BotMatch> match;
    if (botsOnly) {
        botMatch.map = options.scene;
        botMatch.mode = mode;
        match = std::make_unique<game::BotMatch>(runtime.app().world(), botMatch,
                                                 [&runtime] { runtime.app().Quit(); });
        runtime.app().loop().AddSystem(*match, engine::FrameOrder::Game);
        // No one watches a bots-only match: nothing is laid out, drawn or mixed.
        runtime.app().loop().RemoveSystem(runtime.app().media());
        runtime.app().loop().RemoveSystem(runtime.widgets());
    }
    // The lobby's connection: a window goes online by default, a headless run when asked.
    std::unique_ptr<game::LobbyConnection> lobby;
    std::unique_ptr<game::ServiceBoardClient> lobbyBoard;
    if (!online && !botsOnly && mode.empty() && !offlineOnly &&
        (!options.headless || onlineLobby || serverAddress.has_value() || hostPort != 0)) {
        game::LobbyConnectionOptions lo;
        lo.hostPort = static_cast<std::uint16_t>(hostPort);
        lo.server = serverAddress;
        lo.paceToWallClock = options.headless;
        std::string error;
        const std::string regions =
            (runtime.app().assets().root() / "config" / "regions.json").string();
        if (auto r = service::Regions::Load(regions, error)) {
            lo.regions = std::move(*r);
        } else {
            // Every region then reads as invalid; the lobby says so and offers "eu" again.
            spdlog::error("{}", error);
        }
        lobby = std::make_unique<game::LobbyConnection>(runtime.app().world(), std::move(lo));
        runtime.app().loop().AddSystem(*lobby, engine::FrameOrder::Network);
        // The leaderboards ride on the lobby's connection: signed in once it is connected.
        lobbyBoard = game::ServiceBoardClient::Install(runtime.app().world(), lobby->client());
    }
    std::unique_ptr<game::OnlineMatch> onlineMatch;
    if (online) {
        game::OnlineMatchOptions o;
        o.host = serverAddress->host;
        o.port = serverAddress->port;
        o.mode = mode;
        o.map = onlineMap;
        o.nickname = nickname;
        o.reportPath = botMatch.reportPath;
        o.leaveAfterSeconds = leaveAfter;
        o.countdownSeconds = countdownSeconds;
        o.matchSeconds = matchSeconds;
        // A window with a frame budget stays on the result screen (its buttons, the board
        // panel) until the budget ends; otherwise the match's end ends the run.
        std::function<void()> quit = [&runtime] { runtime.app().Quit(); };
        if (!options.headless && options.frames > 0) {
            quit = nullptr;
        }
        onlineMatch = std::make_unique<game::OnlineMatch>(runtime.app().world(), std::move(o),
                                                          std::move(quit));
        runtime.app().loop().AddSystem(*onlineMatch, engine::FrameOrder::Network);
    }
    const int code = runtime.Run();
    if (lobby != nullptr) {
        runtime.app().loop().RemoveSystem(*lobby);
        // The world's objects may still ask for it while they go.
        runtime.app().world().Clear();
        lobbyBoard.reset();
        lobby.reset();
    }
    if (onlineMatch != nullptr) {
        runtime.app().loop().RemoveSystem(*onlineMatch);
        const bool ok = onlineMatch->ok();
        onlineMatch.reset();
        if (!ok) {
            return 1;
        }
    }
    if (match != nullptr) {
        runtime.app().loop().RemoveSystem(*match);
        if (!match->ok()) {
            return 1;
        }
    }
    return code;
}
