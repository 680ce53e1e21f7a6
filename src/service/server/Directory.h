// A node's share of the cluster's directory in Redis: its registration (a key that lives only
// while the node heartbeats), its rooms, and what every live node has published. All the
// talking to Redis happens on a thread of its own, so a slow or lost Redis never holds up the
// rooms; the server hands its rooms in and reads the cluster's view out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/protocol/Messages.h"

namespace spdlog {
class logger;
}

namespace service {

struct DirectoryOptions {
    std::string redisHost = "127.0.0.1";
    std::uint16_t redisPort = 6379;
    std::string nodeId;
    std::string publicAddress;  // "host:port" the node's clients connect to
    // The registration and the rooms expire this long after the last heartbeat; one goes out
    // (with the rooms, when they changed) every interval.
    std::uint32_t ttlMs = 3000;
    std::uint32_t intervalMs = 1000;
    std::shared_ptr<spdlog::logger> logger;
};

struct DirectoryNode {
    std::string id;
    std::string address;
    std::uint32_t rooms = 0;
    std::uint32_t players = 0;
};

struct DirectoryRoom {
    RoomInfo info;
    std::string node;
};

// What the directory held at the last read. Not reachable: Redis is lost, and nodes and rooms
// are empty (a lobby then shows its own rooms only).
struct DirectoryView {
    bool reachable = false;
    std::uint64_t version = 0;  // changes whenever anything below does
    std::vector<DirectoryNode> nodes;
    std::vector<DirectoryRoom> rooms;  // of the other nodes
};

struct DirectoryFigures {
    bool reachable = false;
    std::uint32_t nodes = 0;
    std::uint64_t writes = 0;        // commands that changed the directory
    float writesPerSecond = 0;       // over the last ten seconds
    float roundTripMs = 0;           // of the last exchange with Redis
    float heartbeatAgeSeconds = -1;  // since the last heartbeat Redis took; -1: none yet
};

// A node id as the directory keys it: 1 to 32 of letters, digits, '-' and '_'.
bool IsValidNodeId(std::string_view id);

// The directory's encoding of one room; false when the bytes do not parse.
std::string EncodeDirectoryRoom(const RoomInfo& room);
bool DecodeDirectoryRoom(std::string_view bytes, RoomInfo& room);
// A node's registration: "address\nrooms\nplayers\ninstance"; false when it does not parse.
std::string EncodeDirectoryNode(const DirectoryNode& node, std::uint64_t instance);
bool DecodeDirectoryNode(std::string_view text, DirectoryNode& node);

class Directory {
public:
    // Registers the node. Refused (null, the reason in error) when another live node holds the
    // id. When Redis can't be reached the node starts anyway and registers once it can.
    static std::unique_ptr<Directory> Start(const DirectoryOptions& options, std::string& error);
    // Stops the thread; the registration is left to expire (as a crash would).
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // The node's rooms and players now; they go out with the next heartbeat if they changed.
    void Publish(std::vector<RoomInfo> rooms, std::uint32_t players);
    // Removes the node's keys at once (a graceful stop), then stops.
    void Withdraw();
    DirectoryView View() const;
    DirectoryFigures figures() const;
    // A number no other node of the cluster has (0 while Redis has not given one).
    std::uint32_t nodeNumber() const;
    const DirectoryOptions& options() const;

private:
    struct Impl;
    explicit Directory(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace service
