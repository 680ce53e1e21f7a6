/*
 * Binds each effects class to the type name it is registered under in the engine's global
 * registry, then calls the showcase's own registration, so a single call covers both groups.
 */
#include "game/effects/EffectsComponents.h"

#include "engine/scene/Scene.h"
#include "game/effects/Decal.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsShowcase.h"
#include "game/effects/Impact.h"
#include "game/effects/PhysicsObject.h"
#include "game/effects/SoundManager.h"

namespace game {

void RegisterEffectsComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Add<PhysicsObject>("PhysicsObject");
    registry.Add<Impact>("Impact");
    registry.Add<Effect>("Effect");
    registry.Add<Decal>("Decal");
    registry.Add<SoundManager>("SoundManager");
    registry.Add<SoundObject>("SoundObject");
    RegisterEffectsShowcaseComponents();
}

}  // namespace game
