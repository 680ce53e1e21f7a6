// The two kinds of ammunition, and what a weapon draws its rounds from.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"

namespace game {

// Machine-gun rounds and rockets; each weapon names the one it uses.
enum class AmmoType : std::int32_t { Mm30 = 0, M260 = 1 };

// The rounds a character carries (its inventory implements this on the character's object).
// A weapon asks it for its count and takes what it loads into its magazine.
class AmmoSupply {
public:
    virtual ~AmmoSupply() = default;
    virtual std::int32_t AmmoCount(AmmoType type) const = 0;
    // Removes up to `count` rounds (a count <= 0 removes nothing).
    virtual void TakeAmmo(AmmoType type, std::int32_t count) = 0;
};

}  // namespace game

RS_ENUM_NAMES(game::AmmoType, {"Mm30", 0}, {"M260", 1});
