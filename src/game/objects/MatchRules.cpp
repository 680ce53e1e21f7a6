/*
 * Looks up the rules registered in a world and answers with fixed defaults when the world is null
 * or has none, so callers need no null check.
 */
#include "game/objects/MatchRules.h"

#include "engine/scene/Scene.h"

namespace game {

const MatchRules* MatchRules::Of(const engine::World* world) {
    return world != nullptr ? world->Get<MatchRules>() : nullptr;
}

bool MatchRules::IsPlayerIn(const engine::World* world, ObjectType type) {
    const MatchRules* rules = Of(world);
    // Without rules, Heli gives true and Plane gives false.
    return rules != nullptr ? rules->IsPlayer(type) : type == ObjectType::Heli;
}

engine::Color MatchRules::PlayerColorIn(const engine::World* world) {
    const MatchRules* rules = Of(world);
    return rules != nullptr ? rules->playerColor() : engine::Color(0.25f, 1.0f, 0.35f, 1.0f);
}

engine::Color MatchRules::BotPlayerColorIn(const engine::World* world) {
    const MatchRules* rules = Of(world);
    return rules != nullptr ? rules->botPlayerColor() : engine::Color(1.0f, 0.62f, 0.10f, 1.0f);
}

bool MatchRules::IsGameCompletedIn(const engine::World* world) {
    const MatchRules* rules = Of(world);
    // The null test comes first, so a world without rules reads as not completed.
    return rules != nullptr && rules->isGameCompleted();
}

}  // namespace game
