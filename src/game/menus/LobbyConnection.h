// The connection to the room service while the player is in the menus, and on into the match
// it finds: the program makes one per world (the lobby scene comes and goes, the connection
// stays), polls it in the frame's network phase, and the lobby steers it.
//
// Once the client is in a room, a ServiceNetwork over it becomes the world's seam, so the map
// the room loads plays online; leaving the room drops the seam again (offline loads from the
// menus then get the offline one).
//
// When the region's server does not answer, a server is started in this process
// (service::ServerThread, loopback only) and the client connects to it, so Solo and Team play
// on one machine with no set-up. Host() makes such a server reachable from the network.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/frame/Frame.h"
#include "service/client/Client.h"
#include "service/client/Regions.h"

namespace engine {
class World;
}
namespace service {
class ServerThread;
}

namespace game {

class ServiceNetwork;

struct LobbyConnectionOptions {
    // Replaces the region's address (--server, ROTORSTORM_SERVER).
    std::optional<service::RegionAddress> server;
    service::Regions regions;
    // Start a server here when the one asked for does not answer.
    bool hostWhenUnanswered = true;
    // When not 0: host at once on this port (loopback) instead of looking for the region's.
    std::uint16_t hostPort = 0;
    // Hold the frames to the wall clock (a headless run steps faster than that).
    bool paceToWallClock = false;
};

class LobbyConnection : public engine::FrameSystem, private service::ClientListener {
public:
    // The lobby's resend settings: quick resends before the backoff, resends before the
    // connection is given up. The client's timeout is what ten resends take.
    static constexpr int kQuickResends = 3;
    static constexpr int kMaxResends = 10;
    static constexpr std::uint32_t kResendTimeoutMs = 500;

    LobbyConnection(engine::World& world, LobbyConnectionOptions options);
    ~LobbyConnection() override;
    LobbyConnection(const LobbyConnection&) = delete;
    LobbyConnection& operator=(const LobbyConnection&) = delete;

    // The world's connection; nullptr when the program plays offline only.
    static LobbyConnection* Of(const engine::World* world);

    service::Client& client() { return *_client; }
    const service::Client& client() const { return *_client; }
    // The region code or address the last connect went to ("eu", "host 127.0.0.1:5055").
    const std::string& target() const { return _target; }

    // Connects to the region's server (or the override). A code regions.json does not know
    // is reported by the client as an invalid region.
    void ConnectToRegion(const std::string& code);
    // A friend's host, "HOST:PORT"; false (nothing changes) when the text is no address.
    bool ConnectToAddress(const std::string& text);
    void Disconnect();

    // Starts a server in this process (loopback, or every interface for friends) and connects
    // to it. False with `error` when the port cannot be bound.
    bool Host(bool forFriends, std::string& error);
    bool isHosting() const { return _server != nullptr; }
    bool hostsForFriends() const { return _forFriends; }
    // What to give to friends: this machine's network address and the port ("" when none).
    std::string hostAddress() const;
    // Back in the menus: the room's seam goes at the next poll once the client is out of it.
    void ForgetRoom();
    // The last disconnect was taken over by starting a server here: the lobby says nothing.
    bool TakeHandledDisconnect();

    void DispatchNetwork() override;
    void EndFrame() override;

private:
    void OnConnectedToMaster() override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnDisconnected(service::DisconnectCause cause) override;
    void ConnectTo(const std::string& host, std::uint16_t port);

    engine::World& _world;
    LobbyConnectionOptions _options;
    std::unique_ptr<service::Client> _client;
    std::unique_ptr<ServiceNetwork> _net;
    std::unique_ptr<service::ServerThread> _server;
    std::string _target;
    bool _forFriends = false;
    bool _welcomed = false;  // the current connection got as far as the lobby
    bool _dropNet = false;
    bool _handled = false;
    bool _hostNext = false;
    double _gameStart = -1.0;
    std::chrono::steady_clock::time_point _paceStart;
};

}  // namespace game
