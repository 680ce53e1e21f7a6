// Plays through OpenAL Soft with its wave-file driver and measures what was mixed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "WaveDriver.h"
#include "engine/audio/Audio.h"

namespace engine {
namespace {

double Rms(const AudioClip& clip) {
    double sum = 0.0;
    for (std::int16_t v : clip.samples()) {
        sum += static_cast<double>(v) * v;
    }
    return clip.samples().empty() ? 0.0
                                  : std::sqrt(sum / static_cast<double>(clip.samples().size()));
}

TEST(AudioMix, OpenAlRendersAPlayingSourceIntoTheMix) {
    // The process mixes into this file (WaveDriver.h); a fresh device starts it anew.
    const std::filesystem::path wav = test::WaveMixPath();
    Audio::Shutdown();
    std::filesystem::remove(wav);
    // What the mix depends on besides the source, whatever earlier tests left.
    Audio::SetVolume(1.0f);
    Audio::SetPaused(false);
    Audio::SetListener(Vector3::zero(), Quaternion::identity());
    ASSERT_TRUE(Audio::Initialize(AudioDevice::OpenAL));
    ASSERT_EQ(Audio::device(), AudioDevice::OpenAL);

    std::vector<std::int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(
            std::lround(12000.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / 22050.0)));
    }
    AudioSource source;
    source.clip = AudioClip::Create("a440", tone, 1, 22050);
    source.spatialBlend = 1.0f;
    source.position = {2.0f, 0.0f, 1.0f};
    source.Play();
    // The wave driver mixes in real time; let a good part of the clip through.
    for (int i = 0; i < 30 && source.isPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Audio::Update(0.02f);
    }
    EXPECT_TRUE(source.isPlaying());
    EXPECT_GT(source.time(), 0.1f);
    source.Stop();
    Audio::Shutdown();  // closes the device, which finishes the file

    auto mix = AudioClip::Load(wav.string());
    ASSERT_FALSE(mix->isPlaceholder());
    EXPECT_GT(mix->length(), 0.2f);
    EXPECT_GT(Rms(*mix), 500.0) << "the mix is silent";
}

}  // namespace
}  // namespace engine
