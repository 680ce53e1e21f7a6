// Loudness of a sound by EBU R128 (libebur128): what the mix is tuned and tested against.
#pragma once

#include <cstdint>
#include <span>

namespace engine {

class AudioClip;

struct Loudness {
    // Integrated loudness in LUFS; -70 or below for silence (the absolute gate).
    double integrated = -200.0;
    // Highest inter-sample peak in dBTP (0 is full scale).
    double truePeak = -200.0;
    // False when there was nothing to measure (no samples, a bad rate or channel count).
    bool valid = false;
};

// Interleaved samples in [-1, 1].
Loudness MeasureLoudness(std::span<const float> samples, int channels, int frequency);
// 16-bit samples, optionally from frame `fromFrame` on (to skip a fade-in or a start-up).
Loudness MeasureLoudness(std::span<const std::int16_t> samples, int channels, int frequency);
Loudness MeasureLoudness(const AudioClip& clip, std::int64_t fromFrame = 0);

}  // namespace engine
