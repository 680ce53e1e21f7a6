// A scene object's network identity: its view id (1..32767), owner, creator, the resource
// path it was created from and its instantiation data. Its behaviours (NetworkBehaviour
// components on the same object) send and receive its remote commands and write and read its
// state stream, in the order they stand on the object.
//
// An object placed in a scene names its view id in the field "viewId" (1..999, the same on
// every client; owned by the room); any other view gets its id when it wakes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/scene/Scene.h"
#include "game/net/Commands.h"
#include "game/net/NetValue.h"
#include "game/net/StateStream.h"

namespace game {

class Network;

class NetworkView final : public engine::Component {
public:
    static void DescribeFields(engine::FieldTable& t);

    std::int32_t viewId() const { return _viewId; }
    // The owning player's actor number; 0 for an object of the room (controlled by the master).
    std::int32_t ownerActor() const { return _owner; }
    std::int32_t creatorActor() const { return _creator; }
    bool isRoomObject() const { return _owner == 0; }
    // The owning player, or nullptr (a room object, or an owner who is not in the room).
    const RoomPlayer* owner() const;
    // Who decides for the object: the owner, or the master for a room object.
    std::int32_t controllerActor() const;
    // This client controls the object (always, offline).
    bool isMine() const;
    // The template's resource path for a created object; "" for one placed in a scene.
    const std::string& resourcePath() const { return _resourcePath; }
    const engine::InstanceData& instantiationData() const { return object().instantiationData(); }
    // The world's seam, or nullptr outside a world.
    Network* network() const;

    // Sends a remote command with typed arguments (NetValue types, enumerations, strings).
    template <class... A>
    void Send(std::string_view name, CommandTarget target, const A&... args) {
        SendValues(name, target, NetValues{ToNetValue(args)...});
    }
    void SendValues(std::string_view name, CommandTarget target, NetValues args);
    void RequestOwnership();
    void TransferOwnership(std::int32_t actorNumber);

    // Runs a received command on every component of this object whose type lists the name.
    // Returns "" when it ran, else why it was not run (unknown name, wrong arguments).
    std::string Receive(std::string_view name, std::span<const NetValue> args,
                        const CommandInfo& info);

    // One state send: every NetworkBehaviour of the object writes, in component order.
    void WriteState(StateStream& stream);
    // A received state: every behaviour reads, in the same order. False when the values did
    // not fit (the rest of the behaviours then read nothing).
    bool ReadState(StateStream& stream);

    void Awake() override;
    void OnDestroy() override;

private:
    friend class Network;

    std::int32_t _viewId = 0;
    std::int32_t _owner = 0;
    std::int32_t _creator = 0;
    std::string _resourcePath;
};

// Base of the components that speak for a networked object.
class NetworkBehaviour : public engine::Component {
public:
    // The view on this object or its nearest parent (shared by its behaviours), or nullptr.
    NetworkView* networkView() const;
    std::int32_t viewId() const;
    // This client controls the object; true for an object without a view (a local one).
    bool isMine() const;

    // Sends through the object's view; without one the command is dropped and logged.
    template <class... A>
    void Send(std::string_view name, CommandTarget target, const A&... args) {
        SendValues(name, target, NetValues{ToNetValue(args)...});
    }
    void SendValues(std::string_view name, CommandTarget target, NetValues args);

    // The state-stream handler: writes the object's state when stream.isWriting() (on the
    // controller), reads and applies it otherwise.
    virtual void OnNetworkState(StateStream& /*stream*/) {}

private:
    mutable engine::Ref<NetworkView> _view;
};

}  // namespace game
