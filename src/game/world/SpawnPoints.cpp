/*
 * Answers spawner lookups by id with the scene object that carries the match, or null when there
 * is none.
 */
#include "game/world/SpawnPoints.h"

#include "engine/scene/Scene.h"
#include "game/world/BotSpawner.h"
#include "game/world/PlayerSpawner.h"

namespace game {

void SpawnPoints::Install(engine::World& world) {
    // Every player spawn point calls this as it awakes, so repeated calls must leave the lookup
    // already in place.
    if (world.Get<SpawnerLookup>() == nullptr) {
        world.Set<SpawnerLookup>(&world.Ensure<SpawnPoints>());
    }
}

engine::SceneObject* SpawnPoints::FindPlayerSpawner(int id) const {
    PlayerSpawner* p = PlayerSpawner::Find(id);
    return p != nullptr ? &p->object() : nullptr;
}

engine::SceneObject* SpawnPoints::FindBotSpawner(const engine::SceneObject* platform,
                                                 int id) const {
    BotSpawner* s = BotSpawner::Find(id, platform);
    return s != nullptr ? &s->object() : nullptr;
}

}  // namespace game
