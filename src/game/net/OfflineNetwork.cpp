/*
 * Answers the network interface inside one process, with no connection behind it. A creation takes
 * a free view id and goes straight to CreateLocal. A command is stamped with the local player and
 * handed to DeliverCommand before SendCommand returns. Ownership calls reach SetOwner only when
 * the owner would really change.
 */
#include "game/net/OfflineNetwork.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/net/NetworkView.h"

namespace game {

OfflineNetwork::OfflineNetwork(engine::World& world) : Network(world) {
    // localPlayer() returns the front of this list, so the entry must exist before the first
    // caller asks; front() on an empty vector is undefined.
    _players.push_back({kLocalActor, "u-1", ""});
}

double OfflineNetwork::serverTime() const {
    return static_cast<double>(engine::Clock::realtime());
}

bool OfflineNetwork::LeaveRoom() {
    return false;  // no room to leave
}

bool OfflineNetwork::CloseRoom() {
    // Nobody can join an offline room anyway.
    return true;
}

void OfflineNetwork::LoadLevel(const std::string& scene) {
    world().LoadScene(scene);
}

NetworkView* OfflineNetwork::Instantiate(std::string_view path, const engine::Vector3& position,
                                         const engine::Quaternion& rotation,
                                         engine::InstanceData data) {
    const std::int32_t id = AllocateViewId();
    if (id == 0) {
        spdlog::error("Instantiate({}): every view id is taken", path);
        return nullptr;
    }
    return CreateLocal(path, position, rotation, std::move(data), id, kLocalActor, kLocalActor);
}

NetworkView* OfflineNetwork::InstantiateRoomObject(std::string_view path,
                                                   const engine::Vector3& position,
                                                   const engine::Quaternion& rotation,
                                                   engine::InstanceData data) {
    const std::int32_t id = AllocateViewId();
    if (id == 0) {
        spdlog::error("InstantiateRoomObject({}): every view id is taken", path);
        return nullptr;
    }
    // Owner 0 makes it a room object while the creator stays player 1. A later RequestOwnership
    // sees 0 != 1 and moves it to the local player.
    return CreateLocal(path, position, rotation, std::move(data), id, 0, kLocalActor);
}

void OfflineNetwork::Destroy(NetworkView& view) {
    world().Destroy(&view.object());
}

void OfflineNetwork::SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                                 NetValues args) {
    // Only a Player target can miss: with one player who is also the master, All and MasterClient
    // both run here. Player 2 is dropped, player 1 runs.
    if (target.kind == CommandTarget::Kind::Player && target.actorNumber != kLocalActor) {
        spdlog::warn("command {} for view {} to player {} dropped: no such player in the room",
                     name, view.viewId(), target.actorNumber);
        return;
    }
    CommandInfo info;
    info.sender = localPlayer();
    info.viewId = view.viewId();
    info.serverTime = serverTime();
    // The handlers run inside this call, so their effects are already in place when the sender
    // continues.
    DeliverCommand(view.viewId(), name, args, info);
}

void OfflineNetwork::RequestOwnership(NetworkView& view) {
    if (view.ownerActor() != kLocalActor) {
        SetOwner(view, kLocalActor);
    }
}

void OfflineNetwork::TransferOwnership(NetworkView& view, std::int32_t actorNumber) {
    if (actorNumber != kLocalActor) {
        spdlog::warn("ownership of view {} not transferred: player {} is not in the room",
                     view.viewId(), actorNumber);
        return;
    }
    // Only actor 1 gets this far; a view it already owns is left alone.
    if (view.ownerActor() != actorNumber) {
        SetOwner(view, actorNumber);
    }
}

}  // namespace game
