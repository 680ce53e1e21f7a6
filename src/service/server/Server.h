// The room service's server as a library: the rotorstorm-server program runs it, the game can
// host one in its own process, and tests start one on a free loopback port. It is driven by
// Poll() on one thread; with more than one worker it also runs worker threads of its own.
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

class TransportHost;
class BoardStore;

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
    // Room property changes have a budget of their own: each is relayed to the whole room.
    double maxPropertyChangesPerSecond = 5;
    double maxPropertyChangeBurst = 20;
    std::uint16_t serializationRate = kDefaultSerializationRate;
    // No acknowledgement for this long ends a connection: in a room (where a dead master
    // holds up the match), and before it joins one.
    std::uint32_t peerTimeoutMs = 10000;
    std::uint32_t lobbyPeerTimeoutMs = 5000;
    // A connection that has not said Hello by then is dropped, and one source address may
    // have only so many such connections at once.
    std::uint32_t helloTimeoutMs = 2000;
    std::size_t maxPendingPerAddress = 32;
    std::uint32_t roomListIntervalMs = 500;  // at most one room-list update per interval
    // The room list: lobby-visible property bytes shown per room, and the list's bytes (rooms
    // with a free seat come first; the rest is left off).
    std::size_t maxLobbyBytesPerRoom = 512;
    std::size_t maxRoomListBytes = 64 * 1024;
    // A client that leaves more than this unacknowledged is a slow reader and is dropped.
    std::size_t maxQueuedBytesPerClient = 2 * 1024 * 1024;
    // What all rooms together may store: objects with their data and latest states, and room
    // properties. A creation past it is refused.
    std::size_t maxStoredBytes = 512 * 1024 * 1024;
    // Status requests get the process's own figures (pid, CPU, memory) only with this token;
    // empty: never.
    std::string statusToken;
    // Threads that serve clients, each with its own socket on the port (the kernel spreads
    // clients over them). The one that calls Poll() is the first; the rules run under one
    // lock, the network's work (most of the cost) in parallel.
    std::size_t workers = 1;
    // A client's messages of this many milliseconds go out together, in as few datagrams as
    // fit (0: each at once). Fewer datagrams are less of the kernel's work; the price is up
    // to this much latency.
    std::uint32_t sendBundleMs = 0;
    // A node of a cluster: the Redis holding the shared directory ("host:port"; empty: a
    // server on its own), this node's id there, and the address its clients reach it at
    // (port 0: the port it is bound to). The directory's entries expire ttl after the last
    // heartbeat; one goes out every interval.
    std::string redis;
    std::string nodeId;
    std::string publicAddress;
    std::uint32_t directoryTtlMs = 3000;
    std::uint32_t directoryIntervalMs = 1000;
    std::shared_ptr<spdlog::logger> logger;  // null: spdlog's default logger
    // The leaderboards; null: none (board messages are refused with that reason).
    std::shared_ptr<BoardStore> boards;
    // A HeliRun is played offline, so the server cannot see it: a score above this is not
    // believed, and one player may post one only so often.
    std::int32_t maxHeliRunScore = 100000;
    std::uint32_t heliRunPostIntervalMs = 60000;
    // A Solo or Team score may come this long after its match ended.
    std::uint32_t matchCreditMs = 10 * 60 * 1000;
};

// A node's figures of the cluster (all zero for a server on its own).
struct ClusterStatus {
    bool enabled = false;
    bool redisReachable = false;
    std::uint32_t nodes = 0;      // live nodes in the directory, this one included
    std::uint64_t redirects = 0;  // joins and creations sent on to another node
    std::uint64_t directoryWrites = 0;
    float directoryWritesPerSecond = 0;
    float redisRoundTripMs = 0;
    float heartbeatAgeSeconds = -1;  // -1: no heartbeat taken yet
};

class Server {
public:
    // Binds and starts listening; null with the reason in error when it can't.
    static std::unique_ptr<Server> Start(const ServerOptions& options, std::string& error);
    // On a transport host made by the caller (a fuzzer's scripted one); bind and port unused.
    static std::unique_ptr<Server> Start(const ServerOptions& options,
                                         std::unique_ptr<TransportHost> host);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;
    // Handles the network events that arrive within timeoutMs (all that are waiting, then
    // returns), and the periodic work: room-list updates, rates, forgiving old violations.
    void Poll(std::uint32_t timeoutMs);
    // Tells every client ServerShutdown and waits (up to timeoutMs) for them to acknowledge;
    // returns how many did.
    std::size_t Shutdown(std::uint32_t timeoutMs = 1000);
    // The figures of the status report and the metrics page.
    StatusReport status() const;
    ClusterStatus clusterStatus() const;

private:
    struct Impl;
    explicit Server(std::unique_ptr<Impl> impl);
    static std::unique_ptr<Server> StartHost(const ServerOptions& options, std::string& error);
    std::unique_ptr<Impl> _impl;
};

// The user id form the server gives out: "u-" and hex digits; no bot id ("heli12") has it.
bool IsServerUserId(std::string_view id);
// Strips control characters and malformed UTF-8, trims spaces and keeps at most
// kMaxNicknameLength code points.
std::string SanitizeNickname(std::string_view raw);
// A client's text as it may go into a log line: control characters (C0, DEL, C1) and
// malformed UTF-8 bytes are written as \xNN, so no one can start a fake line or a terminal
// escape.
std::string Printable(std::string_view raw, std::size_t maxBytes = 128);

}  // namespace service
