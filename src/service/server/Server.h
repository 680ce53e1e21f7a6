// The room service's server as a library: the rotorstorm-server program runs it, the game can
// host one in its own process, and tests start one on a free loopback port. It is driven by
// Poll() on one thread; nothing in it is shared with other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "service/protocol/Limits.h"
#include "service/protocol/Messages.h"

namespace spdlog {
class logger;
}

namespace service {

struct ServerOptions {
    std::string bind = "0.0.0.0";
    std::uint16_t port = kDefaultPort;  // 0: any free port (read it back with Server::port())
    std::size_t maxRooms = 1000;
    std::size_t maxPlayersPerRoom = 16;
    std::size_t maxConnections = 4000;  // at most 4000 (ENet's peer ids)
    std::size_t maxObjectsPerRoom = 1024;
    // Per connection: messages per second sustained, and how many may come at once (a master
    // creating a match's loot and bots in one frame).
    double maxMessagesPerSecond = 200;
    double maxMessageBurst = 500;
    // Refused messages a connection may collect (the count halves every 10 s) before it is
    // disconnected with DisconnectCause::Other.
    int maxViolations = 30;
    std::uint16_t serializationRate = kDefaultSerializationRate;
    std::uint32_t peerTimeoutMs = 10000;
    std::uint32_t roomListIntervalMs = 500;  // at most one room-list update per interval
    std::shared_ptr<spdlog::logger> logger;  // null: spdlog's default logger
};

class Server {
public:
    // Binds and starts listening; null with the reason in error when it can't.
    static std::unique_ptr<Server> Start(const ServerOptions& options, std::string& error);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;
    // Handles the network events that arrive within timeoutMs (all that are waiting, then
    // returns), and the periodic work: room-list updates, rates, forgiving old violations.
    void Poll(std::uint32_t timeoutMs);
    // Tells every client ServerShutdown and waits (up to timeoutMs) for them to acknowledge.
    void Shutdown(std::uint32_t timeoutMs = 1000);
    // The figures of the status report and the metrics page.
    StatusReport status() const;

private:
    struct Impl;
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

// The user id form the server gives out: "u-" and hex digits; no bot id ("heli12") has it.
bool IsServerUserId(std::string_view id);
// Strips control characters and malformed UTF-8, trims spaces and keeps at most
// kMaxNicknameLength code points.
std::string SanitizeNickname(std::string_view raw);

}  // namespace service
