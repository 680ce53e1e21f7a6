/*
 * Keeps one player's side of a session: the connection, the room with its players and objects, and
 * an estimate of the server's clock. Service drives it by polling the transport and decoding
 * messages into _inbox, from where Dispatch hands each to the On overload that updates the state
 * and calls the listeners. Requests check the state and send a message, whose answer comes back
 * through Service. Offline they act at once or queue the answer themselves, so the same On methods
 * run. Service must be called regularly, as nothing arrives without it.
 */
#include "service/client/Client.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "service/client/Regions.h"
#include "service/protocol/Wire.h"
#include "service/transport/Transport.h"

namespace service {
namespace {

constexpr std::int32_t kOfflineActor = 1;
constexpr const char* kOfflineUserId = "u-1";
// Ask for the next block while half of this one is left: a master may create a whole
// match's loot in one frame.
constexpr std::size_t kViewIdLowWater = kViewIdBlockSize / 2;
// SendStates counts only the entries against this limit; the 64 bytes held back leave room for the
// rest of the message.
constexpr std::size_t kStateBytesPerMessage = kMaxClientMessageBytes - 64;
// How long a disconnect waits for the server to take what was queued before it.
constexpr std::uint32_t kLeavingMs = 2000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Client::Client(ClientOptions options) : _options(std::move(options)), _createdNs(NowNs()) {
    _log = _options.logger ? _options.logger : spdlog::default_logger();
}

Client::~Client() {
    if (_host && _peer != 0) {
        _host->DisconnectNow(_peer, static_cast<std::uint32_t>(DisconnectCause::ClientRequested));
    }
}

// The pointer is kept but not owned, so a listener must be removed before it is destroyed. Adding
// it twice has no effect.
void Client::AddListener(ClientListener* listener) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
        _listeners.push_back(listener);
    }
}

void Client::RemoveListener(ClientListener* listener) {
    std::erase(_listeners, listener);
}

// A listener may add or remove listeners while it is called: walk a copy, skip removed ones.
template <class F>
void Client::Each(F&& f) {
    // A listener added during the walk is missing from the copy and hears from the next event on.
    std::vector<ClientListener*> now = _listeners;
    for (ClientListener* l : now) {
        if (std::find(_listeners.begin(), _listeners.end(), l) != _listeners.end()) {
            f(*l);
        }
    }
}

std::uint32_t Client::LocalMs() const {
    return static_cast<std::uint32_t>((NowNs() - _createdNs) / 1000000);
}

// The offset may be negative, hence the sum in signed 64 bits: 5000 ms local with an offset of
// -1200.7 gives 3800.
std::uint32_t Client::serverTime() const {
    if (_offline) {
        return LocalMs();
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(LocalMs()) +
                                      static_cast<std::int64_t>(_clockOffset));
}

bool Client::isConnected() const {
    return !_offline && _welcomed;
}

// Offline this is true even before the queued Welcome is dispatched, which is why CreateRoom and
// JoinRoom also check the state.
bool Client::isConnectedAndReady() const {
    return _offline || _welcomed;
}

bool Client::isMaster() const {
    if (_offline) {
        return true;
    }
    return inRoom() && _master == _actor;
}

// The pointer leads into _players and goes stale when that list changes, so the handlers copy the
// player before calling listeners.
const Player* Client::FindPlayer(std::int32_t actor) const {
    for (const Player& p : _players) {
        if (p.actor == actor) {
            return &p;
        }
    }
    return nullptr;
}

const NetworkObjectInfo* Client::object(std::int16_t viewId) const {
    auto it = _objects.find(viewId);
    return it == _objects.end() ? nullptr : &it->second;
}

// An owner of 0 means the room owns the object, and the master then controls it: owner 3 gives 3,
// owner 0 under master 2 gives 2. An unknown id gives 0.
std::int32_t Client::ControllerOf(std::int16_t viewId) const {
    const NetworkObjectInfo* o = object(viewId);
    if (o == nullptr) {
        return 0;
    }
    return o->owner != 0 ? o->owner : (_offline ? kOfflineActor : _master);
}

// The counters belong to the current host, so they read 0 after Disconnect and start again with a
// new connection or a redirect.
std::uint64_t Client::bytesReceived() const {
    return _host ? _host->stats().bytesReceived : 0;
}

std::uint64_t Client::bytesSent() const {
    return _host ? _host->stats().bytesSent : 0;
}

std::uint64_t Client::datagramsReceived() const {
    return _host ? _host->stats().packetsReceived : 0;
}

// --- connection ---

bool Client::Connect(const std::string& host, std::uint16_t port) {
    if (_state != ClientState::Disconnected) {
        return false;
    }
    _offline = false;
    std::string error;
    _host = TransportHost::Client(kMaxServerMessageBytes, error);
    if (!_host) {
        _log->error("cannot connect: {}", error);
        return false;
    }
    // True from Connect means only that the attempt has begun. Service later sees the Connect
    // event and sends Hello, and the Welcome that answers it makes the client connected.
    _peer = _host->Connect(host, port);
    if (_peer == 0) {
        _log->error("cannot connect to {}:{}", host, port);
        _host.reset();
        return false;
    }
    _host->SetTimeout(_peer, _options.timeoutMs);
    _state = ClientState::Connecting;
    return true;
}

bool Client::ConnectToRegion(const Regions& regions, const std::string& code) {
    const RegionAddress* a = regions.Find(code);
    if (a == nullptr) {
        _log->warn("no server for region \"{}\"", code);
        // Reported from Service(), like every other callback.
        _invalidRegion = true;
        return false;
    }
    return Connect(a->host, a->port);
}

void Client::Disconnect() {
    if (_offline) {
        SetOfflineMode(false);
        return;
    }
    if (_host && _peer != 0) {
        // Gracefully: the commands queued before it (a leaver's last shots) still arrive.
        _host->Disconnect(_peer, static_cast<std::uint32_t>(DisconnectCause::ClientRequested));
        _host->Flush();
        // Moved aside instead of destroyed, because ServiceLeaving must keep polling it for the
        // goodbye to go through. A host still leaving from before is replaced.
        _leaving = std::move(_host);
        _leavingUntilMs = LocalMs() + kLeavingMs;
        _peer = 0;
    }
    if (_state != ClientState::Disconnected) {
        Lost(DisconnectCause::ClientRequested);
    }
}

// Polls the old host until the disconnect is confirmed or the deadline passes; whatever else still
// arrives is discarded. Left at 10000 ms, it is dropped by the first Service call from 12000 on at
// the latest.
void Client::ServiceLeaving() {
    TransportEvent ev;
    while (_leaving && _leaving->Service(ev, 0)) {
        if (ev.type == TransportEvent::Type::Disconnect) {
            _leaving.reset();
        }
    }
    if (_leaving && LocalMs() >= _leavingUntilMs) {
        _leaving.reset();
    }
}

// The session is cleared before listeners are called, so OnDisconnected sees a disconnected client
// and may call Connect from there. A failed attempt to connect is reported too, since its state
// was Connecting.
void Client::Lost(DisconnectCause cause) {
    bool wasConnected = _state != ClientState::Disconnected;
    _state = ClientState::Disconnected;
    _welcomed = false;
    _inLobby = false;
    _peer = 0;
    _inbox.clear();
    // A level load may have held dispatch; left held, the Welcome of the next connection would
    // wait in the inbox.
    _queueRunning = true;
    ResetRoom();
    _lastCause = cause;
    _hop.reset();
    if (wasConnected) {
        _log->info("disconnected: {}", DisconnectCauseName(cause));
        Each([cause](ClientListener& l) { l.OnDisconnected(cause); });
    }
}

void Client::SetOfflineMode(bool offline) {
    if (offline == _offline) {
        return;
    }
    if (offline) {
        // Must come before _offline is set: offline, Disconnect calls back into this method to
        // leave the mode.
        Disconnect();
        _host.reset();
        _offline = true;
        _state = ClientState::Connecting;
        // Queued as if a server had sent it, so the usual On(Welcome) runs at the next Service and
        // reports the connection.
        Queue(Welcome{kOfflineUserId, kOfflineActor, 0, kDefaultSerializationRate});
    } else {
        _offline = false;
        ResetRoom();
        _inbox.clear();
        _state = ClientState::Disconnected;
        _welcomed = false;
    }
}

// Runs on joining as well as on leaving, so scene objects and state writers registered before
// JoinedRoom is dispatched are lost and must be registered after it.
void Client::ResetRoom() {
    _room = {};
    _players.clear();
    _objects.clear();
    _writers.clear();
    _freeViewIds.clear();
    _viewIdsRequested = false;
    _master = 0;
}

void Client::Send(const Message& m, std::uint8_t channel) {
    if (!_host || _peer == 0) {
        return;
    }
    _scratch.clear();
    Encode(m, _scratch);
    _host->Send(_peer, channel, _scratch);
}

// When the inbox is full the new message is lost, not the oldest. This matters above all while
// dispatch is held.
void Client::Queue(Message m) {
    if (_inbox.size() >= _options.maxQueuedMessages) {
        _log->error("dropped {}: {} messages wait for dispatch", KindName(KindOfMessage(m)),
                    _inbox.size());
        return;
    }
    _inbox.push_back(std::move(m));
}

void Client::Service() {
    if (_invalidRegion) {
        // Cleared first, so a listener that tries another unknown region gets a report of its own
        // next time.
        _invalidRegion = false;
        _lastCause = DisconnectCause::InvalidRegion;
        Each([](ClientListener& l) { l.OnDisconnected(DisconnectCause::InvalidRegion); });
    }
    if (_leaving) {
        ServiceLeaving();
    }
    if (!_offline && _host) {
        HandleTransport();
    }
    // The flag is tested before each message, so a LoadLevel stops the loop and the rest waits in
    // order.
    while (_queueRunning && !_inbox.empty()) {
        // Taken out of the queue before dispatch, as a listener may call Disconnect and so clear
        // the inbox.
        Message m = std::move(_inbox.front());
        _inbox.pop_front();
        Dispatch(m);
    }
    if (!_offline && _host && _peer != 0 && _welcomed) {
        std::uint32_t now = LocalMs();
        if (now >= _nextPingMs) {
            SendPing();
            // After a Welcome _quickPings is 3, so pings go at about 0, 100, 200 and 300 ms and
            // then every pingIntervalMs, which settles the clock early.
            _nextPingMs = now + (_quickPings > 0 ? 100 : _options.pingIntervalMs);
            _quickPings = std::max(0, _quickPings - 1);
        }
        if (inRoom() && now >= _nextStateMs) {
            std::uint16_t rate = _options.stateRate != 0 ? _options.stateRate : _serializationRate;
            std::uint32_t interval = 1000U / std::max<std::uint16_t>(1, rate);
            // On the beat, not drifting by the caller's frame time; after a stall, restart.
            _nextStateMs += interval;
            // At 50 ms, a beat due at 1000 and met at 1012 leaves the next at 1050; met at 1130,
            // the next is 1180, and the missed beats are not made up in a burst.
            if (_nextStateMs <= now) {
                _nextStateMs = now + interval;
            }
            SendStates();
        }
        _host->Flush();
    }
}

void Client::HandleTransport() {
    TransportEvent ev;
    // The count bounds one call even if events keep coming. _host is tested each time because a
    // listener told of a disconnect may have dropped it.
    for (int n = 0; n < 100000 && _host && _host->Service(ev, 0); ++n) {
        switch (ev.type) {
            case TransportEvent::Type::Connect:
                if (_options.statusOnly) {
                    Send(StatusRequest{_options.statusToken});
                } else {
                    Send(Hello{_options.appId, _options.protocolVersion, _nickname});
                }
                break;
            case TransportEvent::Type::Disconnect:
                _peer = 0;
                Lost(DisconnectCauseFromWire(ev.data));
                break;
            case TransportEvent::Type::Receive: {
                Message m;
                std::string error;
                if (!Decode(ev.bytes, m, error)) {
                    _log->warn("dropped a message from the server: {}", error);
                    break;
                }
                if (auto* pong = std::get_if<Pong>(&m)) {
                    On(*pong);  // the clock is kept even while dispatch is held
                    break;
                }
                Queue(std::move(m));
                break;
            }
            case TransportEvent::Type::None:
                break;
        }
    }
}

void Client::SendPing() {
    Send(Ping{LocalMs()});
}

// Gathers the values of the objects this client controls and splits them over messages by size.
// The callbacks run while _writers is walked, so a writer must not set or clear writers or destroy
// objects.
void Client::SendStates() {
    State s;
    std::size_t bytes = 0;
    std::vector<std::uint8_t> probe;
    for (auto& [id, write] : _writers) {
        // The writer stays registered, so sending starts by itself when control of the object
        // comes here.
        if (!IsMine(id)) {
            continue;
        }
        StateEntry e{id, {}};
        write(e.values);
        if (e.values.empty()) {
            continue;
        }
        probe.clear();
        Writer w(probe);
        w.Values(e.values);
        // Were the limit 1000, three entries counted as 400 each would go as two in one message
        // and one in the next. An entry that exceeds the limit by itself goes alone, since an
        // empty message is not sent to make room.
        if (bytes + probe.size() + 3 > kStateBytesPerMessage && !s.entries.empty()) {
            Send(s, kStateChannel);
            s.entries.clear();
            bytes = 0;
        }
        bytes += probe.size() + 3;
        s.entries.push_back(std::move(e));
    }
    if (!s.entries.empty()) {
        Send(s, kStateChannel);
    }
}

// --- dispatch ---

void Client::Dispatch(Message& m) {
    std::visit([this](auto& msg) { On(msg); }, m);
}

template <class T>
void Client::On(T& m) {
    _log->warn("ignored {} from the server", KindName(kKindOf<T>));
    (void)m;
}

void Client::On(Welcome& m) {
    if (_hop) {
        // Arrived at the node of a redirect: the game sees no new connection, only its
        // request, answered from here.
        _welcomed = true;
        _userId = m.userId;
        _actor = m.actor;
        _serializationRate = std::max<std::uint16_t>(1, m.serializationRate);
        // A first estimate that ignores travel time: server 90000 and local 1500 give 88500.
        // On(Pong) refines it.
        _clockOffset = static_cast<double>(m.serverTime) - static_cast<double>(LocalMs());
        _quickPings = 3;
        _nextPingMs = 0;
        // Taken and cleared before sending, so a later Welcome is an ordinary one again. The state
        // is still Joining, and JoinedRoom or a failure ends it.
        Hop hop = std::move(*_hop);
        _hop.reset();
        if (hop.operation == kKindOf<service::JoinRoom>) {
            Send(service::JoinRoom{hop.room});
        } else {
            const RoomOptions& o = _lastCreate;
            Send(CreateRoomHere{{o.maxPlayers, o.isVisible, o.isOpen, o.properties, o.lobbyKeys}});
        }
        return;
    }
    _welcomed = true;
    _userId = m.userId;
    _actor = m.actor;
    _serializationRate = std::max<std::uint16_t>(1, m.serializationRate);
    _clockOffset = static_cast<double>(m.serverTime) - static_cast<double>(LocalMs());
    _quickPings = 3;
    _nextPingMs = 0;
    _state = ClientState::ConnectedToMaster;
    Each([](ClientListener& l) { l.OnConnected(); });
    Each([](ClientListener& l) { l.OnConnectedToMaster(); });
}

void Client::On(Pong& m) {
    std::uint32_t now = LocalMs();
    double sample = static_cast<double>(now - m.clientTime);
    // The first sample is taken whole, later ones move the average by an eighth: 80 and a sample
    // of 120 give 85.
    _rtt = _hasRtt ? _rtt + (sample - _rtt) / 8 : sample;
    _hasRtt = true;
    // The server read its clock about half a round trip before the answer arrived.
    double offset = static_cast<double>(m.serverTime) + sample / 2 - static_cast<double>(now);
    // Sent at 1000, answered with server time 5000 and received at 1100, a ping gives the offset
    // 5000 + 50 - 1100 = 3950; an estimate of 3900 then moves a quarter of the way, to 3912.5.
    _clockOffset += (offset - _clockOffset) / 4;
}

void Client::On(JoinedLobby&) {
    _inLobby = true;
    Each([](ClientListener& l) { l.OnJoinedLobby(); });
}

void Client::On(RoomList& m) {
    _roomList = std::move(m.rooms);
    _hasRoomList = true;
    Each([this](ClientListener& l) { l.OnRoomListUpdate(_roomList); });
}

void Client::On(JoinedRoom& m) {
    ResetRoom();
    _state = ClientState::InRoom;
    _inLobby = false;
    _room.name = m.name;
    _room.maxPlayers = m.maxPlayers;
    _room.isOpen = m.isOpen;
    _room.isVisible = m.isVisible;
    _room.properties = std::move(m.properties);
    _room.lobbyKeys = std::move(m.lobbyKeys);
    _room.level = m.level;
    _master = m.master;
    for (auto& p : m.players) {
        _players.push_back({p.actor, p.userId, p.nickname});
    }
    for (int i = 0; i < m.viewIdCount; ++i) {
        _freeViewIds.push_back(static_cast<std::int16_t>(m.viewIdStart + i));
    }
    // The phase shifts the first beat, which lets clients that join together send at different
    // moments.
    _nextStateMs = LocalMs() + _options.statePhaseMs;
    // Being alone in the room is taken as having created it. The offline room lists one player, so
    // it counts as created.
    bool created = _players.size() == 1;
    if (created) {
        Each([](ClientListener& l) { l.OnCreatedRoom(); });
    }
    Each([](ClientListener& l) { l.OnJoinedRoom(); });
}

// OnConnectedToMaster follows as it does after connecting, so a game can start its next room from
// that one callback.
void Client::On(LeftRoom&) {
    ResetRoom();
    _state = ClientState::ConnectedToMaster;
    Each([](ClientListener& l) { l.OnLeftRoom(); });
    Each([](ClientListener& l) { l.OnConnectedToMaster(); });
}

// Puts a failed create or join back to ConnectedToMaster before the callback, so a listener can
// try again from there. Failures of other operations are just logged.
void Client::On(OperationFailed& m) {
    _log->info("{} failed ({}): {}", KindName(m.operation), m.code, m.message);
    if (m.operation == kKindOf<service::CreateRoom>) {
        _state = ClientState::ConnectedToMaster;
        Each([&m](ClientListener& l) { l.OnCreateRoomFailed(m.code, m.message); });
    } else if (m.operation == kKindOf<service::JoinRoom>) {
        _state = ClientState::ConnectedToMaster;
        Each([&m](ClientListener& l) { l.OnJoinRoomFailed(m.code, m.message); });
    }
}

void Client::On(PlayerJoined& m) {
    if (!inRoom()) {
        return;
    }
    _players.push_back({m.player.actor, m.player.userId, m.player.nickname});
    Player p = _players.back();
    Each([&p](ClientListener& l) { l.OnPlayerEnteredRoom(p); });
}

void Client::On(PlayerLeft& m) {
    auto it = std::find_if(_players.begin(), _players.end(),
                           [&m](const Player& p) { return p.actor == m.actor; });
    if (it == _players.end()) {
        return;
    }
    Player p = *it;
    _players.erase(it);
    // The leaver's objects pass to the room, as on the server.
    for (auto& [id, o] : _objects) {
        // With owner 0, ControllerOf now names the master.
        if (o.owner == m.actor) {
            o.owner = 0;
        }
    }
    Each([&p](ClientListener& l) { l.OnPlayerLeftRoom(p); });
}

void Client::On(MasterChanged& m) {
    _master = m.master;
    const Player* p = FindPlayer(m.master);
    Player copy = p != nullptr ? *p : Player{m.master, {}, {}};
    Each([&copy](ClientListener& l) { l.OnMasterClientSwitched(copy); });
}

void Client::On(NicknameChanged& m) {
    for (Player& p : _players) {
        if (p.actor == m.actor) {
            p.nickname = m.nickname;
            Player copy = p;
            Each([&copy](ClientListener& l) { l.OnPlayerNicknameChanged(copy); });
            return;
        }
    }
}

void Client::On(RoomPropertiesChanged& m) {
    _room.isOpen = m.isOpen;
    _room.isVisible = m.isVisible;
    // Only the changed keys travel; listeners still get the whole set.
    for (auto& [k, v] : m.properties) {
        SetProperty(_room.properties, std::move(k), std::move(v));
    }
    Each([this](ClientListener& l) { l.OnRoomPropertiesUpdate(_room.properties); });
}

bool Client::Valid(const ValueList& values, std::string_view what) const {
    if (_customTypes.AcceptsAll(values)) {
        return true;
    }
    _log->warn("dropped {}: a custom value of an unknown type or of the wrong length", what);
    return false;
}

void Client::On(service::Instantiate& m) {
    // A view id that is already held is ignored, so a creation this client has already applied
    // makes no second object.
    if (!inRoom() || _objects.contains(m.viewId) || !Valid(m.data, "a creation")) {
        return;
    }
    NetworkObjectInfo o{m.viewId,          m.prefab, m.position, m.rotation,
                        std::move(m.data), m.owner,  m.sender,   false};
    auto& stored = _objects[m.viewId] = std::move(o);
    // Listeners get a copy, since one of them may destroy the object while others are still to be
    // called.
    NetworkObjectInfo copy = stored;
    Each([&copy](ClientListener& l) { l.OnInstantiate(copy); });
}

void Client::On(service::Destroy& m) {
    if (_objects.erase(m.viewId) == 0) {
        return;
    }
    _writers.erase(m.viewId);
    Each([&m](ClientListener& l) { l.OnDestroy(m.viewId); });
}

void Client::On(State& m) {
    for (const StateEntry& e : m.entries) {
        // An object that became this client's own meanwhile is written here, not read.
        if (!_objects.contains(e.viewId) || IsMine(e.viewId) || !Valid(e.values, "a state")) {
            continue;
        }
        // The sender reported is the object's controller as known here, not something read from
        // the message.
        MessageInfo info{ControllerOf(e.viewId), m.serverTime};
        Each([&](ClientListener& l) { l.OnState(e.viewId, e.values, info); });
    }
}

void Client::On(service::Rpc& m) {
    if (!_objects.contains(m.viewId)) {
        _log->debug("dropped command {} for unknown view {}", m.name, m.viewId);
        return;
    }
    if (!Valid(m.args, "a command")) {
        return;
    }
    MessageInfo info{m.sender, m.serverTime};
    Each([&](ClientListener& l) { l.OnRpc(m.viewId, m.name, m.args, info); });
}

void Client::On(service::RequestOwnership& m) {
    if (!_objects.contains(m.viewId)) {
        return;
    }
    // Nothing changes yet; a listener that agrees calls TransferOwnership.
    const Player* p = FindPlayer(m.requester);
    Player copy = p != nullptr ? *p : Player{m.requester, {}, {}};
    Each([&](ClientListener& l) { l.OnOwnershipRequest(m.viewId, copy); });
}

void Client::On(OwnershipChanged& m) {
    auto it = _objects.find(m.viewId);
    if (it == _objects.end()) {
        return;
    }
    it->second.owner = m.newOwner;
    Each([&m](ClientListener& l) { l.OnOwnershipTransferred(m.viewId, m.oldOwner, m.newOwner); });
}

void Client::On(service::LoadLevel& m) {
    _room.level = m.level;
    // What follows may belong to the new level, so it waits in the inbox until
    // SetMessageQueueRunning(true). Held before the callback, so a listener that loads at once can
    // resume from inside it.
    if (!_offline) {
        _queueRunning = false;
    }
    Each([&m](ClientListener& l) { l.OnLoadLevel(m.level); });
}

void Client::On(ViewIdBlock& m) {
    _viewIdsRequested = false;
    for (int i = 0; i < m.count && i < kViewIdBlockSize; ++i) {
        _freeViewIds.push_back(static_cast<std::int16_t>(m.start + i));
    }
}

void Client::On(StatusReport& m) {
    _lastStatus = m;
}

void Client::On(BoardSignedIn& m) {
    Each([&m](ClientListener& l) { l.OnBoardSignedIn(m); });
}

void Client::On(BoardPosted& m) {
    Each([&m](ClientListener& l) { l.OnBoardPosted(m); });
}

void Client::On(BoardPage& m) {
    Each([&m](ClientListener& l) { l.OnBoardPage(m); });
}

void Client::On(NodeList& m) {
    // Until a list has arrived, On(Redirect) refuses every redirect.
    _nodes = std::move(m.nodes);
}

// Takes the same path as a failure sent by the server, but at once and not through the inbox.
void Client::FailOperation(std::uint8_t operation, ErrorCode code, const std::string& message) {
    OperationFailed f{operation, static_cast<std::int16_t>(code), message};
    On(f);
}

void Client::On(Redirect& m) {
    bool create = m.operation == kKindOf<service::CreateRoom>;
    if (_state != ClientState::Joining || (!create && m.operation != kKindOf<service::JoinRoom>)) {
        _log->warn("ignored a redirect nothing asked for");
        return;
    }
    // Only to a node the directory lists, at the address it lists: a redirect elsewhere is
    // not followed.
    bool listed = std::any_of(_nodes.begin(), _nodes.end(), [&m](const NodeAddress& n) {
        return n.node == m.node && n.address == m.address;
    });
    auto address = ParseAddress(m.address);
    if (!listed || !address) {
        _log->warn("refused a redirect to \"{}\" (node \"{}\"): not an address of the directory",
                   m.address.substr(0, 64), m.node.substr(0, 64));
        FailOperation(m.operation, ErrorCode::InvalidRequest,
                      "the server sent this client to an address outside the cluster");
        return;
    }
    // CreateRoom and JoinRoom reset the count, so one request may move twice; a third redirect
    // fails it, which ends a loop between nodes.
    if (_hops >= 2) {
        FailOperation(m.operation, ErrorCode::InvalidRequest, "sent on from node to node");
        return;
    }
    std::string error;
    // The new connection is started before the old one is given up, so a failure here leaves the
    // client on its present node.
    auto next = TransportHost::Client(kMaxServerMessageBytes, error);
    PeerId peer = next ? next->Connect(address->host, address->port) : 0;
    if (peer == 0) {
        FailOperation(m.operation, ErrorCode::InvalidRequest, "cannot reach node " + m.node);
        return;
    }
    _log->info("following a redirect to node {} at {}", m.node, m.address);
    ++_hops;
    ++_redirectsFollowed;
    // The old node is left gracefully, as Disconnect() does, but nobody is told.
    if (_host && _peer != 0) {
        _host->Disconnect(_peer, static_cast<std::uint32_t>(DisconnectCause::ClientRequested));
        _host->Flush();
        _leaving = std::move(_host);
        _leavingUntilMs = LocalMs() + kLeavingMs;
    }
    _host = std::move(next);
    _peer = peer;
    _host->SetTimeout(_peer, _options.timeoutMs);
    _inLobby = false;
    // Tells On(Welcome) what to ask of the new node. If the connection ends before that, Lost
    // clears it and listeners get OnDisconnected.
    _hop = Hop{m.operation, m.room};
}

// --- lobby and rooms ---

void Client::SetNickname(const std::string& nickname) {
    // Before a connection the name is only kept, and goes out with Hello.
    _nickname = nickname;
    if (isConnected()) {
        Send(service::SetNickname{nickname});
    }
    if (_offline) {
        for (Player& p : _players) {
            if (p.actor == _actor) {
                p.nickname = nickname;
            }
        }
    }
}

bool Client::JoinLobby() {
    if (!isConnectedAndReady() || inRoom()) {
        return false;
    }
    if (_offline) {
        Queue(JoinedLobby{});
        Queue(RoomList{});
    } else {
        Send(service::JoinLobby{});
    }
    return true;
}

bool Client::LeaveLobby() {
    if (!_inLobby) {
        return false;
    }
    _inLobby = false;
    if (!_offline) {
        Send(service::LeaveLobby{});
    }
    return true;
}

bool Client::CreateRoom(const RoomOptions& options) {
    if (!isConnectedAndReady() || _state != ClientState::ConnectedToMaster) {
        return false;
    }
    _state = ClientState::Joining;
    if (_offline) {
        JoinedRoom j;
        j.name = "offline";
        j.maxPlayers = options.maxPlayers;
        j.isOpen = options.isOpen;
        j.isVisible = options.isVisible;
        j.properties = options.properties;
        j.lobbyKeys = options.lobbyKeys;
        j.master = kOfflineActor;
        j.players = {{kOfflineActor, kOfflineUserId, _nickname}};
        Queue(std::move(j));
        return true;
    }
    // Kept because a redirect repeats the creation on another node.
    _lastCreate = options;
    _hops = 0;
    Send(service::CreateRoom{options.maxPlayers, options.isVisible, options.isOpen,
                             options.properties, options.lobbyKeys});
    return true;
}

bool Client::JoinRoom(const std::string& name) {
    if (!isConnectedAndReady() || _state != ClientState::ConnectedToMaster) {
        return false;
    }
    if (_offline) {
        // Offline there is only the room of this client.
        Queue(OperationFailed{kKindOf<service::JoinRoom>,
                              static_cast<std::int16_t>(ErrorCode::RoomNotFound),
                              "offline: no room named " + name});
        // True means that an answer will come through a callback, even if it is a failure.
        return true;
    }
    _state = ClientState::Joining;
    _hops = 0;
    Send(service::JoinRoom{name});
    return true;
}

// The room data stays until LeftRoom is dispatched, so it is still there when this returns.
bool Client::LeaveRoom() {
    if (!inRoom()) {
        return false;
    }
    if (_offline) {
        Queue(LeftRoom{});
    } else {
        Send(service::LeaveRoom{});
    }
    return true;
}

bool Client::SetRoomProperties(const Properties& properties) {
    if (!inRoom() || !isMaster()) {
        return false;
    }
    if (_offline) {
        for (const auto& [k, v] : properties) {
            SetProperty(_room.properties, k, v);
        }
        Queue(
            RoomPropertiesChanged{kOfflineActor, _room.isOpen, _room.isVisible, _room.properties});
        return true;
    }
    // The first and third fields say whether the open and visible values after them apply. Online
    // the properties change here only when RoomPropertiesChanged comes back.
    Send(service::SetRoomProperties{false, true, false, true, properties});
    return true;
}

bool Client::SetRoomOpen(bool open) {
    if (!inRoom() || !isMaster()) {
        return false;
    }
    // Unlike the properties, this is applied here at once, without a callback.
    _room.isOpen = open;
    if (!_offline) {
        Send(service::SetRoomProperties{true, open, false, true, {}});
    }
    return true;
}

bool Client::SetRoomVisible(bool visible) {
    if (!inRoom() || !isMaster()) {
        return false;
    }
    _room.isVisible = visible;
    if (!_offline) {
        Send(service::SetRoomProperties{false, true, true, visible, {}});
    }
    return true;
}

// --- networked objects ---

std::int16_t Client::TakeViewId() {
    if (_offline) {
        // Looks for a free id, going from kMaxViewId back to just above the scene range. The id is
        // not used up by this: Instantiate must store the object under it before the next call.
        while (_objects.contains(_nextOfflineViewId)) {
            _nextOfflineViewId = static_cast<std::int16_t>(
                _nextOfflineViewId == kMaxViewId ? kMaxSceneViewId + 1 : _nextOfflineViewId + 1);
        }
        return _nextOfflineViewId;
    }
    // The flag keeps it to one request at a time. If a block held 100 ids, the request would go
    // out once 49 were left, and those serve until the answer comes.
    if (_freeViewIds.size() < kViewIdLowWater && !_viewIdsRequested) {
        _viewIdsRequested = true;
        Send(RequestViewIds{});
    }
    if (_freeViewIds.empty()) {
        return 0;
    }
    std::int16_t id = _freeViewIds.front();
    _freeViewIds.pop_front();
    return id;
}

// The object exists here at once, without waiting for the server, and listeners get OnInstantiate
// before the caller has the id. A result of 0 means failure.
std::int16_t Client::Instantiate(const std::string& prefab, const Vector3& position,
                                 const Quaternion& rotation, const ValueList& data,
                                 bool roomOwned) {
    if (!inRoom() || prefab.empty() || data.size() > kMaxValues || (roomOwned && !isMaster())) {
        return 0;
    }
    std::int16_t id = TakeViewId();
    if (id == 0) {
        _log->warn("no view id left for {}", prefab);
        return 0;
    }
    std::int32_t owner = roomOwned ? 0 : _actor;
    NetworkObjectInfo o{id, prefab, position, rotation, data, owner, _actor, false};
    _objects[id] = o;
    if (!_offline) {
        Send(service::Instantiate{id, prefab, position, rotation, roomOwned, data, _actor, owner,
                                  0});
    }
    Each([&o](ClientListener& l) { l.OnInstantiate(o); });
    return id;
}

// The owner or the master may destroy an object, a scene object the master alone. It is gone here
// before the server hears of it.
bool Client::Destroy(std::int16_t viewId) {
    auto it = _objects.find(viewId);
    if (it == _objects.end() || (it->second.owner != _actor && !isMaster()) ||
        (it->second.isScene && !isMaster())) {
        return false;
    }
    _objects.erase(it);
    _writers.erase(viewId);
    if (!_offline) {
        Send(service::Destroy{viewId, _actor});
    }
    Each([viewId](ClientListener& l) { l.OnDestroy(viewId); });
    return true;
}

bool Client::RegisterSceneObject(std::int16_t viewId) {
    if (viewId < kMinViewId || viewId > kMaxSceneViewId) {
        return false;
    }
    NetworkObjectInfo& o = _objects[viewId];
    o.viewId = viewId;
    o.isScene = true;
    return true;
}

// Local only: no message and no callback. Other objects need Destroy.
void Client::UnregisterSceneObject(std::int16_t viewId) {
    auto it = _objects.find(viewId);
    if (it != _objects.end() && it->second.isScene) {
        _objects.erase(it);
        _writers.erase(viewId);
    }
}

// Replaces an earlier writer. The object need not be known yet, but SendStates calls what is
// stored, so the function must not be empty.
void Client::SetStateWriter(std::int16_t viewId, std::function<void(ValueList&)> write) {
    _writers[viewId] = std::move(write);
}

void Client::ClearStateWriter(std::int16_t viewId) {
    _writers.erase(viewId);
}

bool Client::Rpc(std::int16_t viewId, const std::string& name, RpcTarget target,
                 const ValueList& args, std::int32_t targetActor) {
    if (!inRoom() || !_objects.contains(viewId) || name.empty() || args.size() > kMaxValues) {
        return false;
    }
    if (_offline) {
        // A target that none of these cases covers reaches nobody, and the call still returns
        // true. Offline the listeners run inside this call; online they run when a command from
        // the server is dispatched.
        bool local = target == RpcTarget::All || target == RpcTarget::MasterClient ||
                     (target == RpcTarget::Player && targetActor == kOfflineActor);
        if (local) {
            MessageInfo info{kOfflineActor, serverTime()};
            Each([&](ClientListener& l) { l.OnRpc(viewId, name, args, info); });
        }
        return true;
    }
    Send(service::Rpc{viewId, name, target, targetActor, args, _actor, 0});
    return true;
}

bool Client::RequestOwnership(std::int16_t viewId) {
    if (!inRoom() || !_objects.contains(viewId)) {
        return false;
    }
    if (_offline) {
        // The only player controls everything; its own handler decides, as a master would.
        Player self{kOfflineActor, kOfflineUserId, _nickname};
        Each([&](ClientListener& l) { l.OnOwnershipRequest(viewId, self); });
        return true;
    }
    Send(service::RequestOwnership{viewId, _actor});
    return true;
}

bool Client::TransferOwnership(std::int16_t viewId, std::int32_t newOwner) {
    auto it = _objects.find(viewId);
    // Whoever controls the object may give it away: the owner, or the master for one the room
    // owns.
    if (!inRoom() || it == _objects.end() || ControllerOf(viewId) != _actor) {
        return false;
    }
    if (_offline) {
        std::int32_t old = it->second.owner;
        it->second.owner = newOwner;
        Each([&](ClientListener& l) { l.OnOwnershipTransferred(viewId, old, newOwner); });
        return true;
    }
    // Applied when the server's OwnershipChanged comes back, so every client sees one order.
    Send(service::TransferOwnership{viewId, newOwner});
    return true;
}

void Client::LoadLevel(const std::string& level) {
    if (inRoom() && !_offline && isMaster()) {
        Send(service::LoadLevel{level, _actor});
    }
    _room.level = level;
    if (!_offline && inRoom()) {
        _queueRunning = false;
    }
    Each([&level](ClientListener& l) { l.OnLoadLevel(level); });
}

void Client::SetMessageQueueRunning(bool running) {
    // While false, messages pile up to maxQueuedMessages and further ones are lost; pings, pongs
    // and outgoing states go on.
    _queueRunning = running;
}

bool Client::RequestStatus() {
    return RequestStatus({});
}

bool Client::RequestStatus(const std::string& token) {
    // The answer is stored by On(StatusReport), with no callback.
    if (!_host || _peer == 0 || _state == ClientState::Connecting) {
        return false;
    }
    Send(StatusRequest{token});
    return true;
}

// --- leaderboards ---

bool Client::SignInToBoards(const std::string& playerId, const std::string& secret) {
    // Boards need a server: isConnected() is false offline, so all three calls are refused there.
    // Answers come through the OnBoard callbacks.
    if (!isConnected() || !_welcomed) {
        return false;
    }
    Send(BoardSignIn{playerId, secret});
    return true;
}

bool Client::PostBoardScore(BoardMode mode, std::int32_t score) {
    if (!isConnected() || !_welcomed) {
        return false;
    }
    Send(BoardPost{static_cast<std::uint8_t>(mode), score});
    return true;
}

bool Client::QueryBoard(BoardMode mode, std::uint8_t top) {
    if (!isConnected() || !_welcomed) {
        return false;
    }
    Send(BoardQuery{static_cast<std::uint8_t>(mode), top});
    return true;
}

}  // namespace service
