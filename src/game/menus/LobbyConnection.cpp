#include "game/menus/LobbyConnection.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/net/ServiceNetwork.h"
#include "service/server/ServerThread.h"

namespace game {

namespace {

service::ClientOptions LobbyClientOptions() {
    service::ClientOptions o;
    o.timeoutMs = LobbyConnection::kResendTimeoutMs * LobbyConnection::kMaxResends;
    return o;
}

// The first IPv4 address of this machine that is not loopback, as friends would dial it.
std::string NetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    std::string found;
    for (const ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
            found = text;
        }
    }
    freeifaddrs(list);
    return found;
}

// Whether nothing listens on a UDP port of this machine: the kernel refuses a datagram to a
// closed loopback port at once, so the game need not wait out a connect timeout to know that
// it has to host. A datagram ENet cannot read is dropped by a server that does listen.
bool NothingListensHere(const std::string& host, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (host == "localhost") {
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
               (ntohl(to.sin_addr.s_addr) >> 24) != 127) {
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    bool refused = false;
    const char probe = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, &probe, 1, 0) == 1) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char answer = 0;
            refused = recv(fd, &answer, 1, MSG_DONTWAIT) < 0 && errno == ECONNREFUSED;
        }
    }
    close(fd);
    return refused;
}

}  // namespace

LobbyConnection::LobbyConnection(engine::World& world, LobbyConnectionOptions options)
    : _world(world),
      _options(std::move(options)),
      _client(std::make_unique<service::Client>(LobbyClientOptions())) {
    // First among the listeners: the seam exists before the lobby hears of the room.
    _client->AddListener(this);
    world.Set<LobbyConnection>(this);
}

LobbyConnection::~LobbyConnection() {
    if (_world.Get<LobbyConnection>() == this) {
        _world.Set<LobbyConnection>(nullptr);
    }
    _net.reset();
    _client->RemoveListener(this);
    _client->Disconnect();
    _client->Service();
    _server.reset();
}

LobbyConnection* LobbyConnection::Of(const engine::World* world) {
    return world != nullptr ? world->Get<LobbyConnection>() : nullptr;
}

void LobbyConnection::ConnectTo(const std::string& host, std::uint16_t port) {
    _welcomed = false;
    if (!_client->Connect(host, port)) {
        spdlog::warn("lobby: could not start a connection to {}:{}", host, port);
    }
}

void LobbyConnection::ConnectToRegion(const std::string& code) {
    _hostNext = false;
    if (_server != nullptr) {
        // This process hosts: the room lives here, whatever the region says.
        _target = "host 127.0.0.1:" + std::to_string(_server->port());
        ConnectTo("127.0.0.1", _server->port());
        return;
    }
    if (_options.hostPort != 0 && !_options.server) {
        std::string error;
        if (Host(false, error)) {
            return;
        }
    }
    if (_options.server) {
        _target = _options.server->host + ":" + std::to_string(_options.server->port);
        ConnectTo(_options.server->host, _options.server->port);
        return;
    }
    _target = code;
    _welcomed = false;
    const service::RegionAddress* a = _options.regions.Find(code);
    if (a != nullptr && _options.hostWhenUnanswered && NothingListensHere(a->host, a->port)) {
        spdlog::info("lobby: no server listens at {}:{} for region {}; hosting here", a->host,
                     a->port, code);
        std::string error;
        if (Host(false, error)) {
            return;
        }
    }
    _client->ConnectToRegion(_options.regions, code);
}

bool LobbyConnection::ConnectToAddress(const std::string& text) {
    const std::optional<service::RegionAddress> a = service::ParseAddress(text);
    if (!a) {
        return false;
    }
    if (_client->isConnected() || _client->state() != service::ClientState::Disconnected) {
        _client->Disconnect();
    }
    _options.server = a;
    _target = a->host + ":" + std::to_string(a->port);
    ConnectTo(a->host, a->port);
    return true;
}

void LobbyConnection::Disconnect() {
    _client->Disconnect();
}

bool LobbyConnection::Host(bool forFriends, std::string& error) {
    if (_server != nullptr && _forFriends == forFriends) {
        return true;
    }
    if (_client->state() != service::ClientState::Disconnected) {
        _client->Disconnect();
    }
    _server.reset();
    service::ServerOptions o;
    o.bind = forFriends ? "0.0.0.0" : "127.0.0.1";
    // Friends dial the usual port; a loopback host takes any free one.
    o.port = _options.hostPort != 0 ? _options.hostPort : forFriends ? service::kDefaultPort : 0;
    _server = service::ServerThread::Start(o, error);
    if (_server == nullptr) {
        spdlog::error("lobby: no server could be started here: {}", error);
        return false;
    }
    _forFriends = forFriends;
    spdlog::info("lobby: hosting on {}:{}", o.bind, _server->port());
    _options.server.reset();
    _target = "host 127.0.0.1:" + std::to_string(_server->port());
    ConnectTo("127.0.0.1", _server->port());
    return true;
}

std::string LobbyConnection::hostAddress() const {
    if (_server == nullptr) {
        return {};
    }
    const std::string ip = _forFriends ? NetworkAddress() : std::string("127.0.0.1");
    return (ip.empty() ? std::string("127.0.0.1") : ip) + ":" + std::to_string(_server->port());
}

bool LobbyConnection::TakeHandledDisconnect() {
    return std::exchange(_handled, false);
}

void LobbyConnection::OnConnectedToMaster() {
    _welcomed = true;
}

void LobbyConnection::OnJoinedRoom() {
    _dropNet = false;
    if (_net == nullptr) {
        _net = std::make_unique<ServiceNetwork>(_world, *_client);
        _net->SetRegionCode(_target);
        // Made inside this event, so it did not hear it: a joiner follows the room's level.
        _net->OnJoinedRoom();
    }
}

void LobbyConnection::OnLeftRoom() {
    _dropNet = true;
}

void LobbyConnection::ForgetRoom() {
    _dropNet = true;
}

void LobbyConnection::OnDisconnected(service::DisconnectCause cause) {
    // The seam stays while a match's objects may still speak through it; the lobby lets it go.
    // Nobody answered at the region's address: play on a server of our own instead.
    if (cause == service::DisconnectCause::Timeout && !_welcomed && _server == nullptr &&
        !_options.server && _options.hostWhenUnanswered) {
        spdlog::info("lobby: the server of region {} does not answer; hosting here", _target);
        _handled = true;
        _hostNext = true;
    }
}

void LobbyConnection::DispatchNetwork() {
    if (_net != nullptr) {
        _net->Pump();
    } else {
        const engine::World::Scope scope(_world);
        _client->Service();
    }
    if (_dropNet && !_client->inRoom()) {
        _dropNet = false;
        _net.reset();
    }
    if (std::exchange(_hostNext, false)) {
        std::string error;
        Host(false, error);
    }
}

void LobbyConnection::EndFrame() {
    if (!_options.paceToWallClock) {
        return;
    }
    // The service lives on the wall clock: a headless client must not run ahead of it, or
    // its lobby would start before the connection could answer and its room's countdown
    // would pass in a blink.
    const engine::World::Scope scope(_world);
    const double game = engine::Clock::time();
    const auto now = std::chrono::steady_clock::now();
    if (_gameStart < 0.0) {
        _gameStart = game;
        _paceStart = now;
        return;
    }
    const double ahead =
        (game - _gameStart) - std::chrono::duration<double>(now - _paceStart).count();
    if (ahead > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.1)));
    }
}

}  // namespace game
