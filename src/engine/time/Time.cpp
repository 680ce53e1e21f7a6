#include "engine/time/Time.h"

#include <cmath>
#include <random>

namespace engine {

namespace {

// Weight of the newest frame in the smoothed frame time: about a dozen frames of memory,
// enough to hide a single hitch without lagging a real change of frame rate for long.
constexpr float kSmoothing = 0.15f;

std::mt19937_64& Generator() {
    return Context::Current().random;
}

}  // namespace

void Clock::BeginFrame(float realDelta) {
    if (realDelta < 0.0f) {
        realDelta = 0.0f;
    }
    ClockState& c = state();
    c.realtime += realDelta;
    const float scaled = realDelta * c.timeScale;
    c.deltaTime = scaled;
    c.smoothDeltaTime =
        c.frameCount == 0 ? scaled : c.smoothDeltaTime + (scaled - c.smoothDeltaTime) * kSmoothing;
    c.time += scaled;
    ++c.frameCount;
}

void Clock::Set(float time, float deltaTime, float smoothDeltaTime) {
    ClockState& c = state();
    c.time = time;
    c.deltaTime = deltaTime;
    c.smoothDeltaTime = smoothDeltaTime;
}

void Random::Seed(std::uint64_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(Generator());
}

float Random::Range(float min, float max) {
    if (max <= min) {
        return min;
    }
    // Closed interval: draw on [min, nextafter(max)) so that max itself can come up.
    std::uniform_real_distribution<float> dist(min, std::nextafter(max, max + 1.0f));
    float v = dist(Generator());
    return v > max ? max : v;
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

}  // namespace engine
