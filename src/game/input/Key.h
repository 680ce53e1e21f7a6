// The logical keys all game logic reads, and their status.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

// Each name is also the name of the desktop input that drives the key.
enum class Key : std::int32_t {
    None = 0,
    Pause = 1,
    Map = 2,
    Nearby = 3,
    Inventory = 4,
    Interact = 5,
    FreeViewing = 6,
    AutoMoving = 7,
    Speed = 8,
    Horizontal = 9,
    Vertical = 10,
    Up = 11,
    Down = 12,
    FiringMode = 13,
    Reload = 14,
    Fire1 = 15,
    Fire2 = 16,
    Repair = 17,
    Weapon1 = 18,
    Weapon2 = 19,
    Weapon3 = 20,
    Zoom = 21,
};

inline constexpr Key kFirstKey = Key::Pause;
inline constexpr Key kLastKey = Key::Zoom;

// None -> Down -> Press -> Up -> None; Down and Up are each visible to readers for one frame.
enum class KeyStatus : std::int32_t {
    None = 0,
    Down = 1,
    Press = 2,
    Up = 3,
};

// "Fire1" for Key::Fire1; empty for values outside the enumeration.
std::string_view KeyName(Key key);

}  // namespace game
