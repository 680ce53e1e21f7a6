// How a helicopter flown by no one gets its bot behaviour. The AI sits above the aircraft and
// implements this (world.Set<AircraftBots>(...)); without one a bot helicopter hangs where it
// spawned.
#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class BaseAircraft;

class AircraftBots {
public:
    virtual ~AircraftBots() = default;
    // Attaches the helicopter bot behaviour to `heli` and initialises it from the spawner
    // it came from (nullptr when none): vitals, weapon on the wing pivot, the flight motor.
    virtual void AttachPilot(BaseAircraft& aircraft, engine::SceneObject* spawner) = 0;
};

}  // namespace game
