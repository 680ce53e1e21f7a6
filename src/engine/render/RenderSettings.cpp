/*
 * Turns a distance into the share of surface colour that fog leaves, following the curve of the
 * chosen mode.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace engine {

float RenderSettings::FogFactor(float distance) const {
    if (!fog) {
        return 1.0f;
    }
    switch (fogMode) {
        case FogMode::Linear: {
            const float span = fogEndDistance - fogStartDistance;
            // Keeps the division below from meeting zero: fog becomes a hard edge at the end
            // distance.
            if (span <= 0.0f) {
                return distance < fogEndDistance ? 1.0f : 0.0f;
            }
            // Start 60 and end 600 at distance 330 give 270 / 540 = 0.5.
            return std::clamp((fogEndDistance - distance) / span, 0.0f, 1.0f);
        }
        case FogMode::Exponential:
            return std::exp(-fogDensity * distance);
        case FogMode::ExponentialSquared: {
            const float x = fogDensity * distance;
            return std::exp(-x * x);
        }
    }
    return 1.0f;
}

}  // namespace engine
