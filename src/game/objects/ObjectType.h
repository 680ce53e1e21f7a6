// The kinds of damageable objects and the ways a hit can be dealt.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"

namespace game {

// Set on each template: selects icons and counts on the HUD, bot damage rates and the match's
// player types.
enum class ObjectType : std::int32_t {
    None = 0,
    Heli = 1,
    Plane = 2,
    Drone = 3,
    Ship = 4,
    AntiAircraft = 5,
    Robot = 6,
    Tank = 7,
    Vehicle = 8,
    Submarine = 9,
    Build = 10,
    Tower = 11,
    Battery = 12,
    Satellite = 13,
    Target = 14,
    Block = 15,
};

// None: damage without a projectile (flying into a block); rockets deal Rocket, every other
// weapon Bullet.
enum class DamageType : std::int32_t { None = 0, Bullet = 1, Rocket = 2 };

}  // namespace game

RS_ENUM_NAMES(game::ObjectType, {"None", 0}, {"Heli", 1}, {"Plane", 2}, {"Drone", 3}, {"Ship", 4},
              {"AntiAircraft", 5}, {"Robot", 6}, {"Tank", 7}, {"Vehicle", 8}, {"Submarine", 9},
              {"Build", 10}, {"Tower", 11}, {"Battery", 12}, {"Satellite", 13}, {"Target", 14},
              {"Block", 15});
RS_ENUM_NAMES(game::DamageType, {"None", 0}, {"Bullet", 1}, {"Rocket", 2});
