// Scene-wide lighting: the sun, ambient light and fog. A map sets them when it loads.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    // Direction the sunlight travels (from the sun towards the ground).
    Vector3 sunDirection = Vector3(-0.4f, -0.8f, 0.45f).normalized();
    Color sunColor = Color(1.0f, 0.96f, 0.88f);
    float sunIntensity = 1.0f;
    Color ambientLight = Color(0.42f, 0.46f, 0.52f);
    bool fog = true;
    FogMode fogMode = FogMode::Linear;
    Color fogColor = Color(0.68f, 0.77f, 0.86f);
    float fogStartDistance = 60.0f;
    float fogEndDistance = 600.0f;
    float fogDensity = 0.004f;

    // Fraction of the surface colour left after fog at a distance (1 = no fog).
    float FogFactor(float distance) const;
};

}  // namespace engine
