#include "engine/time/Time.h"

#include <cmath>
#include <random>

namespace engine {

namespace {

// Weight of the newest frame in the smoothed frame time: about a dozen frames of memory,
// enough to hide a single hitch without lagging a real change of frame rate for long.
constexpr float kSmoothing = 0.15f;

std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

void Clock::BeginFrame(float realDelta) {
    if (realDelta < 0.0f) {
        realDelta = 0.0f;
    }
    _realtime += realDelta;
    const float scaled = realDelta * _timeScale;
    _deltaTime = scaled;
    _smoothDeltaTime =
        _frameCount == 0 ? scaled : _smoothDeltaTime + (scaled - _smoothDeltaTime) * kSmoothing;
    _time += scaled;
    ++_frameCount;
}

void Clock::Reset() {
    _time = 0.0f;
    _deltaTime = 0.0f;
    _smoothDeltaTime = 0.0f;
    _realtime = 0.0f;
    _timeScale = 1.0f;
    _frameCount = 0;
}

void Clock::Set(float time, float deltaTime, float smoothDeltaTime) {
    _time = time;
    _deltaTime = deltaTime;
    _smoothDeltaTime = smoothDeltaTime;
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
