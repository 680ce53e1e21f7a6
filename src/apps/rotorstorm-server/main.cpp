// rotorstorm-server: hosts the lobby and the rooms. `rotorstorm-server status HOST:PORT`
// prints a running server's figures; --metrics-port serves them for Prometheus.
#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "service/client/Client.h"
#include "service/client/Regions.h"
#include "service/server/BoardStore.h"
#include "service/server/Config.h"
#include "service/server/Server.h"
#include "service/server/Status.h"

namespace {

// Written by the signal handler and read by the main loop. A volatile sig_atomic_t is a type a
// handler may portably write. Nothing sets it back to 0, so one signal is enough to end the loop.
volatile std::sig_atomic_t gStop = 0;
// A count rather than a flag: the main loop compares it with the last value it saw, so the
// handler's variable never needs resetting.
volatile std::sig_atomic_t gHangUps = 0;

// Logging, locking and shutting the server down are not allowed inside a signal handler, so it
// only leaves a mark and main does the work once its loop ends.
void OnSignal(int) {
    gStop = 1;
}

// A terminal closing (or a habit of `kill -HUP` for reloads) must not end the matches.
void OnHangUp(int) {
    // C++20 deprecates ++ on a volatile variable, hence the long form.
    gHangUps = gHangUps + 1;
}

// Returns 0 once the figures are printed, 1 when the server cannot be reached or gives no status,
// and 2 for a malformed address.
int Status(const std::string& address, const std::string& token) {
    auto a = service::ParseAddress(address);
    if (!a) {
        std::cerr << "expected HOST:PORT, got \"" << address << "\"\n";
        return 2;
    }
    service::ClientOptions co;
    // A logger made from a name alone has no sinks, so what the client logs goes nowhere and the
    // terminal shows only the figures or the errors printed here.
    co.logger = std::make_shared<spdlog::logger>("status");
    co.statusOnly = true;  // no Hello: a full server still answers
    co.statusToken = token;
    service::Client client(co);
    if (!client.Connect(a->host, a->port)) {
        std::cerr << "cannot reach " << address << "\n";
        return 1;
    }
    // The steady clock keeps the three seconds true even if the system time is changed meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        client.Service();
        // Looked at before the connection state, so a report that came in during the same Service
        // call as a disconnect is still printed.
        if (client.lastStatus()) {
            std::cout << service::FormatStatus(*client.lastStatus());
            client.Disconnect();
            return 0;
        }
        // A lost connection ends the wait early and shares the message of the timeout below.
        if (client.state() == service::ClientState::Disconnected) {
            break;
        }
        // Without the pause the loop would keep a core busy for up to three seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::cerr << "no status from " << address << "\n";
    return 1;
}

// The board file: as given, else beside the settings file, else in the working folder.
std::string BoardsPath(const std::string& given, const std::string& config) {
    if (!given.empty()) {
        return given;
    }
    // For /etc/game/server.json this gives /etc/game/boards.sqlite. A bare server.json has an
    // empty parent path, and joining that leaves boards.sqlite, which is again the working folder.
    std::filesystem::path dir =
        config.empty() ? std::filesystem::path(".") : std::filesystem::path(config).parent_path();
    return (dir / "boards.sqlite").string();
}

// Reads the board file directly, without asking a running server. Returns 2 for an unknown mode
// and 1 when the file is absent or cannot be opened.
int PrintBoard(const std::string& path, const std::string& modeName, std::size_t top) {
    service::BoardMode mode{};
    if (!service::ParseBoardMode(modeName, mode)) {
        std::cerr << "unknown board \"" << modeName << "\": expected heli-run, solo or team\n";
        return 2;
    }
    // A mistyped path is reported here, before the store is opened on it.
    if (!std::filesystem::exists(path)) {
        std::cerr << "no board file at " << path << "\n";
        return 1;
    }
    std::string error;
    auto store = service::OpenSqliteBoardStore(path, error);
    if (!store) {
        std::cerr << error << "\n";
        return 1;
    }
    auto entries = store->Top(mode, top);
    // The number of players comes from the store and not from the rows fetched, so it is not
    // bounded by top.
    std::cout << service::BoardModeName(mode) << " (" << store->Count(mode) << " players)\n";
    for (const service::BoardEntry& e : entries) {
        // The widths are minimums: a name longer than 24 characters is not cut but pushes its
        // score to the right.
        std::cout << fmt::format("{:>4}  {:<24}  {:>10}\n", e.rank, e.name, e.score);
    }
    return 0;
}

}  // namespace

// Subcommands leave early. Otherwise settings are merged from defaults, file and command line,
// then the board store, the server, the signal handlers and the metrics endpoint are set up in
// that order before the polling loop. Bad settings return 2, a failed start 1 and a stop by signal
// 0.
int main(int argc, char** argv) {
    CLI::App cli{"rotorstorm-server - the lobby and rooms of Rotorstorm's online matches"};
    service::ServerConfig defaults;
    service::ServerOptions cliOptions;
    std::string config;
    int metricsPort = 0;
    std::uint32_t shutdownWaitMs = defaults.shutdownWaitMs;
    std::string logLevel = "info";
    // The option pointers are kept because the merge below asks each one whether it was given.
    // Parsed values go to cliOptions first, so the settings file cannot overwrite them.
    auto* port = cli.add_option("--port", cliOptions.port, "UDP port (default 5055)");
    auto* bind = cli.add_option("--bind", cliOptions.bind, "Address to listen on (default all)");
    auto* maxRooms = cli.add_option("--max-rooms", cliOptions.maxRooms, "Most rooms at once")
                         ->check(CLI::PositiveNumber);
    auto* maxPlayers =
        cli.add_option("--max-players", cliOptions.maxPlayersPerRoom, "Most players in one room")
            ->check(CLI::Range(1, 255));
    auto* maxConnections =
        cli.add_option("--max-connections", cliOptions.maxConnections, "Most connections at once")
            ->check(CLI::Range(1, 4000));
    auto* peerTimeout =
        cli.add_option("--peer-timeout-ms", cliOptions.peerTimeoutMs,
                       "A client in a room silent this long is gone (default 10000)")
            ->check(CLI::Range(100, 600000));
    auto* lobbyTimeout = cli.add_option("--lobby-peer-timeout-ms", cliOptions.lobbyPeerTimeoutMs,
                                        "The same before it joins a room (default 5000)")
                             ->check(CLI::Range(100, 600000));
    auto* workers = cli.add_option("--workers", cliOptions.workers,
                                   "Threads serving clients on the one port (default 1)")
                        ->check(CLI::Range(1, 64));
    // Set before parsing, so it stays 4 unless the option is given.
    cliOptions.sendBundleMs = 4;
    auto* bundle = cli.add_option("--send-bundle-ms", cliOptions.sendBundleMs,
                                  "Send each client's messages of this many ms together "
                                  "(default 4; 0: each at once)")
                       ->check(CLI::Range(0, 50));
    auto* statusToken =
        cli.add_option("--status-token", cliOptions.statusToken,
                       "Status requests with this token also get the pid, CPU time and memory");
    auto* shutdownWait =
        cli.add_option("--shutdown-wait-ms", shutdownWaitMs,
                       "On SIGINT/SIGTERM, how long to wait for clients to acknowledge")
            ->check(CLI::Range(0, 600000));
    auto* redis = cli.add_option("--redis", cliOptions.redis,
                                 "HOST:PORT of the Redis holding the cluster's directory "
                                 "(default none: a server on its own)");
    auto* nodeId = cli.add_option("--node-id", cliOptions.nodeId,
                                  "This node's id in the cluster (letters, digits, - and _)");
    auto* publicAddress =
        cli.add_option("--public-address", cliOptions.publicAddress,
                       "HOST:PORT clients of other nodes are sent to (default the bind "
                       "address and port)");
    cli.add_option("--config", config, "JSON file of settings (the options above win)")
        ->check(CLI::ExistingFile);
    auto* metrics = cli.add_option("--metrics-port", metricsPort,
                                   "Serve Prometheus metrics over HTTP on this port")
                        ->check(CLI::Range(1, 65535));
    cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    std::string statusAddress;
    // Kept apart from cliOptions.statusToken: that one is what this server expects, this one is
    // what the status subcommand sends to another.
    std::string statusTokenToSend;
    auto* status = cli.add_subcommand("status", "Print a running server's figures and exit");
    status->add_option("address", statusAddress, "HOST:PORT of the server")->required();
    status->add_option("--token", statusTokenToSend, "The server's status token");
    std::string boardsFile;
    cli.add_option("--boards", boardsFile,
                   "SQLite file of the leaderboards (default boards.sqlite beside --config)");
    std::string boardMode;
    std::size_t boardTop = 10;
    auto* boards = cli.add_subcommand("boards", "Print a leaderboard and exit");
    boards->fallthrough();  // --boards and --config may come after the mode too
    boards->add_option("mode", boardMode, "heli-run, solo or team")->required();
    boards->add_option("--top", boardTop, "How many entries (default 10)")
        ->check(CLI::Range(1, 1000000));
    // Returns from main on a bad argument and also after --help, so from here on the given options
    // have passed their checks.
    CLI11_PARSE(cli, argc, argv);

    if (status->parsed()) {
        return Status(statusAddress, statusTokenToSend);
    }
    // The settings file only supplies its folder here; its contents are not read.
    if (boards->parsed()) {
        return PrintBoard(BoardsPath(boardsFile, config), boardMode, boardTop);
    }
    // from_str turns an unknown name into "off", so the IsMember check above is what keeps a typo
    // from silencing the log.
    spdlog::set_level(spdlog::level::from_str(logLevel));
    service::ServerConfig settings;
    // Must come before the file is loaded, so that the file can replace it. With 10 in the file
    // and --send-bundle-ms 0, the value goes from 4 to 10 to 0.
    settings.options.sendBundleMs = cliOptions.sendBundleMs;  // the program's default
    if (!config.empty()) {
        std::string error;
        if (!service::LoadServerConfig(config, settings, error)) {
            spdlog::error("{}", error);
            return 2;
        }
    }
    // A reference, so the merge below writes straight into settings.
    service::ServerOptions& options = settings.options;
    // The command line wins over the file.
    auto set = [](const CLI::Option* given, auto& field, const auto& value) {
        // Tests whether the option was given, not whether its value differs from the default: with
        // port 6000 in the file, an explicit --port 5055 still wins.
        if (given->count() > 0) {
            field = value;
        }
    };
    set(port, options.port, cliOptions.port);
    set(bind, options.bind, cliOptions.bind);
    set(maxRooms, options.maxRooms, cliOptions.maxRooms);
    set(maxPlayers, options.maxPlayersPerRoom, cliOptions.maxPlayersPerRoom);
    set(maxConnections, options.maxConnections, cliOptions.maxConnections);
    set(peerTimeout, options.peerTimeoutMs, cliOptions.peerTimeoutMs);
    set(lobbyTimeout, options.lobbyPeerTimeoutMs, cliOptions.lobbyPeerTimeoutMs);
    set(statusToken, options.statusToken, cliOptions.statusToken);
    set(workers, options.workers, cliOptions.workers);
    set(bundle, options.sendBundleMs, cliOptions.sendBundleMs);
    set(metrics, settings.metricsPort, metricsPort);
    set(shutdownWait, settings.shutdownWaitMs, shutdownWaitMs);
    set(redis, options.redis, cliOptions.redis);
    set(nodeId, options.nodeId, cliOptions.nodeId);
    set(publicAddress, options.publicAddress, cliOptions.publicAddress);
    // Checked after the merge, since either value may come from the file or the command line.
    if (!options.redis.empty() && options.nodeId.empty()) {
        spdlog::error("--redis needs --node-id: each node of a cluster names itself");
        return 2;
    }

    std::string error;
    std::string boardsPath = BoardsPath(boardsFile, config);
    // Opened before the server starts because it is handed over in the options. The path follows
    // the same rule as the boards subcommand, so the same --boards and --config lead both to one
    // file.
    options.boards = service::OpenSqliteBoardStore(boardsPath, error);
    if (!options.boards) {
        spdlog::error("{}", error);
        return 1;
    }
    spdlog::info("leaderboards in {}", boardsPath);
    auto server = service::Server::Start(options, error);
    if (!server) {
        spdlog::error("{}", error);
        return 1;
    }
    // Until here a signal has its default action and ends the process at once. From here on SIGINT
    // and SIGTERM only end the loop, so the orderly shutdown below runs.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnHangUp);

    // The HTTP thread only reads a copy of the figures, refreshed by the server's loop.
    std::mutex figuresLock;
    // Taken before the HTTP thread exists, so no lock is needed and a scrape ahead of the first
    // refresh already has figures.
    service::StatusReport figures = server->status();
    service::ClusterStatus cluster = server->clusterStatus();
    httplib::Server http;
    std::thread httpThread;
    if (settings.metricsPort > 0) {
        http.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
            // Held while both texts are formatted, so one scrape never mixes figures and cluster
            // of two different refreshes.
            std::lock_guard lock(figuresLock);
            res.set_content(
                service::FormatMetrics(figures) + service::FormatClusterMetrics(cluster),
                "text/plain; version=0.0.4");
        });
        // httplib's default also sets SO_REUSEPORT, with which a second server bound the same
        // port and scrapes alternated between the two.
        http.set_socket_options([](socket_t sock) {
            // Lets a restarted server bind the port while connections of the previous run are
            // still in TIME_WAIT.
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // Binding happens on the main thread so that a failure can end the program. The HTTP
        // thread has not been started yet, so this return has nothing to join.
        if (!http.bind_to_port(options.bind, settings.metricsPort)) {
            spdlog::error("cannot serve metrics on port {}: it is taken or not allowed",
                          settings.metricsPort);
            return 1;
        }
        spdlog::info("metrics on http://{}:{}/metrics", options.bind, settings.metricsPort);
        // listen_after_bind blocks until http.stop() is called, hence a thread of its own.
        httpThread = std::thread([&http] { http.listen_after_bind(); });
    }

    auto refreshed = std::chrono::steady_clock::now();
    int hangUps = 0;
    while (gStop == 0) {
        // The signal marks are looked at between polls, so a stop takes effect once the current
        // Poll returns.
        server->Poll(20);
        // Several hang-ups during one poll give a single warning.
        if (gHangUps != hangUps) {
            hangUps = gHangUps;
            spdlog::warn("SIGHUP ignored: settings are read at start; restart to change them");
        }
        auto now = std::chrono::steady_clock::now();
        if (settings.metricsPort > 0 && now - refreshed >= std::chrono::milliseconds(500)) {
            refreshed = now;
            // Both reports are gathered before the lock is taken, so a scrape waits only for the
            // two copies and not for the server.
            service::StatusReport s = server->status();
            service::ClusterStatus c = server->clusterStatus();
            std::lock_guard lock(figuresLock);
            figures = s;
            cluster = c;
        }
    }
    spdlog::info("signal received");
    // The HTTP thread still runs during this wait and answers with the figures of the last
    // refresh.
    server->Shutdown(settings.shutdownWaitMs);
    // Joinable only if metrics were started. The stop must come before the join, or the join would
    // never return; destroying the thread unjoined would terminate the process.
    if (httpThread.joinable()) {
        http.stop();
        httpThread.join();
    }
    spdlog::info("stopped");
    return 0;
}
