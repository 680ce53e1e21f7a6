// The game clock and the process-wide random source.
//
// The frame loop advances the clock once at the start of every frame; everything that runs in
// the frame reads the same values. Tests set it directly.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
public:
    // Game time in seconds at the start of the current frame (scaled by timeScale).
    static float time() { return _time; }
    // Raw duration of the last frame in game seconds (scaled).
    static float deltaTime() { return _deltaTime; }
    // Running average of recent frame durations in game seconds (scaled).
    static float smoothDeltaTime() { return _smoothDeltaTime; }
    // Unscaled seconds since start-up.
    static float realtime() { return _realtime; }
    static std::int64_t frameCount() { return _frameCount; }
    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }

    // Starts a new frame that lasted realDelta unscaled seconds.
    static void BeginFrame(float realDelta);

    // Puts the clock back to its start-up state.
    static void Reset();
    // Sets the clock directly (tests): time and both frame times at once.
    static void Set(float time, float deltaTime, float smoothDeltaTime);
    static void SetTime(float time) { _time = time; }
    static void SetSmoothDeltaTime(float dt) { _smoothDeltaTime = dt; }
    static void SetDeltaTime(float dt) { _deltaTime = dt; }

private:
    static inline float _time = 0.0f;
    static inline float _deltaTime = 0.0f;
    static inline float _smoothDeltaTime = 0.0f;
    static inline float _realtime = 0.0f;
    static inline float _timeScale = 1.0f;
    static inline std::int64_t _frameCount = 0;
};

// One uniform random generator for the whole process. The game never seeds it; tests may.
class Random {
public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [min, max): min included, max excluded; min when the range is empty.
    static int Range(int min, int max);
    // Uniform float in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform float in [0, 1].
    static float Value();
};

}  // namespace engine
