// Random draws and the number formats of the HUD and menus.
#pragma once

#include <cstdint>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {
class Transform;
}

namespace game {

class Utils {
public:
    // Thousands separator of IntToDigit; a display setting, "," unless the language changes it.
    static inline std::string groupSeparator = ",";

    // The first transform among parent itself and its active descendants, depth first
    // (pre-order), whose object is named exactly childName; none when there is none (or no
    // parent). Inactive descendants are skipped with their subtrees.
    static engine::Transform* FindChild(engine::Transform* parent, std::string_view childName);

    // Every draw uses the world's generator (engine::Random), never seeded by the game.
    static bool RandomBool();
    // +1 or -1 with equal chance.
    static int RandomMultiplier();
    // Uniform in [min, max): min included, max excluded.
    static int RandomRange(int min, int max);
    // Both bounds rounded to the nearest integer (halves to even), then RandomRange.
    static int RandomInt(float min, float max);
    // A uniform draw in the cube [-1, 1]^3, normalised.
    static engine::Vector3 RandomDirection();

    // One element of an array or list, chosen uniformly. Callers pass non-empty collections;
    // an empty one yields a value-initialised element (a null pointer or handle) rather than
    // reading past the end.
    template <std::ranges::forward_range R>
    static std::ranges::range_value_t<R> RandomObject(const R& objects) {
        const auto count = static_cast<int>(std::ranges::distance(objects));
        if (count <= 0) {
            return {};
        }
        return *std::ranges::next(std::ranges::begin(objects), RandomRange(0, count));
    }

    // A duration in seconds as the match and zone timers show it: "45" below a minute, "1:05"
    // from a minute on. Seconds that round up to 60 carry into the next minute (59.6 -> "1:00").
    static std::string TimeToSeconds(float value);
    // A count or an amount of coins: "0" for values <= 0, otherwise the digits grouped in
    // thousands with groupSeparator ("1,234,567").
    static std::string IntToDigit(std::int64_t value);
    // A stored counter plus an amount, held at the int32 limits instead of wrapping: a profile
    // at the top keeps its coins rather than turning them negative.
    static std::int32_t SaturatingAdd(std::int32_t value, std::int64_t amount);
};

}  // namespace game
