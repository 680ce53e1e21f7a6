/*
 * Measures integrated loudness and true peak by running samples through one libebur128 state. The
 * clip overload skips its leading frames and hands the rest to the 16-bit one; that and the float
 * one share a template, differing only in the library's add function. Any failure before the
 * integrated value is known returns the invalid defaults.
 */
#include "engine/audio/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

struct StateDeleter {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

// An amplitude of 0.5 gives about -6.02 dB; zero has no finite logarithm and takes the -200 floor.
double ToDecibels(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -200.0;
}

template <typename Sample>
Loudness Measure(std::span<const Sample> samples, int channels, int frequency,
                 int (*add)(ebur128_state*, const Sample*, size_t)) {
    Loudness out;
    if (channels < 1 || channels > 2 || frequency < 8000 || samples.size() < 2u * channels) {
        return out;
    }
    std::unique_ptr<ebur128_state, StateDeleter> st(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(frequency),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!st) {
        return out;
    }
    if (channels == 1) {
        // A mono clip plays from both speakers: counted as dual mono, as a player hears it.
        ebur128_set_channel(st.get(), 0, EBUR128_DUAL_MONO);
    }
    // Integer division drops an incomplete last frame: 7 stereo samples count as 3 frames.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (add(st.get(), samples.data(), frames) != EBUR128_SUCCESS) {
        return out;
    }
    double lufs = -200.0;
    if (ebur128_loudness_global(st.get(), &lufs) != EBUR128_SUCCESS) {
        return out;
    }
    double peak = 0.0;
    for (int c = 0; c < channels; ++c) {
        double p = 0.0;
        if (ebur128_true_peak(st.get(), static_cast<unsigned>(c), &p) == EBUR128_SUCCESS) {
            peak = std::max(peak, p);
        }
    }
    // The library answers minus infinity when no block passes the gate, so silence becomes a
    // finite -200 and is still valid.
    out.integrated = std::isfinite(lufs) ? lufs : -200.0;
    out.truePeak = ToDecibels(peak);
    out.valid = true;
    return out;
}

}  // namespace

Loudness MeasureLoudness(std::span<const float> samples, int channels, int frequency) {
    return Measure<float>(samples, channels, frequency, &ebur128_add_frames_float);
}

Loudness MeasureLoudness(std::span<const std::int16_t> samples, int channels, int frequency) {
    return Measure<std::int16_t>(samples, channels, frequency, &ebur128_add_frames_short);
}

Loudness MeasureLoudness(const AudioClip& clip, std::int64_t fromFrame) {
    // Frames become interleaved samples: 100 frames of stereo skip 200. A negative start measures
    // the whole clip, and one past the end is cut to the frame count.
    const std::size_t skip =
        static_cast<std::size_t>(std::clamp<std::int64_t>(fromFrame, 0, clip.frameCount())) *
        static_cast<std::size_t>(std::max(clip.channels(), 1));
    return MeasureLoudness(std::span<const std::int16_t>(clip.samples()).subspan(skip),
                           clip.channels(), clip.frequency());
}

}  // namespace engine
