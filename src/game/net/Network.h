// The network seam: the one interface through which the game's objects talk to the room
// service. Everything a match needs goes through it: remote commands by name to all clients,
// the master client or one player (the sender stamped on each); networked objects created from
// a resource path with instantiation data, owned by a player or by the room; ownership
// requests and transfers; the per-object state streams; who is master, who we are, whether we
// are connected at all.
//
// A world reaches its seam with Network::Of(world) (or world.Get<Network>()). A world that has
// none gets the offline one (OfflineNetwork) on first use; the room service's client installs
// itself in its place by being constructed for the world, so nothing in the objects changes
// between offline and online play.
//
// View ids: 1..999 are the ids of objects placed in a scene (the same on every client, owned
// by the room); created objects take ids from 1000 up to 32767.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Core.h"
#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "game/core/Connection.h"
#include "game/net/Commands.h"
#include "game/net/StateStream.h"

namespace engine {
class World;
}

namespace game {

class NetworkView;

// The room's events, for components that follow them: implement this and join with
// Network::AddCallbacks(component). Every hook has an empty default.
class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    // The connection was lost; `cause` is the service's name for why ("Timeout", ...).
    virtual void OnDisconnected(const std::string& /*cause*/) {}
    virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
    // Someone asks for an object this client controls; answer with TransferOwnership (or not).
    virtual void OnOwnershipRequest(NetworkView& /*view*/, const RoomPlayer& /*requester*/) {}
    virtual void OnOwnershipTransferred(NetworkView& /*view*/, std::int32_t /*previousOwner*/) {}
};

class Network : public Connection {
public:
    static constexpr std::int32_t kMaxViewId = 32767;
    static constexpr std::int32_t kMaxSceneViewId = 999;

    // Installs this seam as the world's (replacing any other); the world must outlive it.
    explicit Network(engine::World& world);
    virtual ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The world's seam; a world without one gets an offline seam, owned by the world.
    static Network& Of(engine::World& world);
    engine::World& world() const { return *_world; }

    // --- the connection and the room -----------------------------------------------------
    bool isOffline() const override = 0;
    // Connected to a server (never when offline).
    virtual bool isConnected() const = 0;
    virtual bool inRoom() const = 0;
    virtual const RoomPlayer& localPlayer() const = 0;
    virtual std::int32_t masterActor() const = 0;
    virtual std::span<const RoomPlayer> players() const = 0;
    // State sends per second of the objects this client controls.
    virtual int serializationRate() const = 0;
    // The service's clock in seconds (offline: this client's own real time).
    virtual double serverTime() const = 0;
    // Smoothed round trip in milliseconds (0 offline).
    virtual int roundTripTime() const = 0;
    // Master only: no more joins and off the room list. False when not possible.
    virtual bool CloseRoom() = 0;
    // Leaves the room (its players see this client go). False when not in one.
    virtual bool LeaveRoom() = 0;
    // The master's load makes the room follow; offline it is a plain scene load.
    virtual void LoadLevel(const std::string& scene) = 0;

    bool isMaster() const { return masterActor() == localPlayer().actorNumber; }
    const RoomPlayer* masterClient() const { return FindPlayer(masterActor()); }
    const RoomPlayer* FindPlayer(std::int32_t actorNumber) const;
    const RoomPlayer* FindPlayerByUserId(std::string_view userId) const;

    // --- networked objects -----------------------------------------------------------------
    // Creates the object from the template at `path` on every client, owned by this client;
    // the local copy exists when this returns, and its view id, owner and `data` are in place
    // before any of its handlers run. nullptr (logged) when it cannot be made.
    virtual NetworkView* Instantiate(std::string_view path, const engine::Vector3& position,
                                     const engine::Quaternion& rotation,
                                     engine::InstanceData data = {}) = 0;
    // The same, owned by the room (controlled by the master). Master only.
    virtual NetworkView* InstantiateRoomObject(std::string_view path,
                                               const engine::Vector3& position,
                                               const engine::Quaternion& rotation,
                                               engine::InstanceData data = {}) = 0;
    // Destroys the object on every client (its owner or the master only).
    virtual void Destroy(NetworkView& view) = 0;
    // The live view with that id, or nullptr.
    NetworkView* Find(std::int32_t viewId) const;
    // Who decides for the object: its owner, or the master for a room object.
    std::int32_t ControllerOf(const NetworkView& view) const;
    bool IsMine(const NetworkView& view) const;

    // --- remote commands -------------------------------------------------------------------
    virtual void SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                             NetValues args) = 0;
    // A command that arrived (the sender stamped by the service): runs it on the view's
    // object, or drops and logs it (unknown view, unknown name, wrong arguments).
    void DeliverCommand(std::int32_t viewId, std::string_view name, std::span<const NetValue> args,
                        const CommandInfo& info);

    // --- ownership -------------------------------------------------------------------------
    // Asks the object's controller for ownership (offline: granted at once).
    virtual void RequestOwnership(NetworkView& view) = 0;
    // Hands the object to a player (its controller only).
    virtual void TransferOwnership(NetworkView& view, std::int32_t actorNumber) = 0;

    // --- state streams ---------------------------------------------------------------------
    // A state that arrived for an object: read by its behaviours. False (logged) when the view
    // is unknown or the values did not fit what its behaviours read.
    bool DeliverState(std::int32_t viewId, StateStream& stream);

    // --- listeners -------------------------------------------------------------------------
    // `listener` implements NetworkCallbacks; held by handle, so a destroyed one is skipped.
    void AddCallbacks(engine::Component& listener);
    void RemoveCallbacks(engine::Component& listener);

    // --- views (called by NetworkView) -----------------------------------------------------
    // Gives a view that has no identity yet its id: a scene id 1..999 when its field holds a
    // free one (owned by the room), otherwise a fresh id owned by this client.
    void Register(NetworkView& view);
    void Unregister(NetworkView& view);

protected:
    // The local copy of a networked object: the template from the world's asset database,
    // copied with its root view given `viewId`, `owner` and `creator` and with `data`
    // attached, all before any handler runs. nullptr (logged) when the template is missing.
    NetworkView* CreateLocal(std::string_view path, const engine::Vector3& position,
                             const engine::Quaternion& rotation, engine::InstanceData data,
                             std::int32_t viewId, std::int32_t owner, std::int32_t creator);
    // A free id of the created-object range, or 0 when all are taken.
    std::int32_t AllocateViewId();
    // The id of a view that woke without one (a local object nobody else knows); a service
    // seam keeps these clear of the ids the server hands out.
    virtual std::int32_t AllocateLocalViewId() { return AllocateViewId(); }
    // A free id counted down from the top of the range, or 0.
    std::int32_t AllocateViewIdFromTop() const;
    // Changes the owner and tells the listeners.
    void SetOwner(NetworkView& view, std::int32_t owner);
    // A view took or gave up its id (a service client registers scene objects and state
    // writers here).
    virtual void OnViewRegistered(NetworkView& /*view*/) {}
    virtual void OnViewUnregistered(NetworkView& /*view*/) {}

    template <class F>
    void NotifyCallbacks(F&& call) {
        const std::vector<engine::Ref<engine::Component>> listeners = _listeners;
        for (const auto& ref : listeners) {
            if (auto* cb = dynamic_cast<NetworkCallbacks*>(ref.get())) {
                call(*cb);
            }
        }
    }

private:
    bool Place(NetworkView& view, std::int32_t viewId, std::int32_t owner, std::int32_t creator);
    bool IsFree(std::int32_t viewId) const;

    engine::World* _world;
    std::vector<engine::Ref<NetworkView>> _views;  // by view id
    std::vector<engine::Ref<engine::Component>> _listeners;
    std::int32_t _nextViewId = kMaxSceneViewId + 1;
};

}  // namespace game
