/*
 * Checks playback, seeking, pausing and gain of audio sources on the null device, where a clip's
 * time moves on through Audio::Update rather than through sound hardware. The fixture puts the
 * shared Audio state into a known setting around every test. A test then builds a constant-valued
 * clip, starts a source, steps the mix in 20 ms frames and reads the source back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/Audio.h"

namespace engine {
namespace {

// The length is cut to whole samples: 0.5 s at 8000 Hz gives 4000 mono samples. Their value does
// not matter here, only how long they last.
std::shared_ptr<AudioClip> Tone(float seconds) {
    const int rate = 8000;
    return AudioClip::Create(
        "tone", std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate), 1000), 1, rate);
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Volume, pause and listener are static to Audio, so a value left by one test would change the
    // gain or timing of the next.
    void SetUp() override {
        Audio::Initialize(AudioDevice::Null);
        Audio::SetVolume(1.0f);
        Audio::SetPaused(false);
        Audio::SetListener(Vector3::zero(), Quaternion::identity());
    }
    void TearDown() override {
        Audio::SetPaused(false);
        Audio::SetVolume(1.0f);
        Audio::SetListener(Vector3::zero(), Quaternion::identity());
    }

    static void Run(float seconds) {
        // Adding a half rounds to the nearest frame, so a float product just under a whole number
        // does not lose a step. Run(0.3f) makes 15 updates of 0.02 s.
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            Audio::Update(0.02f);
        }
    }
};

TEST_F(AudioSourceTest, NullDeviceStopsAOneShotAtTheEndOfItsClip) {
    AudioSource s;
    s.clip = Tone(0.5f);
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    Run(0.3f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3f, 1e-4f);
    // The total is now 0.6 s, past the 0.5 s clip: the source stops by itself and its time goes
    // back to zero.
    Run(0.3f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
}

TEST_F(AudioSourceTest, LoopingSourceWrapsAndKeepsPlaying) {
    AudioSource s;
    s.clip = Tone(0.5f);
    s.loop = true;
    s.Play();
    // 1.2 s is two full passes of the 0.5 s clip plus 0.2 s.
    Run(1.2f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.2f, 1e-3f);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, SourceWithoutClipOrWithSilenceNeverPlays) {
    AudioSource none;
    none.Play();
    EXPECT_FALSE(none.isPlaying());
    AudioSource broken;
    broken.clip = AudioClip::Decode({}, "broken");
    broken.Play();
    EXPECT_FALSE(broken.isPlaying());
}

TEST_F(AudioSourceTest, PausedSourceKeepsItsPlaceAndResumes) {
    AudioSource s;
    s.clip = Tone(1.0f);
    s.Play();
    Run(0.4f);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    // Twice the clip's length passes, so a pause that let time run on would show here.
    Run(2.0f);
    EXPECT_NEAR(s.time(), 0.4f, 1e-4f);
    s.UnPause();
    Run(0.4f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.8f, 1e-3f);
}

// A paused mix (the pause menu) freezes every source: they still count as playing, so
// nothing that waits for a sound to end fires early; one marked to ignore the pause runs on.
TEST_F(AudioSourceTest, PausingTheMixFreezesSourcesThatStillCountAsPlaying) {
    AudioSource game;
    game.clip = Tone(0.5f);
    AudioSource menu;
    menu.clip = Tone(0.5f);
    menu.ignoreListenerPause = true;
    game.Play();
    menu.Play();
    Audio::SetPaused(true);
    // Twice the clip's length: the menu sound ends while the game sound has not moved from its
    // start.
    Run(1.0f);
    EXPECT_TRUE(game.isPlaying());
    EXPECT_EQ(game.time(), 0.0f);
    EXPECT_FALSE(menu.isPlaying());
    Audio::SetPaused(false);
    Run(0.6f);
    EXPECT_FALSE(game.isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginning) {
    AudioSource s;
    s.clip = Tone(1.0f);
    s.Play();
    Run(0.5f);
    s.Play();
    // No Update runs in between, so Play itself must rewind.
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, DistanceAttenuationFollowsTheRolloff) {
    AudioSource s;
    s.minDistance = 2.0f;
    s.maxDistance = 102.0f;
    struct Case {
        AudioRolloff rolloff;
        float distance;
        float expected;
    };
    // Logarithmic gain is minDistance / distance, 2 / 4 = 0.5, held at 1 nearer than minDistance
    // and constant past maxDistance. Linear falls from 1 to 0 between the two: (102 - 52) / 100 =
    // 0.5.
    const std::vector<Case> cases = {
        {AudioRolloff::Logarithmic, 1.0f, 1.0f},
        {AudioRolloff::Logarithmic, 4.0f, 0.5f},
        {AudioRolloff::Logarithmic, 20.0f, 0.1f},
        {AudioRolloff::Logarithmic, 500.0f, 2.0f / 102.0f},
        {AudioRolloff::Linear, 2.0f, 1.0f},
        {AudioRolloff::Linear, 52.0f, 0.5f},
        {AudioRolloff::Linear, 200.0f, 0.0f},
    };
    for (const Case& c : cases) {
        s.rolloff = c.rolloff;
        EXPECT_NEAR(s.Attenuation(c.distance), c.expected, 1e-5f) << c.distance;
    }
}

TEST_F(AudioSourceTest, SpatialBlendMixesFlatAndPositionalVolume) {
    AudioSource s;
    s.clip = Tone(5.0f);
    s.loop = true;
    s.volume = 0.8f;
    s.minDistance = 1.0f;
    s.position = {0.0f, 0.0f, 10.0f};  // attenuation 0.1
    // Expected gain is volume * (1 - blend + blend * attenuation); for a blend of 0.5 that is 0.8
    // * 0.55 = 0.44.
    const std::vector<std::pair<float, float>> cases = {{0.0f, 0.8f}, {1.0f, 0.08f}, {0.5f, 0.44f}};
    s.Play();
    for (const auto& [blend, gain] : cases) {
        s.spatialBlend = blend;
        Audio::Update(0.02f);
        EXPECT_NEAR(s.effectiveGain(), gain, 1e-5f) << blend;
    }
    // The blend is still 0.5 from the last case, so the master volume halves 0.44 to 0.22.
    Audio::SetVolume(0.5f);
    Audio::Update(0.02f);
    EXPECT_NEAR(s.effectiveGain(), 0.22f, 1e-5f);
    s.mute = true;
    Audio::Update(0.02f);
    EXPECT_EQ(s.effectiveGain(), 0.0f);
}

TEST_F(AudioSourceTest, SetTimeSeeksWithinTheClip) {
    AudioSource s;
    s.clip = Tone(1.0f);
    s.Play();
    s.SetTime(0.9f);
    Run(0.2f);
    EXPECT_FALSE(s.isPlaying());
    // A time past the end is cut to the clip's length, even on a source that has already stopped.
    s.SetTime(5.0f);
    EXPECT_EQ(s.time(), 1.0f);
}

}  // namespace
}  // namespace engine
