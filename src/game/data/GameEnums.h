// The mode, difficulty and region enumerations the saved records hold. They belong to the
// match core and the lobby; they live here until those arrive, and keep their names and values.
#pragma once

#include <cstdint>
#include <string_view>

#include "nrbf/Binding.h"

namespace game {

enum class GameMode : std::int32_t {
    None = 0,
    Training = 100,
    HeliRun = 101,
    Solo = 200,
    Team = 201,
};

enum class Difficulty : std::int32_t {
    Easy = 0,
    Normal = 1,
    Hard = 2,
};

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

// The class names the enumerations are stored under in the save files.
template <>
inline constexpr std::string_view nrbf::enumClassName<game::GameMode> = "GameMode";
template <>
inline constexpr std::string_view nrbf::enumClassName<game::Difficulty> = "Difficulty";
