// Where the match and the run hand a credited score to the online leaderboards, which sit above
// them; the leaderboards' side implements this and registers it with the world
// (world.Set<BoardPoster>(...)). Without one nothing is posted.
#pragma once

#include <cstdint>

#include "game/core/GameMode.h"

namespace game {

class BoardPoster {
public:
    virtual ~BoardPoster() = default;
    // Only called with a score the profile took; the poster decides whether anyone is signed in.
    virtual void PostScore(GameMode mode, std::int32_t score) = 0;
};

}  // namespace game
