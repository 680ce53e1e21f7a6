// The server's rules live here, one handler per message kind. Every handler checks the
// sender's right to do what it asks before anything changes; a refusal is logged with the
// sender and counted against it (Strike), and never touches the room.
#include "service/server/Server.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "service/transport/Transport.h"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlockCount = 32768 / kViewIdBlockSize;
constexpr int kFirstDynamicBlock = (kMaxSceneViewId + kViewIdBlockSize) / kViewIdBlockSize;
constexpr int kOrphanBlock = -1;  // its owner left while objects of the block still live
constexpr std::uint32_t kStrikeDecayMs = 10000;
constexpr std::size_t kMaxLevelBytes = 128;
constexpr std::size_t kMaxCommandNameBytes = 64;
constexpr std::size_t kStateEntriesPerSnapshot = 256;

struct Room;

struct Connection {
    PeerId peer = 0;
    std::int32_t actor = 0;
    std::string userId;
    std::string nickname;
    bool welcomed = false;
    bool closing = false;
    bool inLobby = false;
    Room* room = nullptr;
    std::vector<int> blocks;  // view-id blocks held in the current room
    double tokens = 0;
    Clock::time_point refilled;
    int strikes = 0;
};

struct NetObject {
    std::int16_t viewId = 0;
    bool scene = false;      // placed in the map scene: known to every client, never created
    bool destroyed = false;  // a scene object the master removed
    std::string prefab;
    Vector3 position;
    Quaternion rotation;
    ValueList data;
    std::int32_t owner = 0;  // 0: the room
    std::int32_t creator = 0;
    bool hasState = false;
    ValueList state;
};

struct Room {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;
    std::vector<Connection*> members;  // in join order
    std::int32_t master = 0;
    std::string level;
    std::map<std::int16_t, NetObject> objects;
    std::size_t liveObjects = 0;  // created ones (scene entries are not counted)
    std::array<std::int32_t, kBlockCount> blockOwner{};
    std::vector<PeerId> peers;  // of members, refreshed on join and leave

    std::int32_t ControllerOf(const NetObject& o) const { return o.owner != 0 ? o.owner : master; }
    Connection* Member(std::int32_t actor) const {
        for (Connection* c : members) {
            if (c->actor == actor) {
                return c;
            }
        }
        return nullptr;
    }
};

bool IsDynamicViewId(std::int16_t id) {
    return id > kMaxSceneViewId;
}
bool IsSceneViewId(std::int16_t id) {
    return id >= kMinViewId && id <= kMaxSceneViewId;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when malformed.
std::size_t Utf8Length(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::array<char32_t, 5> kMin = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

}  // namespace

bool IsServerUserId(std::string_view id) {
    return id.size() > 2 && id.starts_with("u-") &&
           std::all_of(id.begin() + 2, id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string SanitizeNickname(std::string_view raw) {
    std::string out;
    std::size_t points = 0;
    for (std::size_t i = 0; i < raw.size() && points < kMaxNicknameLength;) {
        char32_t cp = 0;
        std::size_t n = Utf8Length(raw, i, cp);
        if (n == 0) {
            ++i;  // a stray byte: skipped
            continue;
        }
        bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
        if (!control && !(cp == ' ' && out.empty())) {
            out.append(raw.substr(i, n));
            ++points;
        }
        i += n;
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

struct Server::Impl {
    ServerOptions options;
    std::shared_ptr<spdlog::logger> log;
    std::unique_ptr<TransportHost> host;
    Clock::time_point started = Clock::now();
    std::unordered_map<PeerId, std::unique_ptr<Connection>> connections;
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::int32_t nextActor = 0;
    std::uint64_t nextRoom = 0;
    std::mt19937_64 random{std::random_device{}()};
    std::unordered_set<std::string> userIds;
    std::vector<std::uint8_t> scratch;
    Message inbound;  // reused: decoding the stream of states allocates nothing
    std::span<const std::uint8_t> inboundBytes;
    std::vector<PeerId> targets;

    bool roomListDirty = false;
    Clock::time_point roomListSent;
    Clock::time_point lastDecay = Clock::now();

    // Counters and the rates of the last full second.
    std::uint64_t messagesIn = 0, messagesOut = 0, dropped = 0;
    Clock::time_point rateStart = Clock::now();
    std::uint64_t rateMessagesIn = 0, rateMessagesOut = 0, rateBytesIn = 0, rateBytesOut = 0;
    float messagesInPerSecond = 0, messagesOutPerSecond = 0;
    float bytesInPerSecond = 0, bytesOutPerSecond = 0;

    std::uint32_t Now() const {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    }

    // --- sending ---

    std::span<const std::uint8_t> EncodeScratch(const Message& m) {
        scratch.clear();
        Encode(m, scratch);
        return scratch;
    }

    void Send(const Connection& c, const Message& m, std::uint8_t channel = kReliableChannel) {
        host->Send(c.peer, channel, EncodeScratch(m));
        ++messagesOut;
    }

    // To every member of the room but `except` (0: to all).
    void SendRoom(const Room& room, const Message& m, std::int32_t except,
                  std::uint8_t channel = kReliableChannel) {
        targets.clear();
        for (const Connection* c : room.members) {
            if (c->actor != except && !c->closing) {
                targets.push_back(c->peer);
            }
        }
        if (targets.empty()) {
            return;
        }
        host->SendToMany(targets, channel, EncodeScratch(m));
        messagesOut += targets.size();
    }

    // The bytes in scratch to every member but `except`.
    void SendRoomBytes(const Room& room, std::int32_t except, std::uint8_t channel) {
        targets.clear();
        for (const Connection* c : room.members) {
            if (c->actor != except && !c->closing) {
                targets.push_back(c->peer);
            }
        }
        if (!targets.empty()) {
            host->SendToMany(targets, channel, scratch);
            messagesOut += targets.size();
        }
    }

    void Fail(const Connection& c, std::uint8_t op, ErrorCode code, std::string message) {
        Send(c, OperationFailed{op, static_cast<std::int16_t>(code), std::move(message)});
    }

    // A refused message: logged with its sender, counted, and after too many the sender goes.
    void Strike(Connection& c, std::uint8_t kind, std::string_view reason) {
        ++dropped;
        log->warn("dropped {} from actor {} ({}): {}", KindName(kind), c.actor,
                  c.userId.empty() ? "no user id" : c.userId, reason);
        if (++c.strikes > options.maxViolations && !c.closing) {
            log->warn("disconnecting actor {} ({}): too many refused messages", c.actor, c.userId);
            Close(c, DisconnectCause::Other);
        }
    }

    void Close(Connection& c, DisconnectCause cause) {
        c.closing = true;
        RemoveFromRoom(c);
        c.inLobby = false;
        host->Disconnect(c.peer, static_cast<std::uint32_t>(cause));
    }

    // --- events ---

    void OnConnect(PeerId peer) {
        if (connections.size() >= options.maxConnections) {
            log->warn("refusing a connection: {} connections already", connections.size());
            host->Disconnect(peer, static_cast<std::uint32_t>(DisconnectCause::MaxConcurrentUsers));
            return;
        }
        auto c = std::make_unique<Connection>();
        c->peer = peer;
        c->actor = ++nextActor;
        c->tokens = options.maxMessageBurst;
        c->refilled = Clock::now();
        host->SetTimeout(peer, options.peerTimeoutMs);
        connections.emplace(peer, std::move(c));
    }

    void OnDisconnect(PeerId peer) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        log->info("actor {} ({}) disconnected", c.actor, c.userId);
        RemoveFromRoom(c);
        userIds.erase(c.userId);
        connections.erase(it);
    }

    void OnReceive(PeerId peer, std::span<const std::uint8_t> bytes) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        if (c.closing) {
            return;
        }
        ++messagesIn;
        std::uint8_t kind = bytes.empty() ? 0 : bytes[0];
        // The rate check comes first, so a flood of garbage costs no decoding.
        auto now = Clock::now();
        double elapsed = std::chrono::duration<double>(now - c.refilled).count();
        c.refilled = now;
        c.tokens =
            std::min(options.maxMessageBurst, c.tokens + elapsed * options.maxMessagesPerSecond);
        if (c.tokens < 1) {
            Strike(c, kind, "message rate above the limit");
            return;
        }
        c.tokens -= 1;
        if (bytes.size() > kMaxClientMessageBytes) {
            Strike(c, kind,
                   fmt::format("{} bytes, above the limit of {}", bytes.size(),
                               kMaxClientMessageBytes));
            return;
        }
        Message& m = inbound;
        std::string error;
        if (!Decode(bytes, m, error)) {
            Strike(c, kind, "malformed: " + error);
            return;
        }
        inboundBytes = bytes;
        if (!c.welcomed && !std::holds_alternative<Hello>(m) &&
            !std::holds_alternative<StatusRequest>(m)) {
            Strike(c, kind, "sent before Hello");
            return;
        }
        std::visit([&](auto& msg) { Handle(c, msg); }, m);
    }

    // --- handlers ---

    template <class T>
    void Handle(Connection& c, T&) {
        Strike(c, kKindOf<T>, "not a client message");
    }

    void Handle(Connection& c, Hello& m) {
        if (c.welcomed) {
            Strike(c, kKindOf<Hello>, "second Hello");
            return;
        }
        if (m.version != kProtocolVersion) {
            log->info("actor {}: protocol version {} refused (server speaks {})", c.actor,
                      m.version, kProtocolVersion);
            Close(c, DisconnectCause::VersionMismatch);
            return;
        }
        if (m.appId != kApplicationId) {
            log->info("actor {}: application \"{}\" refused", c.actor, m.appId);
            Close(c, DisconnectCause::Other);
            return;
        }
        do {
            c.userId = fmt::format("u-{:016x}", random());
        } while (!userIds.insert(c.userId).second);
        c.nickname = SanitizeNickname(m.nickname);
        c.welcomed = true;
        log->info("actor {} connected as {} \"{}\"", c.actor, c.userId, c.nickname);
        Send(c, Welcome{c.userId, c.actor, Now(), options.serializationRate});
    }

    void Handle(Connection& c, Ping& m) { Send(c, Pong{m.clientTime, Now()}); }

    void Handle(Connection& c, SetNickname& m) {
        c.nickname = SanitizeNickname(m.nickname);
        if (c.room != nullptr) {
            SendRoom(*c.room, NicknameChanged{c.actor, c.nickname}, 0);
        }
    }

    void Handle(Connection& c, JoinLobby&) {
        if (c.room != nullptr) {
            Fail(c, kKindOf<JoinLobby>, ErrorCode::AlreadyInRoom, "leave the room first");
            return;
        }
        c.inLobby = true;
        Send(c, JoinedLobby{});
        Send(c, BuildRoomList());
    }

    void Handle(Connection& c, LeaveLobby&) { c.inLobby = false; }

    void Handle(Connection& c, CreateRoom& m) {
        constexpr std::uint8_t op = kKindOf<CreateRoom>;
        if (c.room != nullptr) {
            Fail(c, op, ErrorCode::AlreadyInRoom, "already in a room");
            return;
        }
        if (rooms.size() >= options.maxRooms) {
            log->warn("actor {}: room refused, {} rooms already", c.actor, rooms.size());
            Fail(c, op, ErrorCode::TooManyRooms, "the server has no room for another room");
            return;
        }
        auto limit =
            static_cast<std::uint8_t>(std::min<std::size_t>(options.maxPlayersPerRoom, 255));
        auto room = std::make_unique<Room>();
        do {
            room->name = fmt::format("room-{}", ++nextRoom);
        } while (rooms.contains(room->name));
        room->maxPlayers = m.maxPlayers == 0 ? limit : std::min(m.maxPlayers, limit);
        room->isOpen = m.isOpen;
        room->isVisible = m.isVisible;
        for (auto& [k, v] : m.properties) {
            SetProperty(room->properties, std::move(k), std::move(v));
        }
        room->lobbyKeys = std::move(m.lobbyKeys);
        Room* r = room.get();
        rooms.emplace(room->name, std::move(room));
        log->info("actor {} created {} ({} players)", c.actor, r->name, r->maxPlayers);
        Join(c, *r);
    }

    void Handle(Connection& c, JoinRoom& m) {
        constexpr std::uint8_t op = kKindOf<JoinRoom>;
        if (c.room != nullptr) {
            Fail(c, op, ErrorCode::AlreadyInRoom, "already in a room");
            return;
        }
        auto it = rooms.find(m.name);
        if (it == rooms.end()) {
            Fail(c, op, ErrorCode::RoomNotFound, "no room named " + m.name.substr(0, 64));
            return;
        }
        Room& r = *it->second;
        if (!r.isOpen) {
            Fail(c, op, ErrorCode::RoomClosed, "the room is closed");
            return;
        }
        if (r.members.size() >= r.maxPlayers) {
            Fail(c, op, ErrorCode::RoomFull, "the room is full");
            return;
        }
        Join(c, r);
    }

    void Handle(Connection& c, LeaveRoom&) {
        if (c.room == nullptr) {
            Fail(c, kKindOf<LeaveRoom>, ErrorCode::NotInRoom, "not in a room");
            return;
        }
        RemoveFromRoom(c);
        Send(c, LeftRoom{});
    }

    void Handle(Connection& c, SetRoomProperties& m) {
        constexpr std::uint8_t op = kKindOf<SetRoomProperties>;
        Room* r = c.room;
        if (r == nullptr || r->master != c.actor) {
            Strike(c, op, "only the master changes the room");
            return;
        }
        Properties merged = r->properties;
        for (auto& [k, v] : m.properties) {
            SetProperty(merged, std::move(k), std::move(v));
        }
        if (merged.size() > kMaxProperties) {
            Strike(c, op, "too many room properties");
            return;
        }
        r->properties = std::move(merged);
        if (m.setOpen) {
            r->isOpen = m.isOpen;
        }
        if (m.setVisible) {
            r->isVisible = m.isVisible;
        }
        roomListDirty = true;
        SendRoom(*r, RoomPropertiesChanged{c.actor, r->isOpen, r->isVisible, r->properties}, 0);
    }

    void Handle(Connection& c, Instantiate& m) {
        constexpr std::uint8_t op = kKindOf<Instantiate>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        if (!IsDynamicViewId(m.viewId) || r->blockOwner[m.viewId / kViewIdBlockSize] != c.actor) {
            Strike(c, op, fmt::format("view id {} is not the sender's", m.viewId));
            return;
        }
        if (r->objects.contains(m.viewId)) {
            Strike(c, op, fmt::format("view id {} is in use", m.viewId));
            return;
        }
        if (m.roomOwned && r->master != c.actor) {
            Strike(c, op, "only the master creates room objects");
            return;
        }
        if (m.prefab.empty()) {
            Strike(c, op, "no resource path");
            return;
        }
        if (r->liveObjects >= options.maxObjectsPerRoom) {
            Strike(c, op, "the room holds too many objects");
            return;
        }
        m.sender = c.actor;
        m.owner = m.roomOwned ? 0 : c.actor;
        m.serverTime = Now();
        NetObject o;
        o.viewId = m.viewId;
        o.prefab = m.prefab;
        o.position = m.position;
        o.rotation = m.rotation;
        o.data = m.data;
        o.owner = m.owner;
        o.creator = c.actor;
        r->objects.emplace(m.viewId, std::move(o));
        ++r->liveObjects;
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, Destroy& m) {
        constexpr std::uint8_t op = kKindOf<Destroy>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        auto it = r->objects.find(m.viewId);
        bool scene = IsSceneViewId(m.viewId);
        if (!scene && it == r->objects.end()) {
            log->debug("dropped Destroy of unknown view {} from actor {}", m.viewId, c.actor);
            return;  // destroyed already: a race, not a fault
        }
        if (scene) {
            if (r->master != c.actor) {
                Strike(c, op, "only the master destroys scene objects");
                return;
            }
            NetObject& o = r->objects[m.viewId];
            o.viewId = m.viewId;
            o.scene = true;
            o.destroyed = true;
            o.hasState = false;
        } else {
            if (it->second.owner != c.actor && r->master != c.actor) {
                Strike(c, op,
                       fmt::format("view {} is neither the sender's nor is it master", m.viewId));
                return;
            }
            r->objects.erase(it);
            --r->liveObjects;
            ReleaseBlockIfDone(*r, m.viewId / kViewIdBlockSize);
        }
        m.sender = c.actor;
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, State& m) {
        constexpr std::uint8_t op = kKindOf<State>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        std::size_t kept = 0;
        for (StateEntry& e : m.entries) {
            NetObject* o = nullptr;
            auto it = r->objects.find(e.viewId);
            if (it != r->objects.end()) {
                o = &it->second;
            } else if (IsSceneViewId(e.viewId) && r->master == c.actor) {
                o = &r->objects[e.viewId];
                o->viewId = e.viewId;
                o->scene = true;
            }
            if (o == nullptr || o->destroyed || r->ControllerOf(*o) != c.actor) {
                continue;  // not (or no longer) the sender's to write
            }
            o->state = e.values;
            o->hasState = true;
            if (kept != static_cast<std::size_t>(&e - m.entries.data())) {
                m.entries[kept] = std::move(e);
            }
            ++kept;
        }
        if (kept == 0) {
            Strike(c, op, "no entry the sender controls");
            return;
        }
        m.serverTime = Now();
        if (kept == m.entries.size()) {
            // All of it stands: relay the sender's bytes with the receive time written in.
            scratch.assign(inboundBytes.begin(), inboundBytes.end());
            for (int i = 0; i < 4; ++i) {
                scratch[1 + i] = static_cast<std::uint8_t>(m.serverTime >> (8 * i));
            }
            SendRoomBytes(*r, c.actor, kStateChannel);
            return;
        }
        m.entries.resize(kept);
        SendRoom(*r, m, c.actor, kStateChannel);
    }

    void Handle(Connection& c, Rpc& m) {
        constexpr std::uint8_t op = kKindOf<Rpc>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        auto it = r->objects.find(m.viewId);
        bool known = IsSceneViewId(m.viewId) ? (it == r->objects.end() || !it->second.destroyed)
                                             : it != r->objects.end();
        if (!known) {
            Strike(c, op,
                   fmt::format("command {} for unknown view {}", m.name.substr(0, 64), m.viewId));
            return;
        }
        if (m.name.empty() || m.name.size() > kMaxCommandNameBytes) {
            Strike(c, op, "bad command name");
            return;
        }
        m.sender = c.actor;
        m.serverTime = Now();
        switch (m.target) {
            case RpcTarget::All:
                SendRoom(*r, m, 0);
                break;
            case RpcTarget::Others:
                SendRoom(*r, m, c.actor);
                break;
            case RpcTarget::MasterClient:
                if (Connection* to = r->Member(r->master)) {
                    Send(*to, m);
                }
                break;
            case RpcTarget::Player:
                if (Connection* to = r->Member(m.targetActor)) {
                    Send(*to, m);
                } else {
                    Strike(c, op, fmt::format("no player {} in the room", m.targetActor));
                }
                break;
        }
    }

    NetObject* ObjectFor(Room& r, std::int16_t viewId) {
        auto it = r.objects.find(viewId);
        if (it != r.objects.end()) {
            return it->second.destroyed ? nullptr : &it->second;
        }
        if (IsSceneViewId(viewId)) {
            NetObject& o = r.objects[viewId];
            o.viewId = viewId;
            o.scene = true;
            return &o;
        }
        return nullptr;
    }

    void Handle(Connection& c, RequestOwnership& m) {
        constexpr std::uint8_t op = kKindOf<RequestOwnership>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        NetObject* o = ObjectFor(*r, m.viewId);
        if (o == nullptr) {
            log->debug("dropped ownership request for unknown view {} from actor {}", m.viewId,
                       c.actor);
            return;
        }
        std::int32_t controller = r->ControllerOf(*o);
        if (controller == c.actor) {
            return;  // nothing to ask for
        }
        m.requester = c.actor;
        if (Connection* to = r->Member(controller)) {
            Send(*to, m);
        }
    }

    void Handle(Connection& c, TransferOwnership& m) {
        constexpr std::uint8_t op = kKindOf<TransferOwnership>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        NetObject* o = ObjectFor(*r, m.viewId);
        if (o == nullptr) {
            log->debug("dropped transfer of unknown view {} from actor {}", m.viewId, c.actor);
            return;
        }
        if (r->ControllerOf(*o) != c.actor) {
            Strike(c, op, fmt::format("view {} is not controlled by the sender", m.viewId));
            return;
        }
        if (m.newOwner != 0 && r->Member(m.newOwner) == nullptr) {
            Strike(c, op, fmt::format("no player {} in the room", m.newOwner));
            return;
        }
        OwnershipChanged changed{m.viewId, o->owner, m.newOwner, c.actor};
        o->owner = m.newOwner;
        SendRoom(*r, changed, 0);
    }

    void Handle(Connection& c, LoadLevel& m) {
        constexpr std::uint8_t op = kKindOf<LoadLevel>;
        Room* r = c.room;
        if (r == nullptr || r->master != c.actor) {
            Strike(c, op, "only the master loads the level");
            return;
        }
        if (m.level.empty() || m.level.size() > kMaxLevelBytes) {
            Strike(c, op, "bad level name");
            return;
        }
        r->level = m.level;
        m.sender = c.actor;
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, RequestViewIds&) {
        constexpr std::uint8_t op = kKindOf<RequestViewIds>;
        Room* r = c.room;
        std::size_t maxBlocks = options.maxObjectsPerRoom / kViewIdBlockSize + 1;
        if (r == nullptr || c.blocks.size() >= maxBlocks) {
            Strike(c, op, "no more view ids for this sender");
            return;
        }
        int block = AllocateBlock(*r, c);
        if (block < 0) {
            Fail(c, op, ErrorCode::InvalidRequest, "the room has no free view ids");
            return;
        }
        Send(c, ViewIdBlock{static_cast<std::int16_t>(block * kViewIdBlockSize),
                            static_cast<std::uint16_t>(kViewIdBlockSize)});
    }

    void Handle(Connection& c, StatusRequest&) { Send(c, Status()); }

    // --- rooms ---

    int AllocateBlock(Room& r, Connection& c) {
        for (int b = kFirstDynamicBlock; b < kBlockCount; ++b) {
            if (r.blockOwner[b] == 0) {
                r.blockOwner[b] = c.actor;
                c.blocks.push_back(b);
                return b;
            }
        }
        return -1;
    }

    bool BlockHasObjects(const Room& r, int block) const {
        auto first = static_cast<std::int16_t>(block * kViewIdBlockSize);
        auto it = r.objects.lower_bound(first);
        return it != r.objects.end() && it->first < first + kViewIdBlockSize;
    }

    void ReleaseBlockIfDone(Room& r, int block) {
        if (r.blockOwner[block] == kOrphanBlock && !BlockHasObjects(r, block)) {
            r.blockOwner[block] = 0;
        }
    }

    void RefreshPeers(Room& r) {
        r.peers.clear();
        for (const Connection* m : r.members) {
            r.peers.push_back(m->peer);
        }
    }

    void Join(Connection& c, Room& r) {
        c.inLobby = false;
        c.room = &r;
        c.blocks.clear();
        int block = AllocateBlock(r, c);
        r.members.push_back(&c);
        RefreshPeers(r);
        if (r.members.size() == 1) {
            r.master = c.actor;
        }
        roomListDirty = true;

        JoinedRoom j;
        j.name = r.name;
        j.maxPlayers = r.maxPlayers;
        j.isOpen = r.isOpen;
        j.isVisible = r.isVisible;
        j.properties = r.properties;
        j.lobbyKeys = r.lobbyKeys;
        j.master = r.master;
        for (const Connection* m : r.members) {
            j.players.push_back({m->actor, m->userId, m->nickname});
        }
        j.level = r.level;
        if (block >= 0) {
            j.viewIdStart = static_cast<std::int16_t>(block * kViewIdBlockSize);
            j.viewIdCount = kViewIdBlockSize;
        }
        Send(c, j);
        SendCache(c, r);
        SendRoom(r, PlayerJoined{{c.actor, c.userId, c.nickname}}, c.actor);
        log->info("actor {} joined {} ({}/{})", c.actor, r.name, r.members.size(), r.maxPlayers);
    }

    // A late joiner gets every live object with its data and owner, then the latest states,
    // on the reliable channel so each state follows its creation.
    void SendCache(Connection& c, const Room& r) {
        State states;
        for (const auto& [id, o] : r.objects) {
            if (o.scene) {
                if (o.destroyed) {
                    Send(c, Destroy{id, r.master});
                } else if (o.owner != 0) {
                    Send(c, OwnershipChanged{id, 0, o.owner, r.master});
                }
            } else {
                Send(c, Instantiate{id, o.prefab, o.position, o.rotation, o.owner == 0, o.data,
                                    o.creator, o.owner, Now()});
            }
            if (o.hasState) {
                states.entries.push_back({id, o.state});
                if (states.entries.size() == kStateEntriesPerSnapshot) {
                    states.serverTime = Now();
                    Send(c, states);
                    states.entries.clear();
                }
            }
        }
        if (!states.entries.empty()) {
            states.serverTime = Now();
            Send(c, states);
        }
    }

    void RemoveFromRoom(Connection& c) {
        Room* r = c.room;
        if (r == nullptr) {
            return;
        }
        c.room = nullptr;
        std::erase(r->members, &c);
        RefreshPeers(*r);
        for (int b : c.blocks) {
            r->blockOwner[b] = BlockHasObjects(*r, b) ? kOrphanBlock : 0;
        }
        c.blocks.clear();
        roomListDirty = true;
        log->info("actor {} left {}", c.actor, r->name);
        if (r->members.empty()) {
            log->info("{} closed: empty", r->name);
            rooms.erase(r->name);
            return;
        }
        // The leaver's objects pass to the room (every client applies the same rule when it
        // sees PlayerLeft).
        for (auto& [id, o] : r->objects) {
            if (o.owner == c.actor) {
                o.owner = 0;
            }
        }
        // The successor learns its role before the old master's PlayerLeft arrives.
        if (r->master == c.actor) {
            r->master = r->members.front()->actor;
            SendRoom(*r, MasterChanged{r->master}, 0);
        }
        SendRoom(*r, PlayerLeft{c.actor}, 0);
    }

    RoomList BuildRoomList() const {
        RoomList list;
        for (const auto& [name, r] : rooms) {
            if (!r->isVisible) {
                continue;
            }
            RoomInfo info{name,          r->isOpen,
                          r->isVisible,  static_cast<std::uint8_t>(r->members.size()),
                          r->maxPlayers, {}};
            for (const std::string& key : r->lobbyKeys) {
                if (const Value* v = FindProperty(r->properties, key)) {
                    info.properties.emplace_back(key, *v);
                }
            }
            list.rooms.push_back(std::move(info));
        }
        return list;
    }

    // --- periodic work ---

    void Tick() {
        auto now = Clock::now();
        if (roomListDirty &&
            now - roomListSent >= std::chrono::milliseconds(options.roomListIntervalMs)) {
            roomListDirty = false;
            roomListSent = now;
            targets.clear();
            for (const auto& [peer, c] : connections) {
                if (c->inLobby && !c->closing) {
                    targets.push_back(peer);
                }
            }
            if (!targets.empty()) {
                host->SendToMany(targets, kReliableChannel, EncodeScratch(BuildRoomList()));
                messagesOut += targets.size();
            }
        }
        if (now - lastDecay >= std::chrono::milliseconds(kStrikeDecayMs)) {
            lastDecay = now;
            for (auto& [peer, c] : connections) {
                c->strikes /= 2;
            }
        }
        double span = std::chrono::duration<double>(now - rateStart).count();
        if (span >= 1.0) {
            TransportStats t = host->stats();
            messagesInPerSecond = static_cast<float>((messagesIn - rateMessagesIn) / span);
            messagesOutPerSecond = static_cast<float>((messagesOut - rateMessagesOut) / span);
            bytesInPerSecond = static_cast<float>((t.bytesReceived - rateBytesIn) / span);
            bytesOutPerSecond = static_cast<float>((t.bytesSent - rateBytesOut) / span);
            rateMessagesIn = messagesIn;
            rateMessagesOut = messagesOut;
            rateBytesIn = t.bytesReceived;
            rateBytesOut = t.bytesSent;
            rateStart = now;
        }
    }

    StatusReport Status() const {
        StatusReport s;
        s.rooms = static_cast<std::uint32_t>(rooms.size());
        for (const auto& [peer, c] : connections) {
            s.players += c->room != nullptr ? 1 : 0;
        }
        s.connections = static_cast<std::uint32_t>(connections.size());
        s.messagesInPerSecond = messagesInPerSecond;
        s.messagesOutPerSecond = messagesOutPerSecond;
        s.bytesInPerSecond = bytesInPerSecond;
        s.bytesOutPerSecond = bytesOutPerSecond;
        TransportStats t = host->stats();
        s.messagesIn = messagesIn;
        s.messagesOut = messagesOut;
        s.bytesIn = t.bytesReceived;
        s.bytesOut = t.bytesSent;
        s.dropped = dropped;
        s.pid = static_cast<std::uint32_t>(getpid());
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0) {
            s.cpuSeconds =
                static_cast<float>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<float>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6F;
        }
        std::ifstream statm("/proc/self/statm");
        std::uint64_t size = 0, resident = 0;
        if (statm >> size >> resident) {
            s.rssBytes = resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        }
        s.uptimeSeconds = std::chrono::duration<float>(Clock::now() - started).count();
        return s;
    }
};

Server::Server(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Server::~Server() = default;

std::unique_ptr<Server> Server::Start(const ServerOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->log = options.logger ? options.logger : spdlog::default_logger();
    // A few spare slots so a full server can still tell newcomers it is full.
    // ENet numbers peers with 12 bits.
    impl->options.maxConnections = std::min<std::size_t>(options.maxConnections, 4000);
    impl->host =
        TransportHost::Listen(options.bind, options.port, impl->options.maxConnections + 16,
                              kMaxServerMessageBytes, error);
    if (!impl->host) {
        return nullptr;
    }
    impl->log->info("rotorstorm-server listening on {}:{} (protocol {})", options.bind,
                    impl->host->port(), kProtocolVersion);
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

std::uint16_t Server::port() const {
    return _impl->host->port();
}

void Server::Poll(std::uint32_t timeoutMs) {
    Impl& s = *_impl;
    TransportEvent ev;
    // Bounded, so a flood can't keep the periodic work from running.
    for (int n = 0; n < 8192 && s.host->Service(ev, n == 0 ? timeoutMs : 0); ++n) {
        switch (ev.type) {
            case TransportEvent::Type::Connect:
                s.OnConnect(ev.peer);
                break;
            case TransportEvent::Type::Disconnect:
                s.OnDisconnect(ev.peer);
                break;
            case TransportEvent::Type::Receive:
                s.OnReceive(ev.peer, ev.bytes);
                break;
            case TransportEvent::Type::None:
                break;
        }
    }
    s.Tick();
    s.host->Flush();
}

void Server::Shutdown(std::uint32_t timeoutMs) {
    Impl& s = *_impl;
    s.log->info("shutting down: {} connections told ServerShutdown", s.connections.size());
    for (auto& [peer, c] : s.connections) {
        if (!c->closing) {
            c->closing = true;
            s.host->Disconnect(peer, static_cast<std::uint32_t>(DisconnectCause::ServerShutdown));
        }
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    TransportEvent ev;
    while (!s.connections.empty() && Clock::now() < deadline) {
        if (s.host->Service(ev, 10) && ev.type == TransportEvent::Type::Disconnect) {
            s.OnDisconnect(ev.peer);
        }
    }
    s.connections.clear();
    s.rooms.clear();
}

StatusReport Server::status() const {
    return _impl->Status();
}

}  // namespace service
