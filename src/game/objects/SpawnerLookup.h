// How a character finds the spawn point or bot spawner its creation data names. The map's
// spawn points and the bot roster sit above the objects and implement this, registering it
// with world.Set<SpawnerLookup>(...); without one no spawner is found.
#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class SpawnerLookup {
public:
    virtual ~SpawnerLookup() = default;
    // The player spawn point with that id, or nullptr.
    virtual engine::SceneObject* FindPlayerSpawner(int id) const = 0;
    // The bot spawner with that id on `platform` (none outside the run), or nullptr.
    virtual engine::SceneObject* FindBotSpawner(const engine::SceneObject* platform,
                                                int id) const = 0;
};

}  // namespace game
