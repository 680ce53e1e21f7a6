// The enumerations the saved records hold, and the class names they are stored under.
// ServerRegion belongs to the lobby; it lives here until the lobby arrives.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/core/GameMode.h"
#include "nrbf/Binding.h"

namespace game {

enum class ServerRegion : std::int32_t {
    None = 0,
    EU = 1,
    US = 2,
    USW = 3,
    SA = 4,
    CAE = 5,
    RU = 6,
    RUE = 7,
    JP = 8,
    KR = 9,
    IN = 10,
};

}  // namespace game

template <>
inline constexpr std::string_view nrbf::enumClassName<game::GameMode> = "GameMode";
template <>
inline constexpr std::string_view nrbf::enumClassName<game::Difficulty> = "Difficulty";
