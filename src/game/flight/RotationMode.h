// Which touch sensitivity turns the camera: normal view, zoomed in, or free look.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"

namespace game {

enum class RotationMode : std::int32_t {
    Normal = 0,
    Zoom = 1,
    Free = 2,
};

}  // namespace game

RS_ENUM_NAMES(game::RotationMode, {"Normal", 0}, {"Zoom", 1}, {"Free", 2});
