// Who dealt how much to whom, for a match's record. A floor above the objects implements this
// and registers it with its world (world.Set<CombatTally>(...)); without one nothing is told.
#pragma once

namespace game {

class Character;

class CombatTally {
public:
    virtual ~CombatTally() = default;
    // `victim` lost `damage` points (health and armour together) on its owner's client, dealt
    // by `dealer` (none: a shooter that left, a block).
    virtual void OnDamage(const Character* dealer, const Character& victim, float damage) = 0;
};

}  // namespace game
