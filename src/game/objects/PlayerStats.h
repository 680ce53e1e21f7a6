// One character's match statistics. The natural ordering ranks players: more kills first, then
// more hits, then fewer deaths; crates, rank and the win flag play no part.
#pragma once

#include <cstdint>

#include "engine/core/Core.h"

namespace game {

class Character;

class PlayerStats {
public:
    engine::Ref<Character> player;
    bool isWin = false;
    std::int32_t rank = 0;
    std::int32_t kills = 0;
    std::int32_t hits = 0;
    std::int32_t deaths = 0;
    std::int32_t crates = 0;

    PlayerStats() = default;
    explicit PlayerStats(const Character* owner);

    // Negative when this record ranks before `other`, positive after, 0 when kills, hits and
    // deaths are all equal.
    int CompareTo(const PlayerStats& other) const;
    // Ranks before: what a plain sort of records (or of pointers to them) uses.
    friend bool operator<(const PlayerStats& a, const PlayerStats& b) { return a.CompareTo(b) < 0; }
};

}  // namespace game
