// The seam over the room service's client: a world plays in a room of rotorstorm-server.
//
// Installed for a world once its connection is in a room (it replaces the offline seam) and
// kept across scene loads, since the world outlives its scenes. The connection itself belongs
// to whoever made it (the lobby, the headless runner, a test); this only listens to it and
// turns its arrivals into the seam's deliveries:
// - a creation becomes a local copy (CreateLocal) with view id, owner and data in place
//   before any handler runs; a destroy removes the copy;
// - a command runs through DeliverCommand with the sender the server stamped;
// - a state runs through DeliverState with the server's receive time;
// - ownership, master switch and player-left events update the views and tell the listeners.
// The client writes the state of the objects this client controls at the room's rate, asking
// each view's behaviours through the writer registered here.
//
// Scene loads: the master's LoadLevel makes the room follow; from the load until the scene is
// in place the client holds its dispatch, so nothing of the new scene arrives into the old one.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame/Frame.h"
#include "game/net/Network.h"
#include "service/client/Client.h"

namespace game {

// Typed values between the seam and the service. Records travel as custom values with their
// wire bytes; the service's null has no place in the game's values and is refused.
service::Value ToServiceValue(const NetValue& value);
std::optional<NetValue> FromServiceValue(const service::Value& value, std::string& error);
service::ValueList ToServiceValues(const NetValues& values);
service::ValueList ToServiceValues(const engine::InstanceData& data);
// Nothing (and `error` says which value) when any value does not fit.
std::optional<NetValues> FromServiceValues(const service::ValueList& values, std::string& error);
std::optional<engine::InstanceData> ToInstanceData(const service::ValueList& values,
                                                   std::string& error);

class ServiceNetwork final : public Network,
                             public service::ClientListener,
                             public engine::FrameSystem {
public:
    // Installs itself as the world's seam and listens to `client`, which must outlive it.
    // Registers the four state records with the client's value types (once per client).
    ServiceNetwork(engine::World& world, service::Client& client);
    ~ServiceNetwork() override;

    service::Client& client() const { return *_client; }

    // Polls the connection: receives and dispatches (unless a scene load holds it), sends the
    // states and pings. Runs in the frame's network phase; tests call it directly.
    void Pump();
    void DispatchNetwork() override { Pump(); }

    // --- Network ---
    bool isOffline() const override { return false; }
    bool isConnected() const override { return _client->isConnected(); }
    bool inRoom() const override { return _client->inRoom(); }
    const RoomPlayer& localPlayer() const override;
    std::int32_t masterActor() const override { return _client->masterActor(); }
    std::span<const RoomPlayer> players() const override { return _players; }
    int serializationRate() const override { return _client->serializationRate(); }
    double serverTime() const override {
        return static_cast<double>(_client->serverTime()) / 1000.0;
    }
    int roundTripTime() const override { return _client->roundTripTime(); }
    std::string regionCode() const override { return _region; }
    // The region the connection was made to (the Ping readout shows it).
    void SetRegionCode(std::string code) { _region = std::move(code); }
    bool CloseRoom() override;
    bool LeaveRoom() override;
    void LoadLevel(const std::string& scene) override;

    NetworkView* Instantiate(std::string_view path, const engine::Vector3& position,
                             const engine::Quaternion& rotation,
                             engine::InstanceData data = {}) override;
    NetworkView* InstantiateRoomObject(std::string_view path, const engine::Vector3& position,
                                       const engine::Quaternion& rotation,
                                       engine::InstanceData data = {}) override;
    void Destroy(NetworkView& view) override;
    void SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                     NetValues args) override;
    void RequestOwnership(NetworkView& view) override;
    void TransferOwnership(NetworkView& view, std::int32_t actorNumber) override;

    // --- service::ClientListener ---
    void OnDisconnected(service::DisconnectCause cause) override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const service::Player& player) override;
    void OnPlayerLeftRoom(const service::Player& player) override;
    void OnMasterClientSwitched(const service::Player& newMaster) override;
    void OnPlayerNicknameChanged(const service::Player& player) override;
    void OnInstantiate(const service::NetworkObjectInfo& object) override;
    void OnDestroy(std::int16_t viewId) override;
    void OnState(std::int16_t viewId, const service::ValueList& values,
                 const service::MessageInfo& info) override;
    void OnRpc(std::int16_t viewId, const std::string& name, const service::ValueList& args,
               const service::MessageInfo& info) override;
    void OnOwnershipRequest(std::int16_t viewId, const service::Player& requester) override;
    void OnOwnershipTransferred(std::int16_t viewId, std::int32_t oldOwner,
                                std::int32_t newOwner) override;
    void OnLoadLevel(const std::string& level) override;

protected:
    void OnViewRegistered(NetworkView& view) override;
    void OnViewUnregistered(NetworkView& view) override;
    std::int32_t AllocateLocalViewId() override;

private:
    void RefreshPlayers();
    RoomPlayer PlayerOf(std::int32_t actor) const;
    // Loads `level` into the world and holds dispatch until it is in place.
    void HoldForLoad(const std::string& level);

    // What a state writer last sent, and when.
    struct LastState {
        service::ValueList values;
        std::chrono::steady_clock::time_point sent;
    };
    static constexpr std::chrono::milliseconds kUnchangedStateInterval{1000};

    service::Client* _client;
    std::map<std::int16_t, LastState> _lastStates;
    std::vector<RoomPlayer> _players;
    RoomPlayer _local;
    std::string _region;
    bool _holding = false;
};

}  // namespace game
