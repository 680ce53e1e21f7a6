// The game from its first start, driven by --input-script: profile creation, the lobby, the
// hangar and shop, a purchase, selecting, the player card, the statistics, the settings with a
// changed volume and starting Training; the save files are then checked and dumped with
// rotorstorm-save, and a later run goes straight to the lobby with everything kept. Under a
// display the screens are also taken as screenshots into test-output/menus/.
#include <gtest/gtest.h>

#include <cmath>

#include "ProgramRun.h"
#include "engine/audio/Audio.h"

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

// Screen points of the lobby at 1280x720 (origin bottom-left).
//   top bar: PLAY 80,690  SHOP 220,690  STATS 360,690  SETTINGS 1210,690
//   START / BUY 170,360   Change mode 170,510   slot i: 95 + 155 i, 80
//   settings: volume slider from x 562 to 838 at y 375, Apply 840,125
//   mode chooser: Training 640,470
constexpr const char* kFirstRun = R"(# a new pilot
2 text "  Maverick  "
4 press Return
5 release Return
# the lobby arrives 1.5 s later; the settings: volume to the middle, then Apply
120 mouse 1210 690
121 press MouseLeft
122 release MouseLeft
125 mouse 700 375
126 press MouseLeft
127 release MouseLeft
130 mouse 840 125
131 press MouseLeft
132 release MouseLeft
# the shop: the Falcon needs level 3
135 mouse 220 690
136 press MouseLeft
137 release MouseLeft
140 mouse 250 80
141 press MouseLeft
142 release MouseLeft
145 mouse 170 360
146 press MouseLeft
147 release MouseLeft
150 press Return
151 release Return
# the statistics, then back to the hangar
155 mouse 360 690
156 press MouseLeft
157 release MouseLeft
160 mouse 80 690
161 press MouseLeft
162 release MouseLeft
# Training: the mode chooser, its button, then START (the first start shows the controls)
165 mouse 170 510
166 press MouseLeft
167 release MouseLeft
170 mouse 640 470
171 press MouseLeft
172 release MouseLeft
175 press Escape
176 release Escape
180 mouse 170 360
181 press MouseLeft
182 release MouseLeft
185 press Return
186 release Return
)";

// With the level and coins of a few matches: buy the Falcon and fly it.
constexpr const char* kBuyRun = R"(# buy the Falcon
10 mouse 220 690
11 press MouseLeft
12 release MouseLeft
15 mouse 250 80
16 press MouseLeft
17 release MouseLeft
20 mouse 170 360
21 press MouseLeft
22 release MouseLeft
25 press Return
26 release Return
# back to the hangar; select it
30 mouse 80 690
31 press MouseLeft
32 release MouseLeft
35 mouse 250 80
36 press MouseLeft
37 release MouseLeft
)";

TEST(MenusFlow, AFirstRunThroughTheLobbyAndALaterRunKeepsEverything) {
    const fs::path dir = WorkDir("menus-flow");
    const fs::path data = dir / "data";
    const std::string common = "--headless --dump-scene --data-dir " + data.string();

    const ProgramRun first =
        Rotorstorm(common + " --frames 200 --input-script " + WriteScript(dir, kFirstRun).string());
    // Map scenes that are not built yet are reported, not fatal.
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("scene \"lobby\" loaded"), std::string::npos) << first.output;
    const auto dump = SceneDump(first.output);
    ASSERT_TRUE(dump && !dump->is_discarded());
    const bool trainingMap = fs::exists(fs::path(RS_SOURCE_DIR) / "assets/scenes/map_valley.json");
    if (trainingMap) {
        // The start is taken: no refusal; the map itself loads after the loading screens
        // (3.25 s), past this run's frames.
        EXPECT_EQ(TextAt(*dump, "Lobby/PagePlay/gameName"), "Training");
        EXPECT_EQ(first.output.find("StartGame(Training)"), std::string::npos) << first.output;
        EXPECT_EQ(first.output.find("can't start"), std::string::npos) << first.output;
    } else {
        // Training's map is not built yet: its button is disabled with the reason, the mode
        // stays Solo, and the start reports the missing map instead of loading anything.
        EXPECT_EQ(TextAt(*dump, "Lobby/PagePlay/Overlays/Modes/btn_mode_Training/reason"),
                  "Map not built yet: map_valley");
        EXPECT_EQ(TextAt(*dump, "Lobby/PagePlay/gameName"), "Solo War");
        EXPECT_EQ(TextAt(*dump, "Persistent/Dialog/text"),
                  "Solo War can't start.\nMap not built yet: map_valley");
    }

    const ProgramRun check = Tool("rotorstorm-save", "--data-dir " + data.string() + " check");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const nlohmann::json user = Dump(data / "user");
    EXPECT_EQ(user["root"]["name"], "Maverick");
    EXPECT_EQ(user["root"]["coin"], 10000);      // the Falcon's level was not reached
    EXPECT_EQ(user["root"]["firstGame"], true);  // the start never got past the help
    const nlohmann::json settings = Dump(data / "settings");
    EXPECT_NEAR(settings["root"]["soundVolume"].get<double>(), 0.5, 0.01);

    // A few matches later: level 3 and 20,000 coins.
    nlohmann::json richer = user;
    richer["root"]["level"] = 3;
    richer["root"]["coin"] = 20000;
    std::ofstream(dir / "user.json") << richer.dump();
    const ProgramRun write = Tool("rotorstorm-save", "write User " + (dir / "user.json").string() +
                                                         " " + (data / "user").string());
    ASSERT_EQ(write.exitCode, 0) << write.output;

    const ProgramRun second =
        Rotorstorm(common + " --frames 60 --input-script " + WriteScript(dir, kBuyRun).string());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(second.output.find("Create your pilot"), std::string::npos);
    const nlohmann::json bought = Dump(data / "user");
    EXPECT_EQ(bought["root"]["coin"], 5000);
    const nlohmann::json inventory = Dump(data / "inventory");
    // The purchase is saved at once; selecting the Falcon afterwards waits for the next
    // inventory save (a match load), and quitting the game is none.
    EXPECT_EQ(inventory["root"]["activeObjId"], "heli_wasp");
    EXPECT_NE(inventory.dump().find("heli_falcon"), std::string::npos);

    const ProgramRun third = Rotorstorm(common + " --frames 5");
    ASSERT_EQ(third.exitCode, 0) << third.output;
    const auto later = SceneDump(third.output);
    ASSERT_TRUE(later && !later->is_discarded());
    const nlohmann::json* name = SceneFields(*later, "Lobby/User/name", "InputField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->value("text", ""), "Maverick");
    EXPECT_EQ(TextAt(*later, "Lobby/User/coin/value"), "5,000");
    EXPECT_EQ(TextAt(*later, "Lobby/Preview/name/value"), "Wasp");
}

TEST(MenusFlow, ADamagedSaveFileIsKeptBesideAndTheGameGoesOn) {
    const fs::path dir = WorkDir("menus-damaged");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    std::ofstream(data / "settings", std::ios::binary) << "\x00\x01garbage";
    std::ofstream(data / "user", std::ios::binary) << "garbage";
    const ProgramRun run = Rotorstorm("--headless --frames 5 --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(data / "user.damaged"));
    EXPECT_TRUE(fs::exists(data / "settings.damaged"));
    EXPECT_TRUE(fs::exists(data / "settings"));  // fresh defaults
    EXPECT_FALSE(fs::exists(data / "user"));     // the profile screen waits for a name
    EXPECT_NE(run.output.find("damaged save file kept as"), std::string::npos) << run.output;
}

// The screens as a player sees them, one screenshot each.
TEST(MenusFlow, ScreenshotsOfEachScreen) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const fs::path dir = WorkDir("menus-shots");
    const fs::path out = fs::path(RS_TEST_OUTPUT_DIR) / "menus";
    fs::create_directories(out);
    const std::string window =
        "--width 1280 --height 720 --fps 60 --data-dir " + (dir / "data").string();
    const ProgramRun boot =
        Rotorstorm(window + " --frames 20 --screenshot " + (out / "boot.png").string());
    if (boot.output.find("Continuing without graphics") != std::string::npos) {
        GTEST_SKIP() << "no usable OpenGL on this display";
    }
    ASSERT_EQ(boot.exitCode, 0) << boot.output;
    // A profile, made headless, then each page.
    ASSERT_EQ(Rotorstorm("--headless --frames 120 --data-dir " + (dir / "data").string() +
                         " --input-script " +
                         WriteScript(dir, "2 text \"Maverick\"\n4 press Return\n").string())
                  .exitCode,
              0);
    const struct {
        const char* name;
        const char* script;
    } screens[] = {
        {"lobby", ""},
        {"shop", "5 mouse 220 690\n6 press MouseLeft\n7 release MouseLeft\n"},
        {"stats", "5 mouse 360 690\n6 press MouseLeft\n7 release MouseLeft\n"},
        {"settings", "5 mouse 1210 690\n6 press MouseLeft\n7 release MouseLeft\n"},
        {"modes", "5 mouse 170 510\n6 press MouseLeft\n7 release MouseLeft\n"},
    };
    for (const auto& s : screens) {
        const fs::path png = out / (std::string(s.name) + ".png");
        const ProgramRun run = Rotorstorm(window + " --frames 150 --screenshot " + png.string() +
                                          " --input-script " + WriteScript(dir, s.script).string());
        EXPECT_EQ(run.exitCode, 0) << s.name << "\n" << run.output;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10000u) << s.name;
    }
    // A damaged aircraft: the repair menu, and the house clip of the video repair.
    const fs::path inventory = dir / "data" / "inventory";
    nlohmann::json damaged = Dump(inventory);
    damaged["root"]["aircrafts"]["$items"][0]["damaged"] = true;
    std::ofstream(dir / "inventory.json") << damaged.dump();
    ASSERT_EQ(Tool("rotorstorm-save", "write UserInventory " + (dir / "inventory.json").string() +
                                          " " + inventory.string())
                  .exitCode,
              0);
    const struct {
        const char* name;
        int frames;
        const char* script;
    } repairs[] = {
        {"repair", 40, "5 mouse 170 360\n6 press MouseLeft\n7 release MouseLeft\n"},
        {"video", 120,
         "5 mouse 170 360\n6 press MouseLeft\n7 release MouseLeft\n"
         "20 mouse 745 360\n21 press MouseLeft\n22 release MouseLeft\n"},
    };
    for (const auto& s : repairs) {
        const fs::path png = out / (std::string(s.name) + ".png");
        const ProgramRun run =
            Rotorstorm(window + " --frames " + std::to_string(s.frames) + " --screenshot " +
                       png.string() + " --input-script " + WriteScript(dir, s.script).string());
        EXPECT_EQ(run.exitCode, 0) << s.name << "\n" << run.output;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10000u) << s.name;
        if (std::string_view(s.name) == "video") {
            EXPECT_NE(run.output.find("Ads: playing the house clip on \"rewardedVideo\""),
                      std::string::npos)
                << run.output;
        }
    }
}

}  // namespace

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

// The lobby's sound through OpenAL Soft's wave-file driver: the lobby music, and with the music
// off, the click of the buttons the script presses (silence without them).
// The loudness of the mix from `skip` seconds after its first sound (the Play page's opening
// click) on. Counted from the first sound, not from the file's start: the window's start-up
// takes longer in slower builds (the sanitizer build's), which moves the click later.
double MixRms(const fs::path& wav, double skip) {
    auto mix = engine::AudioClip::Load(wav.string());
    if (!mix || mix->isPlaceholder() || mix->samples().empty()) {
        return -1.0;
    }
    std::size_t first = 0;
    while (first < mix->samples().size() && mix->samples()[first] == 0) {
        ++first;
    }
    const std::size_t from =
        first + static_cast<std::size_t>(skip * mix->frequency() * mix->channels());
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < mix->samples().size(); ++i, ++n) {
        const double v = mix->samples()[i];
        sum += v * v;
    }
    return n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
}

TEST(MenusFlow, TheLobbyPlaysItsMusicAndClicksThroughTheSoundManager) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const fs::path dir = WorkDir("menus-sound");
    const fs::path data = dir / "data";
    ASSERT_EQ(
        Rotorstorm("--headless --frames 120 --data-dir " + data.string() + " --input-script " +
                   WriteScript(dir, "2 text \"Maverick\"\n4 press Return\n").string())
            .exitCode,
        0);
    auto run = [&](const char* name, const std::string& script) {
        const fs::path wav = dir / (std::string(name) + ".wav");
        const fs::path conf = dir / (std::string(name) + ".conf");
        std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
        const ProgramRun r =
            Tool("rotorstorm",
                 "--width 1280 --height 720 --fps 60 --frames 120 "
                 "--data-dir " +
                     data.string() + " --input-script " + WriteScript(dir, script).string(),
                 "ALSOFT_CONF=" + conf.string());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return MixRms(wav, 0.5);
    };
    const double music = run("music", "");
    if (music < 0) {
        GTEST_SKIP() << "OpenAL Soft wrote no wave file here";
    }
    EXPECT_GT(music, 300.0) << "the lobby music is silent";

    nlohmann::json settings = nlohmann::json::parse(
        Tool("rotorstorm-save", "dump " + (data / "settings").string()).output, nullptr, false);
    ASSERT_FALSE(settings.is_discarded());
    settings["root"]["musicActive"] = false;
    std::ofstream(dir / "settings.json") << settings.dump();
    ASSERT_EQ(Tool("rotorstorm-save", "write Settings " + (dir / "settings.json").string() + " " +
                                          (data / "settings").string())
                  .exitCode,
              0);
    const double quiet = run("quiet", "");
    // SHOP, STATS, PLAY: three clicks (each page change clicks).
    const double clicks = run("clicks",
                              "40 mouse 220 690\n41 press MouseLeft\n42 release MouseLeft\n"
                              "60 mouse 360 690\n61 press MouseLeft\n62 release MouseLeft\n"
                              "80 mouse 80 690\n81 press MouseLeft\n82 release MouseLeft\n");
    EXPECT_LT(quiet, 20.0) << "music off, nothing pressed: the mix should be silent";
    EXPECT_GT(clicks, 100.0) << "the clicks are not heard";
}

}  // namespace
