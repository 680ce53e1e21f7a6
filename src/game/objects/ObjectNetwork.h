// What the damageable objects need of the network: who owns an object, who is master, the
// local user, ownership hand-over, and delivery of their remote commands to the right
// clients. The network seam implements it and registers it in the world
// (world.Set<ObjectNetwork>(...)); a world without one plays offline: every object is ours and
// a command runs at once on this copy, as the offline seam does.
//
// Received commands come back through the objects' Receive* entry points with the sender's
// actor number as the service reports it, so each object can check who may send what.
#pragma once

#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "game/objects/ObjectType.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace game {

class Character;

// Arguments of CmdApplyDamage as they travel.
struct DamageCommand {
    std::string damageOwnerId;
    float damageRate = 0.0f;
    DamageType damageType = DamageType::None;
    engine::Vector3 localHitPoint;
    engine::Vector3 localHitNormal;
};

class ObjectNetwork {
public:
    virtual ~ObjectNetwork() = default;

    virtual bool isOnline() const = 0;
    // Actor numbers: the local client's, the master's, and an object's owner (0: a room
    // object, which the master holds).
    virtual int localActor() const = 0;
    virtual int masterActor() const = 0;
    virtual int OwnerOf(const engine::SceneObject& obj) const = 0;
    virtual int ViewIdOf(const engine::SceneObject& obj) const = 0;
    // The service's user id of this client, and the actor of the room player with a user id
    // (0 when no such player is in the room).
    virtual std::string localUserId() const = 0;
    virtual int FindActorByUserId(std::string_view userId) const = 0;
    virtual void TransferOwnership(engine::SceneObject& obj, int actor) = 0;

    // Remote commands of a character, by name on the wire: CmdApplyDamage to one actor,
    // CmdWriteKill and CmdWriteZoneDead to all clients, the sender included.
    virtual void SendApplyDamage(Character& target, int actor, const DamageCommand& command) = 0;
    virtual void SendWriteKill(Character& target, std::string_view killOwnerId,
                               DamageType damageType) = 0;
    virtual void SendWriteZoneDead(Character& target) = 0;
    // A networked object the room owns, created on every client.
    virtual void InstantiateRoomObject(std::string_view path, const engine::Vector3& position,
                                       const engine::Quaternion& rotation) = 0;

    // The world's network, or nullptr offline.
    static ObjectNetwork* Of(const engine::World* world);
};

}  // namespace game
