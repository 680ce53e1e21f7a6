// The game clock and the random source, both the current world's (see engine/core/Context.h).
//
// The frame loop advances the clock once at the start of every frame; everything that runs in
// the frame reads the same values. Tests set it directly.
#pragma once

#include <cstdint>

#include "engine/core/Context.h"

namespace engine {

class Clock {
public:
    // Game time in seconds at the start of the current frame (scaled by timeScale).
    static float time() { return state().time; }
    // Raw duration of the last frame in game seconds (scaled).
    static float deltaTime() { return state().deltaTime; }
    // Running average of recent frame durations in game seconds (scaled).
    static float smoothDeltaTime() { return state().smoothDeltaTime; }
    // Unscaled seconds since start-up.
    static float realtime() { return state().realtime; }
    static std::int64_t frameCount() { return state().frameCount; }
    static float timeScale() { return state().timeScale; }
    static void SetTimeScale(float scale) { state().timeScale = scale < 0.0f ? 0.0f : scale; }

    // Starts a new frame that lasted realDelta unscaled seconds.
    static void BeginFrame(float realDelta);

    // Puts the clock back to its start-up state.
    static void Reset() { state() = {}; }
    // Sets the clock directly (tests): time and both frame times at once.
    static void Set(float time, float deltaTime, float smoothDeltaTime);
    static void SetTime(float time) { state().time = time; }
    static void SetSmoothDeltaTime(float dt) { state().smoothDeltaTime = dt; }
    static void SetDeltaTime(float dt) { state().deltaTime = dt; }

    // The current world's clock (each world keeps its own).
    static ClockState& state() { return Context::Current().clock; }
};

// One uniform random generator per world. The game never seeds it; tests and bot matches may.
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
