// Linear RGBA colours with components in [0, 1] (not clamped by arithmetic).
#pragma once

#include <cstdint>

#include "engine/math/Mathf.h"

namespace engine {

// A plain value of four floats; the default is opaque black, not transparent.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Not pure (1, 1, 0): the green and blue values equal 235/255 and 4/255.
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // From 8-bit channels, as colours are written in assets ("#RRGGBBAA").
    static constexpr Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                     std::uint8_t a = 255) {
        // Dividing by 255 maps 255 to exactly 1, and 128 to about 0.502. No gamma conversion takes
        // place.
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
    }

    static Color Lerp(const Color& x, const Color& y, float t) {
        // Keeps the result between x and y: t = 1.5 gives y, not a colour beyond it.
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
};

// Multiplies component by component, alpha included, so white leaves the other colour unchanged.
constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
// Scales alpha as well: white times 0.5 is half transparent grey.
constexpr Color operator*(const Color& x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
// Sums may exceed 1: white plus white has 2 in every component, alpha included.
constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
bool operator==(const Color& x, const Color& y);
// Built on == so that the two cannot disagree.
inline bool operator!=(const Color& x, const Color& y) {
    return !(x == y);
}

}  // namespace engine
