// Where a character's fight reaches the floors above it: the kill board, the hit marker, the
// hit flash and the run's score. The HUD and the run's level manager implement it and register
// it with world.Set<CombatFeed>(...); without one these reports go nowhere.
#pragma once

#include <string_view>

#include "game/objects/ObjectType.h"

namespace game {

class BaseObject;

class CombatFeed {
public:
    virtual ~CombatFeed() = default;
    // A kill between two other players for the kill board.
    virtual void OnKillEntry(std::string_view killerId, std::string_view victimId,
                             DamageType damageType) = 0;
    // A character lost outside the play zone, for the kill board.
    virtual void OnZoneDeathEntry(std::string_view victimId) = 0;
    // The local player's projectile dealt `damage` (the hit marker).
    virtual void OnHitMarker(float damage) = 0;
    // The local player's character was hit (the hit flash).
    virtual void OnBulletDamage(DamageType damageType) = 0;
    // The local player destroyed `victim`: a character, a building or a block (the run's score).
    virtual void OnEnemyDestroyed(BaseObject& victim) = 0;
};

}  // namespace game
