// Registration of the effects and sound component types.
#pragma once

namespace game {

// Registers PhysicsObject, Impact, Effect, Decal, SoundManager, SoundObject and the showcase
// drivers with the engine.
void RegisterEffectsComponents();

}  // namespace game
