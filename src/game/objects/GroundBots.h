// How a ground unit gets its bot behaviour. The AI sits above the objects and implements this
// (registering it with world.Set<GroundBots>(...)); without one a ground unit stands idle.
#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class Character;

enum class GroundUnitKind { Turret, Vehicle };

class GroundBots {
public:
    virtual ~GroundBots() = default;
    // Attaches the behaviour for `kind` to `unit` and initialises it with the spawner the unit
    // came from (nullptr when none): it gives the unit its health, armour and weapon and mounts
    // the weapon (a turret on itself, a vehicle on its "weaponMount").
    virtual void Attach(Character& unit, GroundUnitKind kind, engine::SceneObject* spawner) = 0;
};

}  // namespace game
