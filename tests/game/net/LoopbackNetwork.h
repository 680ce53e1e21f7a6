// Several clients of one room in one process, each with its own world: a stand-in for the
// room service that routes creations, commands, ownership and state streams between the
// worlds exactly as the seam promises, stamping the real sender. Records in state streams
// travel as their wire bytes. It shows that the objects' code written against the seam sees
// the same behaviour online as offline, and that the seam has what a service client needs.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/net/Network.h"
#include "game/net/NetworkView.h"

namespace game::testing {

class LoopbackNetwork;

struct LoopbackRoom {
    std::vector<LoopbackNetwork*> clients;
    std::vector<RoomPlayer> players;
    std::int32_t master = 0;
    std::int32_t nextViewId = Network::kMaxSceneViewId + 1;
};

class LoopbackNetwork final : public Network {
public:
    LoopbackNetwork(engine::World& world, LoopbackRoom& room, RoomPlayer me)
        : Network(world), _room(&room), _me(std::move(me)) {
        room.clients.push_back(this);
        room.players.push_back(_me);
        if (room.master == 0) {
            room.master = _me.actorNumber;
        }
    }
    ~LoopbackNetwork() override { std::erase(_room->clients, this); }

    bool isOffline() const override { return false; }
    bool isConnected() const override { return true; }
    bool inRoom() const override { return true; }
    const RoomPlayer& localPlayer() const override { return _me; }
    std::int32_t masterActor() const override { return _room->master; }
    std::span<const RoomPlayer> players() const override { return _room->players; }
    int serializationRate() const override { return 10; }
    double serverTime() const override { return 0.0; }
    int roundTripTime() const override { return 0; }
    bool CloseRoom() override { return isMaster(); }
    bool LeaveRoom() override { return false; }
    void LoadLevel(const std::string&) override {}

    NetworkView* Instantiate(std::string_view path, const engine::Vector3& position,
                             const engine::Quaternion& rotation,
                             engine::InstanceData data = {}) override {
        return CreateEverywhere(path, position, rotation, std::move(data), _me.actorNumber);
    }
    NetworkView* InstantiateRoomObject(std::string_view path, const engine::Vector3& position,
                                       const engine::Quaternion& rotation,
                                       engine::InstanceData data = {}) override {
        if (!isMaster()) {
            return nullptr;  // only the master creates room objects
        }
        return CreateEverywhere(path, position, rotation, std::move(data), 0);
    }
    void Destroy(NetworkView& view) override {
        const std::int32_t id = view.viewId();
        for (LoopbackNetwork* c : _room->clients) {
            if (NetworkView* v = c->Find(id)) {
                c->world().Destroy(&v->object());
            }
        }
    }

    void SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                     NetValues args) override {
        CommandInfo info;
        info.sender = _me;  // what the server stamps: never what the sender claims
        info.viewId = view.viewId();
        for (LoopbackNetwork* c : _room->clients) {
            const std::int32_t actor = c->_me.actorNumber;
            const bool reaches =
                target.kind == CommandTarget::Kind::All ||
                (target.kind == CommandTarget::Kind::MasterClient && actor == _room->master) ||
                (target.kind == CommandTarget::Kind::Player && actor == target.actorNumber);
            if (reaches) {
                c->DeliverCommand(view.viewId(), name, args, info);
            }
        }
    }

    void RequestOwnership(NetworkView& view) override {
        const std::int32_t controller = ControllerOf(view);
        for (LoopbackNetwork* c : _room->clients) {
            if (c->_me.actorNumber == controller) {
                if (NetworkView* v = c->Find(view.viewId())) {
                    const RoomPlayer requester = _me;
                    c->NotifyCallbacks(
                        [&](NetworkCallbacks& cb) { cb.OnOwnershipRequest(*v, requester); });
                }
            }
        }
    }
    void TransferOwnership(NetworkView& view, std::int32_t actorNumber) override {
        if (!IsMine(view)) {
            return;  // only the controller hands an object over
        }
        for (LoopbackNetwork* c : _room->clients) {
            if (NetworkView* v = c->Find(view.viewId())) {
                c->SetOwner(*v, actorNumber);
            }
        }
    }

    // One beat of the serialisation rate: every view this client controls writes its state,
    // which travels (records as wire bytes) to every other client.
    void SendStates() {
        for (const auto& ref : _registered) {
            NetworkView* view = ref.get();
            if (view == nullptr || !IsMine(*view)) {
                continue;
            }
            StateStream out;
            view->WriteState(out);
            NetValues carried;
            for (const NetValue& v : out.values()) {
                std::array<std::uint8_t, 32> bytes{};
                std::size_t n = 0;
                if (const std::uint8_t code = EncodeWireRecord(v, bytes, n)) {
                    carried.push_back(*DecodeWireRecord(code, std::span(bytes).first(n)));
                } else {
                    carried.push_back(v);
                }
            }
            for (LoopbackNetwork* c : _room->clients) {
                if (c != this) {
                    StateStream in{NetValues(carried)};
                    c->DeliverState(view->viewId(), in);
                }
            }
        }
    }

    // The master left: the room names the next player.
    void Leave() {
        std::erase_if(_room->players,
                      [&](const RoomPlayer& p) { return p.actorNumber == _me.actorNumber; });
        if (_room->master == _me.actorNumber && !_room->players.empty()) {
            _room->master = _room->players.front().actorNumber;
        }
    }

protected:
    void OnViewRegistered(NetworkView& view) override { _registered.emplace_back(&view); }

private:
    NetworkView* CreateEverywhere(std::string_view path, const engine::Vector3& position,
                                  const engine::Quaternion& rotation, engine::InstanceData data,
                                  std::int32_t owner) {
        const std::int32_t id = _room->nextViewId++;
        NetworkView* mine = nullptr;
        for (LoopbackNetwork* c : _room->clients) {
            NetworkView* v =
                c->CreateLocal(path, position, rotation, data, id, owner, _me.actorNumber);
            if (c == this) {
                mine = v;
            }
        }
        return mine;
    }

    LoopbackRoom* _room;
    RoomPlayer _me;
    std::vector<engine::Ref<NetworkView>> _registered;
};

}  // namespace game::testing
