// The game's mix at full volume, as a player hears it: the real `rotorstorm` plays into OpenAL
// Soft's wave-file driver and the file is measured by EBU R128 (integrated loudness, true peak).
// Three scenes: the lobby music alone, a hover in Training, and a fight (the guns held and
// rockets fired on a dive that ends in the helicopter's own explosion on the ground). The
// figures are printed for the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ProgramRun.h"
#include "engine/audio/Audio.h"

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

struct Mix {
    engine::Loudness loudness;
    double seconds = 0.0;  // from the first sound to the end
};

// The mix of one run from `skip` seconds after its first sound to the end. Counted from the
// first sound: the window's start-up time depends on the build and the machine's load.
Mix MixLoudness(const fs::path& wav, double skip) {
    auto mix = engine::AudioClip::Load(wav.string());
    if (!mix || mix->isPlaceholder() || mix->samples().empty()) {
        return {};
    }
    std::size_t first = 0;
    while (first < mix->samples().size() && mix->samples()[first] == 0) {
        ++first;
    }
    const auto channels = static_cast<std::size_t>(mix->channels());
    const std::int64_t from = static_cast<std::int64_t>(first / channels) +
                              static_cast<std::int64_t>(skip * mix->frequency());
    return {engine::MeasureLoudness(*mix, from),
            static_cast<double>(mix->frameCount() - static_cast<std::int64_t>(first / channels)) /
                mix->frequency()};
}

struct MixScene {
    const char* name;
    std::string arguments;
    std::string script;
    double skip;    // seconds of start-up left out (the engine's spool-up, the lobby's arrival)
    int frames;     // how long it runs
    double target;  // LUFS
};

// Frames at 50 a second. The Wasp starts on its pad; W opens the throttle, Space climbs.
constexpr const char* kTraining =
    "--scene map_valley --mode training --aircraft heli_wasp --difficulty easy --seed 7 ";
constexpr const char* kHover = "60 press W\n100 release W\n60 press Space\n160 release Space\n";
constexpr const char* kFight =
    "60 press W\n100 release W\n60 press Space\n160 release Space\n"
    "170 mouseby 0 -60\n"
    "200 press MouseLeft\n"
    "220 press F\n222 release F\n300 press F\n302 release F\n380 press F\n382 release F\n"
    "460 press F\n462 release F\n";

class MixLoudnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display (run under xvfb-run)";
        }
    }

    // Runs the scene's frames windowed at real time into its own wave file. The mixer plays in
    // real time whatever the game's pace, so a game slowed by a busy machine fires fewer shots
    // a second: such a run (its mix longer than the frames and the shutdown) is played again.
    engine::Loudness Play(const fs::path& dir, const MixScene& s) {
        constexpr double kShutdown = 2.5;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Mix mix = PlayOnce(dir, s);
            if (!mix.loudness.valid || mix.seconds <= s.frames / 50.0 + kShutdown) {
                return mix.loudness;
            }
            std::printf("mix %-7s ran %.1f s for %.1f s of game: again\n", s.name, mix.seconds,
                        s.frames / 50.0);
        }
        slow = true;
        return {};
    }

    Mix PlayOnce(const fs::path& dir, const MixScene& s) {
        const fs::path wav = dir / (std::string(s.name) + ".wav");
        const fs::path conf = dir / (std::string(s.name) + ".conf");
        std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
        const ProgramRun r = Tool("rotorstorm",
                                  "--width 640 --height 360 --fps 50 --dt 0.02 --frames " +
                                      std::to_string(s.frames) + " " + s.arguments + "--data-dir " +
                                      (dir / "data").string() + " --input-script " +
                                      WriteScript(dir, s.script).string(),
                                  "ALSOFT_CONF=" + conf.string());
        EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
        return MixLoudness(wav, s.skip);
    }

    bool slow = false;
};

TEST_F(MixLoudnessTest, MusicFlightAndCombatSitAtTheirLoudnessWithoutClipping) {
    const fs::path dir = WorkDir("mix-loudness");
    // A pilot, so the second start goes straight to the lobby and its music.
    ASSERT_EQ(Rotorstorm("--headless --frames 60 --data-dir " + (dir / "data").string() +
                         " --input-script " +
                         WriteScript(dir, "2 text \"Maverick\"\n4 press Return\n").string())
                  .exitCode,
              0);
    const MixScene scenes[] = {
        {"music", "", "", 2.0, 600, -16.0},
        {"hover", kTraining, kHover, 4.0, 600, -24.0},
        // Ends with the wreck's explosion, before the silence of the respawn countdown.
        {"combat", kTraining, kFight, 4.0, 430, -16.0},
    };
    double measured[3] = {};
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const MixScene& s = scenes[i];
        SCOPED_TRACE(s.name);
        const engine::Loudness l = Play(dir, s);
        if (slow) {
            GTEST_SKIP() << "the game could not keep real time on this machine now";
        }
        if (!l.valid && i == 0) {
            GTEST_SKIP() << "OpenAL Soft wrote no wave file here";
        }
        ASSERT_TRUE(l.valid) << "no mix was written";
        std::printf("mix %-7s %6.1f LUFS integrated, true peak %5.1f dBTP\n", s.name, l.integrated,
                    l.truePeak);
        EXPECT_NEAR(l.integrated, s.target, 2.0);
        EXPECT_LE(l.truePeak, -1.0) << "the mix clips";
        measured[i] = l.integrated;
    }
    // Weapons stand clearly over the engine they are fired above.
    EXPECT_GT(measured[2], measured[1] + 5.0);
}

}  // namespace
