// What the damageable objects ask of the match lifecycle, which sits above them and
// implements this (registering itself with world.Set<MatchRules>(this) while it lives). A world
// without one (a test scene, a menu preview) gets the defaults below.
#pragma once

#include "engine/math/Math.h"
#include "game/objects/ObjectType.h"

namespace engine {
class World;
}

namespace game {

class Character;

class MatchRules {
public:
    virtual ~MatchRules() = default;
    // The match's player test: `type` is one of the match's player object types.
    virtual bool IsPlayer(ObjectType type) const = 0;
    // The HUD colour of the local player and of characters without a team.
    virtual engine::Color playerColor() const = 0;
    virtual engine::Color botPlayerColor() const = 0;
    // The match has ended: damage is no longer applied.
    virtual bool isGameCompleted() const = 0;
    // The character's 1-based place among the match's players (most kills, then hits, then
    // fewest deaths); 0 without a match to rank it in.
    virtual int PlayerRank(const Character& player) const {
        (void)player;
        return 0;
    }

    // The world's rules, or nullptr.
    static const MatchRules* Of(const engine::World* world);
    // Defaults without a lifecycle: helicopters are the players, the data sheet's colours,
    // the match never completes.
    static bool IsPlayerIn(const engine::World* world, ObjectType type);
    static engine::Color PlayerColorIn(const engine::World* world);
    static engine::Color BotPlayerColorIn(const engine::World* world);
    static bool IsGameCompletedIn(const engine::World* world);
};

}  // namespace game
