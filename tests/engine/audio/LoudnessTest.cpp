// EBU R128 figures of known signals, and what cannot be measured.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {
namespace {

std::vector<float> Sine(double amplitude, int channels, int rate, double seconds) {
    std::vector<float> out;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(i * 2.0 * M_PI * 1000.0 / rate));
        out.insert(out.end(), static_cast<std::size_t>(channels), v);
    }
    return out;
}

TEST(Loudness, AThousandHertzSineReadsAsTheStandardSays) {
    // A full-scale 1 kHz sine in both channels is 0 LUFS (in one of two, -3.01); a mono clip
    // plays from both speakers, so it reads as the stereo one.
    struct Case {
        double amplitude;
        int channels;
        double lufs;
    };
    for (const Case& c : {Case{1.0, 2, 0.0}, Case{0.1, 2, -20.0}, Case{0.1, 1, -20.0}}) {
        const Loudness l =
            MeasureLoudness(Sine(c.amplitude, c.channels, 48000, 3.0), c.channels, 48000);
        ASSERT_TRUE(l.valid);
        EXPECT_NEAR(l.integrated, c.lufs, 0.1) << c.amplitude << " x" << c.channels;
        EXPECT_NEAR(l.truePeak, 20.0 * std::log10(c.amplitude), 0.3);
    }
}

TEST(Loudness, SixteenBitClipsFromAFrameOnAndSilence) {
    std::vector<std::int16_t> pcm(22050 * 2, 0);
    for (std::size_t i = 22050; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(std::lround(3277.0 * std::sin(i * 2.0 * M_PI / 22.05)));
    }
    auto clip = AudioClip::Create("half", pcm, 1, 22050);
    const Loudness whole = MeasureLoudness(*clip);
    const Loudness tail = MeasureLoudness(*clip, 22050);
    ASSERT_TRUE(tail.valid);
    EXPECT_NEAR(tail.integrated, -20.0, 0.3);
    // The silent half is gated out but for the blocks that straddle the start.
    EXPECT_NEAR(whole.integrated, tail.integrated, 1.0);
    const Loudness silent =
        MeasureLoudness(std::span<const std::int16_t>(pcm).first(22050), 1, 22050);
    ASSERT_TRUE(silent.valid);
    EXPECT_LT(silent.integrated, -69.0);
}

TEST(Loudness, WhatCannotBeMeasuredIsNotValid) {
    const std::vector<float> some(4800, 0.5f);
    EXPECT_FALSE(MeasureLoudness(some, 3, 48000).valid) << "three channels";
    EXPECT_FALSE(MeasureLoudness(some, 1, 0).valid) << "no rate";
    EXPECT_FALSE(MeasureLoudness(std::span<const float>{}, 1, 48000).valid) << "nothing";
    EXPECT_FALSE(MeasureLoudness(*AudioClip::Create("empty", {}, 1, 22050)).valid);
}

}  // namespace
}  // namespace engine
