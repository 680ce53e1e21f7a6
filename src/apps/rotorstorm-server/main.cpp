// rotorstorm-server: hosts the lobby and the rooms. `rotorstorm-server status HOST:PORT`
// prints a running server's figures; --metrics-port serves them for Prometheus.
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "service/client/Client.h"
#include "service/client/Regions.h"
#include "service/server/Server.h"
#include "service/server/Status.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

// Values of the --config file; the command line wins over them.
bool LoadConfig(const std::string& path, service::ServerOptions& o, int& metricsPort,
                std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        error = path + ": expected a JSON object";
        return false;
    }
    for (auto item = doc.begin(); item != doc.end(); ++item) {
        const std::string& key = item.key();
        const nlohmann::json& v = item.value();
        auto need = [&](bool ok, const char* what) {
            if (!ok) {
                error = fmt::format("{}: /{}: expected {}", path, key, what);
            }
            return ok;
        };
        auto count = [&](std::size_t& field) {
            if (need(v.is_number_unsigned() && v.get<std::uint64_t>() > 0, "a positive number")) {
                field = v.get<std::size_t>();
                return true;
            }
            return false;
        };
        bool ok = true;
        if (key == "port") {
            ok = need(v.is_number_unsigned() && v.get<unsigned>() <= 65535, "a port number");
            if (ok) {
                o.port = v.get<std::uint16_t>();
            }
        } else if (key == "bind") {
            ok = need(v.is_string(), "an address");
            if (ok) {
                o.bind = v.get<std::string>();
            }
        } else if (key == "maxRooms") {
            ok = count(o.maxRooms);
        } else if (key == "maxPlayers") {
            ok = count(o.maxPlayersPerRoom);
        } else if (key == "maxConnections") {
            ok = count(o.maxConnections);
        } else if (key == "maxObjectsPerRoom") {
            ok = count(o.maxObjectsPerRoom);
        } else if (key == "maxMessagesPerSecond") {
            ok = need(v.is_number() && v.get<double>() > 0, "a positive number");
            if (ok) {
                o.maxMessagesPerSecond = v.get<double>();
            }
        } else if (key == "maxMessageBurst") {
            ok = need(v.is_number() && v.get<double>() >= 1, "a number of at least 1");
            if (ok) {
                o.maxMessageBurst = v.get<double>();
            }
        } else if (key == "metricsPort") {
            ok = need(v.is_number_unsigned() && v.get<unsigned>() <= 65535, "a port number");
            if (ok) {
                metricsPort = v.get<int>();
            }
        } else {
            error = fmt::format("{}: /{}: unknown setting", path, key);
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

int Status(const std::string& address) {
    auto a = service::ParseAddress(address);
    if (!a) {
        std::cerr << "expected HOST:PORT, got \"" << address << "\"\n";
        return 2;
    }
    service::ClientOptions co;
    co.logger = std::make_shared<spdlog::logger>("status");
    service::Client client(co);
    if (!client.Connect(a->host, a->port)) {
        std::cerr << "cannot reach " << address << "\n";
        return 1;
    }
    bool asked = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        client.Service();
        if (client.isConnected() && !asked) {
            asked = client.RequestStatus();
        }
        if (client.lastStatus()) {
            std::cout << service::FormatStatus(*client.lastStatus());
            client.Disconnect();
            return 0;
        }
        if (client.state() == service::ClientState::Disconnected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::cerr << "no status from " << address << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"rotorstorm-server - the lobby and rooms of Rotorstorm's online matches"};
    service::ServerOptions options;
    std::string config;
    int metricsPort = 0;
    std::string logLevel = "info";
    auto* port = cli.add_option("--port", options.port, "UDP port (default 5055)");
    auto* bind = cli.add_option("--bind", options.bind, "Address to listen on (default all)");
    auto* maxRooms = cli.add_option("--max-rooms", options.maxRooms, "Most rooms at once")
                         ->check(CLI::PositiveNumber);
    auto* maxPlayers =
        cli.add_option("--max-players", options.maxPlayersPerRoom, "Most players in one room")
            ->check(CLI::Range(1, 255));
    cli.add_option("--config", config, "JSON file of settings (the options above win)")
        ->check(CLI::ExistingFile);
    auto* metrics = cli.add_option("--metrics-port", metricsPort,
                                   "Serve Prometheus metrics over HTTP on this port")
                        ->check(CLI::Range(1, 65535));
    cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    std::string statusAddress;
    auto* status = cli.add_subcommand("status", "Print a running server's figures and exit");
    status->add_option("address", statusAddress, "HOST:PORT of the server")->required();
    CLI11_PARSE(cli, argc, argv);

    if (status->parsed()) {
        return Status(statusAddress);
    }
    spdlog::set_level(spdlog::level::from_str(logLevel));
    if (!config.empty()) {
        service::ServerOptions fromFile;
        int fileMetrics = 0;
        std::string error;
        if (!LoadConfig(config, fromFile, fileMetrics, error)) {
            spdlog::error("{}", error);
            return 2;
        }
        if (port->count() == 0) {
            options.port = fromFile.port;
        }
        if (bind->count() == 0) {
            options.bind = fromFile.bind;
        }
        if (maxRooms->count() == 0) {
            options.maxRooms = fromFile.maxRooms;
        }
        if (maxPlayers->count() == 0) {
            options.maxPlayersPerRoom = fromFile.maxPlayersPerRoom;
        }
        if (metrics->count() == 0) {
            metricsPort = fileMetrics;
        }
        options.maxConnections = fromFile.maxConnections;
        options.maxObjectsPerRoom = fromFile.maxObjectsPerRoom;
        options.maxMessagesPerSecond = fromFile.maxMessagesPerSecond;
        options.maxMessageBurst = fromFile.maxMessageBurst;
    }

    std::string error;
    auto server = service::Server::Start(options, error);
    if (!server) {
        spdlog::error("{}", error);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // The HTTP thread only reads a copy of the figures, refreshed by the server's loop.
    std::mutex figuresLock;
    service::StatusReport figures = server->status();
    httplib::Server http;
    std::thread httpThread;
    if (metricsPort > 0) {
        http.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(figuresLock);
            res.set_content(service::FormatMetrics(figures), "text/plain; version=0.0.4");
        });
        if (!http.bind_to_port(options.bind == "0.0.0.0" ? "0.0.0.0" : options.bind, metricsPort)) {
            spdlog::error("cannot serve metrics on port {}", metricsPort);
            return 1;
        }
        spdlog::info("metrics on http://{}:{}/metrics", options.bind, metricsPort);
        httpThread = std::thread([&http] { http.listen_after_bind(); });
    }

    auto refreshed = std::chrono::steady_clock::now();
    while (gStop == 0) {
        server->Poll(20);
        auto now = std::chrono::steady_clock::now();
        if (metricsPort > 0 && now - refreshed >= std::chrono::milliseconds(500)) {
            refreshed = now;
            service::StatusReport s = server->status();
            std::lock_guard lock(figuresLock);
            figures = s;
        }
    }
    spdlog::info("signal received");
    server->Shutdown();
    if (httpThread.joinable()) {
        http.stop();
        httpThread.join();
    }
    spdlog::info("stopped");
    return 0;
}
