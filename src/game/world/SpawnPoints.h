// How characters find the spawn point or bot spawner their creation data names: the map's
// registered points, offered to the objects below through SpawnerLookup.
#pragma once

#include "game/objects/SpawnerLookup.h"

namespace engine {
class World;
}

namespace game {

class SpawnPoints : public SpawnerLookup {
public:
    // Makes the world's lookup this one unless the world already has a lookup of its own.
    static void Install(engine::World& world);

    engine::SceneObject* FindPlayerSpawner(int id) const override;
    engine::SceneObject* FindBotSpawner(const engine::SceneObject* platform, int id) const override;
};

}  // namespace game
