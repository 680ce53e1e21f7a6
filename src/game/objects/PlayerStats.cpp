/*
 * Ranks two statistics records field by field, a later field counting only when the earlier ones
 * tie.
 */
#include "game/objects/PlayerStats.h"

#include "game/objects/Character.h"

namespace game {

PlayerStats::PlayerStats(const Character* owner) : player(owner) {}

// Kills 5 against 3 gives -1, whatever the hits.
int PlayerStats::CompareTo(const PlayerStats& other) const {
    if (kills != other.kills) {
        return kills > other.kills ? -1 : 1;
    }
    if (hits != other.hits) {
        return hits > other.hits ? -1 : 1;
    }
    if (deaths != other.deaths) {
        return deaths < other.deaths ? -1 : 1;
    }
    return 0;
}

}  // namespace game
