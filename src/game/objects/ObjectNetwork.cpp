/*
 * Finds the network registered in a world; a null world yields nullptr.
 */
#include "game/objects/ObjectNetwork.h"

#include "engine/scene/World.h"

namespace game {

ObjectNetwork* ObjectNetwork::Of(const engine::World* world) {
    return world != nullptr ? world->Get<ObjectNetwork>() : nullptr;
}

}  // namespace game
