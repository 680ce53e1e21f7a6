#include "game/core/Utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace game {

engine::Transform* Utils::FindChild(engine::Transform* parent, std::string_view childName) {
    if (parent == nullptr) {
        return nullptr;
    }
    engine::SceneObject* found = parent->object().FindChild(childName);
    return found != nullptr ? &found->transform() : nullptr;
}

bool Utils::RandomBool() {
    return engine::Random::Range(0, 2) == 1;
}

int Utils::RandomMultiplier() {
    return RandomBool() ? 1 : -1;
}

int Utils::RandomRange(int min, int max) {
    return engine::Random::Range(min, max);
}

int Utils::RandomInt(float min, float max) {
    return RandomRange(engine::Mathf::RoundToInt(min), engine::Mathf::RoundToInt(max));
}

engine::Vector3 Utils::RandomDirection() {
    const float x = engine::Random::Range(-1.0f, 1.0f);
    const float y = engine::Random::Range(-1.0f, 1.0f);
    const float z = engine::Random::Range(-1.0f, 1.0f);
    return engine::Vector3(x, y, z).normalized();
}

std::string Utils::TimeToSeconds(float value) {
    // Kept in floats and printed without a cast, so that any value (even a huge one) formats.
    float minutes = std::floor(value / 60.0f);
    // Adding zero turns a rounded -0 (from a slightly negative remainder) into a plain 0.
    float seconds = std::nearbyint(std::fmod(value, 60.0f)) + 0.0f;
    if (seconds >= 60.0f) {
        // 59.5 s and more of a minute read as the next full minute, never as ":60".
        minutes += 1.0f;
        seconds = 0.0f;
    }
    if (minutes < 1.0f) {
        return fmt::format("{:.0f}", seconds);
    }
    return fmt::format("{:.0f}:{:02.0f}", minutes, seconds);
}

std::int32_t Utils::SaturatingAdd(std::int32_t value, std::int64_t amount) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Clamp the amount first so the 64-bit sum itself cannot overflow.
    const std::int64_t sum = static_cast<std::int64_t>(value) + std::clamp(amount, kMin, kMax);
    return static_cast<std::int32_t>(std::clamp(sum, kMin, kMax));
}

std::string Utils::IntToDigit(std::int64_t value) {
    if (value <= 0) {
        return "0";
    }
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + (digits.size() / 3) * groupSeparator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += groupSeparator;
        }
        text += digits[i];
    }
    return text;
}

}  // namespace game
