/*
 * Turns a logical key into its name by using the enumerator's number as an index into a fixed
 * table.
 */
#include "game/input/Key.h"

#include <array>

namespace game {

namespace {

// Kept in enumerator order: Fire1, number 15, finds the sixteenth entry.
constexpr std::array<std::string_view, 22> kNames = {
    "None",        "Pause",      "Map",     "Nearby",     "Inventory", "Interact",
    "FreeViewing", "AutoMoving", "Speed",   "Horizontal", "Vertical",  "Up",
    "Down",        "FiringMode", "Reload",  "Fire1",      "Fire2",     "Repair",
    "Weapon1",     "Weapon2",    "Weapon3", "Zoom",
};

}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

}  // namespace game
