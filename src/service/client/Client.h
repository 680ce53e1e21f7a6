// The client library the game talks to. Polled: the game calls Service() once per frame and
// every callback, remote command and state stream is delivered from inside it, on the caller's
// thread. The same interface works offline (no server): connected is false, the local player
// is master with user id "u-1", and commands and creations run locally at once.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "service/protocol/Limits.h"
#include "service/protocol/Messages.h"
#include "service/protocol/Value.h"

namespace spdlog {
class logger;
}

namespace service {

class TransportHost;
class Regions;

struct Player {
    std::int32_t actor = 0;
    std::string userId;
    std::string nickname;
};

struct RoomOptions {
    std::uint8_t maxPlayers = 0;  // 0: the server's limit
    bool isVisible = true;
    bool isOpen = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;  // which properties the room list shows
};

struct RoomState {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;
    std::string level;  // the level the master last loaded
};

struct NetworkObjectInfo {
    std::int16_t viewId = 0;
    std::string prefab;
    Vector3 position;
    Quaternion rotation;
    ValueList data;
    std::int32_t owner = 0;  // 0: the room (controlled by the master)
    std::int32_t creator = 0;
    bool isScene = false;
};

struct MessageInfo {
    std::int32_t sender = 0;       // stamped by the server: who sent it
    std::uint32_t serverTime = 0;  // when the server received it (ms, server clock)
};

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, Joining, InRoom };

// Callbacks; every one has an empty default. Listeners are called in the order they were added.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void OnConnected() {}
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnJoinedLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnJoinedRoom() {}
    virtual void OnCreateRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const Player& /*player*/) {}
    virtual void OnPlayerLeftRoom(const Player& /*player*/) {}
    virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
    virtual void OnRoomPropertiesUpdate(const Properties& /*properties*/) {}
    virtual void OnPlayerNicknameChanged(const Player& /*player*/) {}
    // View id, owner and data are set before this runs; for the creator it runs inside
    // Instantiate(), for everyone else when the creation arrives.
    virtual void OnInstantiate(const NetworkObjectInfo& /*object*/) {}
    virtual void OnDestroy(std::int16_t /*viewId*/) {}
    virtual void OnState(std::int16_t /*viewId*/, const ValueList& /*values*/,
                         const MessageInfo& /*info*/) {}
    virtual void OnRpc(std::int16_t /*viewId*/, const std::string& /*name*/,
                       const ValueList& /*args*/, const MessageInfo& /*info*/) {}
    // Delivered only to the object's controller.
    virtual void OnOwnershipRequest(std::int16_t /*viewId*/, const Player& /*requester*/) {}
    virtual void OnOwnershipTransferred(std::int16_t /*viewId*/, std::int32_t /*oldOwner*/,
                                        std::int32_t /*newOwner*/) {}
    // Dispatch is held from here until SetMessageQueueRunning(true) (online).
    virtual void OnLoadLevel(const std::string& /*level*/) {}
    // The leaderboards' answers (a refusal has ok false and the server's reason).
    virtual void OnBoardSignedIn(const BoardSignedIn& /*answer*/) {}
    virtual void OnBoardPosted(const BoardPosted& /*answer*/) {}
    virtual void OnBoardPage(const BoardPage& /*page*/) {}
};

struct ClientOptions {
    std::string appId = std::string(kApplicationId);
    std::uint16_t protocolVersion = kProtocolVersion;
    std::uint32_t timeoutMs = 10000;  // no answer for this long: Timeout
    std::uint32_t pingIntervalMs = 1000;
    std::uint16_t stateRate = 0;  // state sends per second; 0: the server's serialisation rate
    std::size_t maxQueuedMessages = 100000;
    // The first state send after joining a room waits this long: clients that join together
    // need not send together.
    std::uint32_t statePhaseMs = 0;
    // Connects only to ask for the status report (no Hello, so it works on a full server);
    // lastStatus() fills in, and the server then closes the connection.
    bool statusOnly = false;
    std::string statusToken;                 // sent with a status-only request
    std::shared_ptr<spdlog::logger> logger;  // null: spdlog's default logger
};

class Client {
public:
    explicit Client(ClientOptions options = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void AddListener(ClientListener* listener);
    void RemoveListener(ClientListener* listener);
    CustomTypeRegistry& customTypes() { return _customTypes; }

    // --- connection ---
    bool Connect(const std::string& host, std::uint16_t port);
    // The server of a region code from regions.json; an unknown code reports InvalidRegion.
    bool ConnectToRegion(const Regions& regions, const std::string& code);
    void Disconnect();
    // Offline: no server; OnConnectedToMaster follows at the next Service().
    void SetOfflineMode(bool offline);
    // Receives, dispatches (unless held), sends pings and the state streams.
    void Service();

    // --- lobby and rooms ---
    void SetNickname(const std::string& nickname);
    bool JoinLobby();
    bool LeaveLobby();
    bool CreateRoom(const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool LeaveRoom();
    // Master only (false otherwise).
    bool SetRoomProperties(const Properties& properties);
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);

    // --- networked objects ---
    // Creates the object everywhere; the local copy exists at once (OnInstantiate runs before
    // this returns). Returns its view id, 0 when it can't (not in a room, no ids left, not
    // master for a room object).
    std::int16_t Instantiate(const std::string& prefab, const Vector3& position,
                             const Quaternion& rotation, const ValueList& data = {},
                             bool roomOwned = false);
    bool Destroy(std::int16_t viewId);
    // Objects placed in the map scene (ids 1..999), the same on every client.
    bool RegisterSceneObject(std::int16_t viewId);
    void UnregisterSceneObject(std::int16_t viewId);
    // The state of an object this client controls is written by `write` at the
    // serialisation rate; the writer is asked only while this client is the controller.
    void SetStateWriter(std::int16_t viewId, std::function<void(ValueList&)> write);
    void ClearStateWriter(std::int16_t viewId);

    bool Rpc(std::int16_t viewId, const std::string& name, RpcTarget target,
             const ValueList& args = {}, std::int32_t targetActor = 0);
    bool RequestOwnership(std::int16_t viewId);
    bool TransferOwnership(std::int16_t viewId, std::int32_t newOwner);

    // The master's load makes the room follow; anyone else loads only locally.
    void LoadLevel(const std::string& level);
    void SetMessageQueueRunning(bool running);
    bool isMessageQueueRunning() const { return _queueRunning; }

    // Asks the server for its status report (lastStatus() fills in later). With the server's
    // status token the report includes the process's pid, CPU time and memory.
    bool RequestStatus();
    bool RequestStatus(const std::string& token);
    const std::optional<StatusReport>& lastStatus() const { return _lastStatus; }

    // --- leaderboards (false when not connected and welcomed) ---
    // An empty player id asks for a new account; OnBoardSignedIn brings its secret, once.
    bool SignInToBoards(const std::string& playerId, const std::string& secret);
    bool PostBoardScore(BoardMode mode, std::int32_t score);
    bool QueryBoard(BoardMode mode, std::uint8_t top = 10);

    // --- queries ---
    ClientState state() const { return _state; }
    bool isOffline() const { return _offline; }
    bool isConnected() const;          // to a server (never offline)
    bool isConnectedAndReady() const;  // connected or offline, and welcomed
    bool inLobby() const { return _inLobby; }
    bool inRoom() const { return _state == ClientState::InRoom; }
    bool isMaster() const;
    std::int32_t actorNumber() const { return _actor; }
    const std::string& userId() const { return _userId; }
    const std::string& nickname() const { return _nickname; }
    std::int32_t masterActor() const { return _master; }
    const RoomState& room() const { return _room; }
    const std::vector<Player>& players() const { return _players; }
    const Player* FindPlayer(std::int32_t actor) const;
    const std::vector<RoomInfo>& roomList() const { return _roomList; }
    bool hasRoomList() const { return _hasRoomList; }
    const NetworkObjectInfo* object(std::int16_t viewId) const;
    std::int32_t ControllerOf(std::int16_t viewId) const;
    bool IsMine(std::int16_t viewId) const { return ControllerOf(viewId) == _actor; }
    // Smoothed round-trip time in milliseconds.
    int roundTripTime() const { return static_cast<int>(std::lround(_rtt)); }
    // The server's clock in milliseconds (offline: this client's own).
    std::uint32_t serverTime() const;
    std::uint16_t serializationRate() const { return _serializationRate; }
    DisconnectCause lastDisconnectCause() const { return _lastCause; }
    // ENet bytes this client has received and sent (no UDP/IP headers).
    std::uint64_t bytesReceived() const;
    std::uint64_t bytesSent() const;
    std::uint64_t datagramsReceived() const;
    // In a cluster: the live nodes the server told of (a redirect goes only to one of them),
    // and how many redirects this client has followed.
    const std::vector<NodeAddress>& nodes() const { return _nodes; }
    std::uint64_t redirectsFollowed() const { return _redirectsFollowed; }

private:
    void Send(const Message& m, std::uint8_t channel = kReliableChannel);
    void Queue(Message m);
    void Dispatch(Message& m);
    void HandleTransport();
    void SendStates();
    void SendPing();
    void Lost(DisconnectCause cause);
    void ServiceLeaving();
    void ResetRoom();
    std::int16_t TakeViewId();
    bool Valid(const ValueList& values, std::string_view what) const;
    std::uint32_t LocalMs() const;
    template <class F>
    void Each(F&& f);

    void On(Welcome& m);
    void On(Pong& m);
    void On(JoinedLobby& m);
    void On(RoomList& m);
    void On(JoinedRoom& m);
    void On(LeftRoom& m);
    void On(OperationFailed& m);
    void On(PlayerJoined& m);
    void On(PlayerLeft& m);
    void On(MasterChanged& m);
    void On(NicknameChanged& m);
    void On(RoomPropertiesChanged& m);
    void On(service::Instantiate& m);
    void On(service::Destroy& m);
    void On(State& m);
    void On(service::Rpc& m);
    void On(service::RequestOwnership& m);
    void On(OwnershipChanged& m);
    void On(service::LoadLevel& m);
    void On(ViewIdBlock& m);
    void On(StatusReport& m);
    void On(Redirect& m);
    void On(NodeList& m);
    void FailOperation(std::uint8_t operation, ErrorCode code, const std::string& message);
    void On(BoardSignedIn& m);
    void On(BoardPosted& m);
    void On(BoardPage& m);
    template <class T>
    void On(T& m);

    ClientOptions _options;
    std::shared_ptr<spdlog::logger> _log;
    CustomTypeRegistry _customTypes;
    std::vector<ClientListener*> _listeners;
    std::unique_ptr<TransportHost> _host;
    // After Disconnect(): the old connection, kept until the server has what was queued.
    std::unique_ptr<TransportHost> _leaving;
    std::uint32_t _leavingUntilMs = 0;
    std::deque<Message> _inbox;
    std::vector<std::uint8_t> _scratch;

    std::string _userId;
    std::string _nickname;
    RoomState _room;
    std::vector<Player> _players;
    std::vector<RoomInfo> _roomList;
    std::map<std::int16_t, NetworkObjectInfo> _objects;
    std::map<std::int16_t, std::function<void(ValueList&)>> _writers;
    std::deque<std::int16_t> _freeViewIds;
    std::optional<StatusReport> _lastStatus;
    std::vector<NodeAddress> _nodes;
    // A join or creation on its way to another node: asked again there once welcomed.
    struct Hop {
        std::uint8_t operation = 0;
        std::string room;
    };
    std::optional<Hop> _hop;
    int _hops = 0;
    RoomOptions _lastCreate;
    std::uint64_t _redirectsFollowed = 0;

    double _rtt = 0;
    double _clockOffset = 0;  // server ms minus local ms
    std::int64_t _createdNs;
    std::uint32_t _peer = 0;
    ClientState _state = ClientState::Disconnected;
    std::int32_t _actor = 0;
    std::int32_t _master = 0;
    std::int16_t _nextOfflineViewId = kMaxSceneViewId + 1;
    std::uint16_t _serializationRate = kDefaultSerializationRate;
    std::uint32_t _nextPingMs = 0;
    int _quickPings = 0;
    std::uint32_t _nextStateMs = 0;
    DisconnectCause _lastCause = DisconnectCause::ClientRequested;
    bool _offline = false;
    bool _welcomed = false;
    bool _inLobby = false;
    bool _invalidRegion = false;
    bool _queueRunning = true;
    bool _hasRoomList = false;
    bool _viewIdsRequested = false;
    bool _hasRtt = false;
};

}  // namespace service
