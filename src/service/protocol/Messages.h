// The messages of the room service. Each message is one ENet packet: a kind byte, then the
// fields of that kind in the order of its Fields() table (which drives encoding, decoding and
// the log names). Fields named `sender`, `owner`, `requester` and `serverTime` are written by
// the server; whatever a client puts there is overwritten before relaying.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/protocol/Value.h"

namespace service {

struct PlayerInfo {
    std::int32_t actor = 0;
    std::string userId;
    std::string nickname;
    template <class F>
    void Fields(F& f) {
        f(actor), f(userId), f(nickname);
    }
    bool operator==(const PlayerInfo&) const = default;
};

struct RoomInfo {
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    std::uint8_t playerCount = 0;
    std::uint8_t maxPlayers = 0;
    Properties properties;  // the lobby-visible ones only
    template <class F>
    void Fields(F& f) {
        f(name), f(isOpen), f(isVisible), f(playerCount), f(maxPlayers), f(properties);
    }
};

struct StateEntry {
    std::int16_t viewId = 0;
    ValueList values;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(values);
    }
};

// Where a remote command goes.
enum class RpcTarget : std::uint8_t { All = 0, Others = 1, MasterClient = 2, Player = 3 };

// --- client to server (some are relayed back with the server's fields filled) ---

struct Hello {
    std::string appId;
    std::uint16_t version = 0;
    std::string nickname;
    template <class F>
    void Fields(F& f) {
        f(appId), f(version), f(nickname);
    }
};
struct Ping {
    std::uint32_t clientTime = 0;
    template <class F>
    void Fields(F& f) {
        f(clientTime);
    }
};
struct SetNickname {
    std::string nickname;
    template <class F>
    void Fields(F& f) {
        f(nickname);
    }
};
struct JoinLobby {
    template <class F>
    void Fields(F&) {}
};
struct LeaveLobby {
    template <class F>
    void Fields(F&) {}
};
struct CreateRoom {
    std::uint8_t maxPlayers = 0;  // 0: the server's limit
    bool isVisible = true;
    bool isOpen = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;
    template <class F>
    void Fields(F& f) {
        f(maxPlayers), f(isVisible), f(isOpen), f(properties), f(lobbyKeys);
    }
};
struct JoinRoom {
    std::string name;
    template <class F>
    void Fields(F& f) {
        f(name);
    }
};
struct LeaveRoom {
    template <class F>
    void Fields(F&) {}
};
struct SetRoomProperties {
    bool setOpen = false;
    bool isOpen = true;
    bool setVisible = false;
    bool isVisible = true;
    Properties properties;  // merged into the room's
    template <class F>
    void Fields(F& f) {
        f(setOpen), f(isOpen), f(setVisible), f(isVisible), f(properties);
    }
};
struct Instantiate {
    std::int16_t viewId = 0;
    std::string prefab;
    Vector3 position;
    Quaternion rotation;
    bool roomOwned = false;
    ValueList data;
    std::int32_t sender = 0;
    std::int32_t owner = 0;  // 0: the room (controlled by the master)
    std::uint32_t serverTime = 0;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(prefab), f(position), f(rotation), f(roomOwned), f(data), f(sender), f(owner),
            f(serverTime);
    }
};
struct Destroy {
    std::int16_t viewId = 0;
    std::int32_t sender = 0;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(sender);
    }
};
// One serialisation tick of a client: the state of every object it controls.
struct State {
    std::uint32_t serverTime = 0;  // when the server received it
    std::vector<StateEntry> entries;
    template <class F>
    void Fields(F& f) {
        f(serverTime), f(entries);
    }
};
struct Rpc {
    std::int16_t viewId = 0;
    std::string name;
    RpcTarget target = RpcTarget::All;
    std::int32_t targetActor = 0;  // for RpcTarget::Player
    ValueList args;
    std::int32_t sender = 0;
    std::uint32_t serverTime = 0;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(name), f(target), f(targetActor), f(args), f(sender), f(serverTime);
    }
};
struct RequestOwnership {
    std::int16_t viewId = 0;
    std::int32_t requester = 0;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(requester);
    }
};
struct TransferOwnership {
    std::int16_t viewId = 0;
    std::int32_t newOwner = 0;  // 0: give it to the room
    template <class F>
    void Fields(F& f) {
        f(viewId), f(newOwner);
    }
};
struct LoadLevel {
    std::string level;
    std::int32_t sender = 0;
    template <class F>
    void Fields(F& f) {
        f(level), f(sender);
    }
};
struct RequestViewIds {
    template <class F>
    void Fields(F&) {}
};
struct StatusRequest {
    std::string token;  // the server's status token, for its process figures; empty: none
    template <class F>
    void Fields(F& f) {
        f(token);
    }
};

// --- server to client ---

struct Welcome {
    std::string userId;
    std::int32_t actor = 0;
    std::uint32_t serverTime = 0;
    std::uint16_t serializationRate = kDefaultSerializationRate;
    template <class F>
    void Fields(F& f) {
        f(userId), f(actor), f(serverTime), f(serializationRate);
    }
};
struct Pong {
    std::uint32_t clientTime = 0;
    std::uint32_t serverTime = 0;
    template <class F>
    void Fields(F& f) {
        f(clientTime), f(serverTime);
    }
};
struct JoinedLobby {
    template <class F>
    void Fields(F&) {}
};
struct RoomList {
    std::vector<RoomInfo> rooms;
    template <class F>
    void Fields(F& f) {
        f(rooms);
    }
};
struct JoinedRoom {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;
    std::int32_t master = 0;
    std::vector<PlayerInfo> players;  // in join order, the joiner last
    std::string level;                // the master's loaded level, empty when none yet
    std::int16_t viewIdStart = 0;     // the joiner's first block of view ids
    std::uint16_t viewIdCount = 0;
    template <class F>
    void Fields(F& f) {
        f(name), f(maxPlayers), f(isOpen), f(isVisible), f(properties), f(lobbyKeys), f(master),
            f(players), f(level), f(viewIdStart), f(viewIdCount);
    }
};
struct LeftRoom {
    template <class F>
    void Fields(F&) {}
};
struct OperationFailed {
    std::uint8_t operation = 0;  // the MessageKind of the refused request
    std::int16_t code = 0;       // an ErrorCode
    std::string message;
    template <class F>
    void Fields(F& f) {
        f(operation), f(code), f(message);
    }
};
struct PlayerJoined {
    PlayerInfo player;
    template <class F>
    void Fields(F& f) {
        f(player);
    }
};
struct PlayerLeft {
    std::int32_t actor = 0;
    template <class F>
    void Fields(F& f) {
        f(actor);
    }
};
struct MasterChanged {
    std::int32_t master = 0;
    template <class F>
    void Fields(F& f) {
        f(master);
    }
};
struct NicknameChanged {
    std::int32_t actor = 0;
    std::string nickname;
    template <class F>
    void Fields(F& f) {
        f(actor), f(nickname);
    }
};
struct RoomPropertiesChanged {
    std::int32_t sender = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;  // only the keys that changed (merged into the room's set)
    template <class F>
    void Fields(F& f) {
        f(sender), f(isOpen), f(isVisible), f(properties);
    }
};
struct OwnershipChanged {
    std::int16_t viewId = 0;
    std::int32_t oldOwner = 0;
    std::int32_t newOwner = 0;
    std::int32_t sender = 0;
    template <class F>
    void Fields(F& f) {
        f(viewId), f(oldOwner), f(newOwner), f(sender);
    }
};
struct ViewIdBlock {
    std::int16_t start = 0;
    std::uint16_t count = 0;
    template <class F>
    void Fields(F& f) {
        f(start), f(count);
    }
};
struct StatusReport {
    std::uint32_t rooms = 0;
    std::uint32_t players = 0;  // connections inside a room
    std::uint32_t connections = 0;
    float messagesInPerSecond = 0;
    float messagesOutPerSecond = 0;
    float bytesInPerSecond = 0;
    float bytesOutPerSecond = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t dropped = 0;  // messages refused by a rule
    std::uint32_t pid = 0;
    float cpuSeconds = 0;
    std::uint64_t rssBytes = 0;
    float uptimeSeconds = 0;
    template <class F>
    void Fields(F& f) {
        f(rooms), f(players), f(connections), f(messagesInPerSecond), f(messagesOutPerSecond),
            f(bytesInPerSecond), f(bytesOutPerSecond), f(messagesIn), f(messagesOut), f(bytesIn),
            f(bytesOut), f(dropped), f(pid), f(cpuSeconds), f(rssBytes), f(uptimeSeconds);
    }
};

// --- a cluster of servers sharing one lobby ---

// A node of the cluster and the address its clients connect to.
struct NodeAddress {
    std::string node;
    std::string address;  // "host:port"
    template <class F>
    void Fields(F& f) {
        f(node), f(address);
    }
    bool operator==(const NodeAddress&) const = default;
};
// The room asked for (or the node that should hold a new one) is on another node: the client
// connects there and asks again. operation is the kind of the request being sent on.
struct Redirect {
    std::uint8_t operation = 0;
    std::string room;  // empty for a creation
    std::string node;
    std::string address;
    template <class F>
    void Fields(F& f) {
        f(operation), f(room), f(node), f(address);
    }
};
// The live nodes; a client follows a redirect only to one of them.
struct NodeList {
    std::vector<NodeAddress> nodes;
    template <class F>
    void Fields(F& f) {
        f(nodes);
    }
};
// A creation sent on by a redirect: the node makes the room itself and sends it nowhere else.
struct CreateRoomHere : CreateRoom {};

// --- leaderboards (kinds 37 on) ---

// Boards are kept per mode; the byte is the game mode cut to one byte (HeliRun 101, Solo 200,
// Team 201).
enum class BoardMode : std::uint8_t { HeliRun = 101, Solo = 200, Team = 201 };

// C→S. An empty playerId asks for a new account; the answer carries its secret, once.
struct BoardSignIn {
    std::string playerId;
    std::string secret;
    template <class F>
    void Fields(F& f) {
        f(playerId), f(secret);
    }
};
// C→S. A Solo or Team score counts only for a match the sender was in when its master ended
// it, once; a HeliRun score is bounded and rate-limited.
struct BoardPost {
    std::uint8_t mode = 0;
    std::int32_t score = 0;
    template <class F>
    void Fields(F& f) {
        f(mode), f(score);
    }
};
// C→S. The best `top` entries (at most kMaxBoardTop) and the sender's own rank.
struct BoardQuery {
    std::uint8_t mode = 0;
    std::uint8_t top = 10;
    template <class F>
    void Fields(F& f) {
        f(mode), f(top);
    }
};
// S→C. ok false: refused, with the reason. secret is set only for a new account.
struct BoardSignedIn {
    bool ok = false;
    std::string playerId;
    std::string secret;
    std::string reason;
    template <class F>
    void Fields(F& f) {
        f(ok), f(playerId), f(secret), f(reason);
    }
};
struct BoardPosted {
    std::uint8_t mode = 0;
    std::int32_t score = 0;
    bool ok = false;
    std::string reason;
    template <class F>
    void Fields(F& f) {
        f(mode), f(score), f(ok), f(reason);
    }
};
struct BoardEntry {
    std::uint32_t rank = 0;  // 1 for the best
    std::string name;
    std::int32_t score = 0;
    template <class F>
    void Fields(F& f) {
        f(rank), f(name), f(score);
    }
    bool operator==(const BoardEntry&) const = default;
};
struct BoardPage {
    std::uint8_t mode = 0;
    std::vector<BoardEntry> entries;
    std::uint32_t ownRank = 0;  // 0: no score of the sender's on this board
    std::int32_t ownScore = 0;
    std::uint32_t total = 0;
    template <class F>
    void Fields(F& f) {
        f(mode), f(entries), f(ownRank), f(ownScore), f(total);
    }
};
inline constexpr std::uint8_t kMaxBoardTop = 100;

// The kind byte of a message is its index in this list plus one; append only.
using Message =
    std::variant<Hello, Ping, SetNickname, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, LeaveRoom,
                 SetRoomProperties, Instantiate, Destroy, State, Rpc, RequestOwnership,
                 TransferOwnership, LoadLevel, RequestViewIds, StatusRequest, Welcome, Pong,
                 JoinedLobby, RoomList, JoinedRoom, LeftRoom, OperationFailed, PlayerJoined,
                 PlayerLeft, MasterChanged, NicknameChanged, RoomPropertiesChanged,
                 OwnershipChanged, ViewIdBlock, StatusReport, Redirect, NodeList, CreateRoomHere,
                 BoardSignIn, BoardPost, BoardQuery, BoardSignedIn, BoardPosted, BoardPage>;

template <class T, class V = Message>
struct KindOf;
template <class T, class... Ts>
struct KindOf<T, std::variant<Ts...>> {
    static constexpr std::uint8_t value = [] {
        std::uint8_t i = 1;
        ((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        return i;
    }();
};
template <class T>
inline constexpr std::uint8_t kKindOf = KindOf<T>::value;

inline std::uint8_t KindOfMessage(const Message& m) {
    return static_cast<std::uint8_t>(m.index() + 1);
}
// The message's type name ("Instantiate"), or "kind N" for an unknown kind.
std::string KindName(std::uint8_t kind);

// Appends the encoded message to out.
void Encode(const Message& message, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> Encode(const Message& message);

// Decodes one whole packet. On failure returns false with "byte N: message" in error; trailing
// bytes after the last field are a failure too.
bool Decode(std::span<const std::uint8_t> packet, Message& out, std::string& error);

}  // namespace service
