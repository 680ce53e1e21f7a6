// What a surface is made of: chooses its impact effect, ricochet sound and bullet-hole picture.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"

namespace game {

enum class ElementType : std::int32_t {
    None = 0,
    Soil = 1,
    Stone = 2,
    Wood = 3,
    Metal = 4,
    Glass = 5,
    Water = 6,
    Body = 7,
};

}  // namespace game

RS_ENUM_NAMES(game::ElementType, {"None", 0}, {"Soil", 1}, {"Stone", 2}, {"Wood", 3}, {"Metal", 4},
              {"Glass", 5}, {"Water", 6}, {"Body", 7});
