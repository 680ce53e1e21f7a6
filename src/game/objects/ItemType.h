// The kinds of pick-ups and the three kinds of crates (the rounds are AmmoType's).
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"
#include "game/objects/AmmoType.h"

namespace game {

// Every item carries one of the seven kinds after None; the inventory's limits are by kind.
enum class ItemType : std::int32_t {
    None = 0,
    Crate = 1,
    Armor = 2,
    Medic = 3,
    Mm30 = 4,  // machine-gun rounds
    M260 = 5,  // rockets
    MachineGun = 6,
    RocketLauncher = 7,
};

enum class CrateType : std::int32_t { Player = 0, Medic = 1, Ammo = 2 };

const char* ItemTypeName(ItemType type);

}  // namespace game

RS_ENUM_NAMES(game::ItemType, {"None", 0}, {"Crate", 1}, {"Armor", 2}, {"Medic", 3}, {"Mm30", 4},
              {"M260", 5}, {"MachineGun", 6}, {"RocketLauncher", 7});
RS_ENUM_NAMES(game::CrateType, {"Player", 0}, {"Medic", 1}, {"Ammo", 2});
