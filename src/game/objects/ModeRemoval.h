// Whether an object is removed from the map in this match's mode. The map's helpers sit above
// the objects and implement this (registering it with world.Set<ModeRemoval>(...)); a world
// without one removes nothing.
#pragma once

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace game {

class ModeRemoval {
public:
    virtual ~ModeRemoval() = default;
    // `obj` (or one of its parents) carries a removal marker that applies in this mode.
    virtual bool IsDestroying(const engine::SceneObject& obj) const = 0;

    static bool IsDestroyingIn(const engine::World* world, const engine::SceneObject& obj);
};

}  // namespace game
