// The match HUD as a player sees it: the real `rotorstorm` flies a scripted Training match under
// the test's X display and photographs the flight HUD, the big map, the pause menu, the death
// screen and the end of the match, at three screen sizes. Each picture must show the widget the
// layout puts in its place (found by its colours where the HUD's layout says it sits); the
// pictures stay in test-output/hud/ for people to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Texture.h"
#include "engine/widgets/RectLayout.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() {
    const char* dir = std::getenv("RS_BUILD_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(RS_TEST_OUTPUT_DIR).parent_path();
}

// Take off, climb, turn and fire a burst: the helicopter is in the air with a gun when the
// picture is taken at frame 420.
constexpr const char* kFlight = R"(60 press W
60 press Space
180 release Space
240 mouseby 200 0
300 press MouseLeft
380 release MouseLeft
)";

struct Screen {
    const char* name;
    const char* extraScript;  // after the flight
    int frames;
    float dt;
    std::string scene = "map_valley";
    std::string aircraft = "heli_wasp";
    std::string mode = "training";
};

const Screen kFlightHud{"flight", "", 420, 1.0f / 60.0f};
const Screen kMap{"map", "400 press M\n402 release M\n", 420, 1.0f / 60.0f};
const Screen kPause{"pause", "400 press L\n402 release L\n", 420, 1.0f / 60.0f};
// The pause menu's Settings button (at 1280x720, from the bottom left) opens the settings panel.
const Screen kSettings{"settings",
                       "400 press L\n402 release L\n410 mouse 640 340\n412 mouse 640 340\n"
                       "412 press MouseLeft\n414 mouse 640 340\n414 release MouseLeft\n",
                       420, 1.0f / 60.0f};
// X destroys one's own helicopter on a desktop; the respawn countdown runs 8 s.
const Screen kDead{"dead", "330 press X\n332 release X\n", 420, 1.0f / 60.0f};
// Training runs 300 s; big steps reach its end quickly (the helicopter sits on its pad).
const Screen kCompleted{"completed", "", 1250, 0.25f};
// Solo has the zone: its first safe circle is drawn 30 s in; the map opens at 37.5 s.
const Screen kSoloMap{
    "solo_map", "150 press M\n152 release M\n", 170, 0.25f, "map_valley", "heli_wasp", "solo"};

struct Size {
    int width;
    int height;
};

// A rectangle of the HUD's layout: a point of the screen (fractions, from the bottom left) and,
// in the layout's 1280x720 reference units, the offset of the rectangle's lower-left corner from
// it and its size.
struct Region {
    float ax, ay;
    float x, y, w, h;
};

struct Shot {
    std::shared_ptr<engine::Texture> picture;
    float scale = 1.0f;

    // Share of the region's pixels that pass `test`.
    float Share(const Region& r, const std::function<bool(const engine::Color&)>& test) const {
        const float x0 = r.ax * static_cast<float>(picture->width()) + r.x * scale;
        const float y0 = r.ay * static_cast<float>(picture->height()) + r.y * scale;
        int hit = 0;
        int n = 0;
        for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + r.h * scale); ++y) {
            for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + r.w * scale); ++x) {
                if (x < 0 || y < 0 || x >= picture->width() || y >= picture->height()) {
                    continue;
                }
                hit += test(picture->GetPixel(x, y)) ? 1 : 0;
                ++n;
            }
        }
        return n > 0 ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
    }

    // Not one flat colour: the spread of brightness over the whole picture.
    float Contrast() const {
        double sum = 0.0;
        double sq = 0.0;
        int n = 0;
        for (int y = 0; y < picture->height(); y += 4) {
            for (int x = 0; x < picture->width(); x += 4) {
                const engine::Color c = picture->GetPixel(x, y);
                const double l = (c.r + c.g + c.b) / 3.0;
                sum += l;
                sq += l * l;
                ++n;
            }
        }
        const double mean = sum / n;
        return static_cast<float>(sq / n - mean * mean);
    }
};

bool White(const engine::Color& c) {
    return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
}
bool Green(const engine::Color& c) {
    return c.g > c.r + 0.15f && c.g > c.b + 0.1f;
}
bool BrightGreen(const engine::Color& c) {
    return c.g > 0.7f && c.r < 0.35f && c.b < 0.35f;
}
bool Red(const engine::Color& c) {
    return c.r > c.g + 0.12f && c.r > c.b + 0.12f;
}
// The map's fields and woods, lit or shaded.
bool Greenish(const engine::Color& c) {
    return c.g > c.r + 0.02f && c.g > c.b + 0.05f;
}
// The zone's circles on the map: the safe circle's bright blue.
bool ZoneBlue(const engine::Color& c) {
    return c.b > 0.75f && c.r < 0.45f && c.b > c.g + 0.2f;
}
bool Dark(const engine::Color& c) {
    return c.r + c.g + c.b < 0.75f;
}

// The HUD's places (see assets/scenes/hud.json).
const Region kHealthBar{0, 0, 52, 24, 212, 10};
const Region kAliveText{1, 1, -254, -42, 240, 28};
const Region kMapButton{1, 0, -160, 14, 80, 48};
const Region kCrosshair{0.5f, 0.5f, -20, -20, 40, 40};
const Region kBigMap{0.5f, 0.5f, -300, -300, 600, 600};
const Region kMapTitle{0, 1, 20, -52, 200, 36};
const Region kPausePanel{0.5f, 0.5f, -200, -155, 400, 310};
const Region kPauseTitle{0.5f, 0.5f, -190, 101, 380, 44};
const Region kExitButton{0.5f, 0.5f, -140, -112, 280, 42};
const Region kActionBar{0.5f, 0.5f, -150, -130, 300, 40};
const Region kDialogText{0.5f, 0.5f, -150, 10, 300, 40};

// Runs the game on one screen and loads its picture; empty on failure (with the reason).
Shot Take(const Screen& screen, Size size, std::string& error) {
    const fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "hud";
    fs::create_directories(dir);
    const std::string stem = std::string(screen.name) + "_" + std::to_string(size.width) + "x" +
                             std::to_string(size.height);
    const fs::path script = dir / (stem + ".txt");
    const fs::path png = dir / (stem + ".png");
    const fs::path data = dir / (stem + "-data");
    fs::remove_all(data);
    fs::remove(png);
    {
        std::ofstream out(script);
        out << (screen.dt < 0.1f ? kFlight : "") << screen.extraScript;
    }
    const std::string command =
        (BuildDir() / "bin" / "rotorstorm").string() + " --scene " + screen.scene + " --aircraft " +
        screen.aircraft + " --mode " + screen.mode + " --no-vsync --frames " +
        std::to_string(screen.frames) + " --dt " + std::to_string(screen.dt) + " --width " +
        std::to_string(size.width) + " --height " + std::to_string(size.height) + " --data-dir " +
        data.string() + " --input-script " + script.string() + " --screenshot " + png.string() +
        " > " + (dir / (stem + ".log")).string() + " 2>&1";
    const int status = std::system(command.c_str());
    Shot shot;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = command;
        return shot;
    }
    shot.picture = engine::Texture::Load(png.string());
    if (shot.picture == nullptr || shot.picture->isPlaceholder() ||
        shot.picture->width() != size.width || shot.picture->height() != size.height) {
        error = "no picture of the right size at " + png.string();
        shot.picture.reset();
        return shot;
    }
    shot.scale = engine::CanvasScaleFactor(
        engine::Vector2(static_cast<float>(size.width), static_cast<float>(size.height)),
        engine::Vector2(1280.0f, 720.0f), 0.5f);
    return shot;
}

void CheckFlight(const Shot& s) {
    EXPECT_GT(s.Share(kHealthBar, Green), 0.5f) << "a full health bar bottom left";
    EXPECT_GT(s.Share(kAliveText, White), 0.02f) << "the alive count top right";
    EXPECT_GT(s.Share(kMapButton, White), 0.02f) << "the MAP label";
    EXPECT_GT(s.Share(kMapButton, Dark), 0.3f) << "the MAP button";
    EXPECT_GT(s.Share(kCrosshair, BrightGreen), 0.03f) << "the green crosshair";
}

void CheckMap(const Shot& s) {
    EXPECT_GT(s.Share(kBigMap, Greenish), 0.5f) << "the valley's picture";
    EXPECT_GT(s.Share(kMapTitle, White), 0.03f) << "the MAP title";
    EXPECT_LT(s.Share(kHealthBar, Green), 0.05f) << "the flight HUD gives way to the map";
    EXPECT_LT(s.Share(kBigMap, ZoneBlue), 0.002f) << "Training has no zone";
}

void CheckSoloMap(const Shot& s) {
    EXPECT_GT(s.Share(kBigMap, Greenish), 0.4f) << "the valley's picture";
    const float ring = s.Share(kBigMap, ZoneBlue);
    std::printf("solo map: zone blue %.4f of the map\n", ring);
    EXPECT_GT(ring, 0.005f) << "the next safe circle";
}

void CheckPause(const Shot& s) {
    EXPECT_GT(s.Share(kPausePanel, Dark), 0.6f) << "the pause panel";
    EXPECT_GT(s.Share(kPauseTitle, White), 0.03f) << "the PAUSE title";
    EXPECT_GT(s.Share(kExitButton, Red), 0.5f) << "the red EXIT button";
}

const Region kSettingsPanel{0.5f, 0.5f, -340, -270, 680, 540};
const Region kApplyButton{0.5f, 0.5f, 140, -250, 120, 30};

void CheckSettings(const Shot& s) {
    EXPECT_GT(s.Share(kSettingsPanel, Dark), 0.6f) << "the settings panel";
    EXPECT_GT(s.Share(kApplyButton, Green), 0.5f) << "its green Apply button";
    EXPECT_LT(s.Share(kExitButton, Red), 0.1f) << "the pause menu closed";
}

void CheckDead(const Shot& s) {
    EXPECT_LT(s.Share(kHealthBar, Green), 0.05f) << "an empty health bar";
    EXPECT_GT(s.Share(kActionBar, White), 0.02f) << "the Respawning countdown";
    EXPECT_GT(s.Share(kActionBar, Dark), 0.3f) << "the action bar's panel";
}

void CheckCompleted(const Shot& s) {
    EXPECT_GT(s.Share(kDialogText, White), 0.02f) << "Training Completed!";
}

struct Case {
    const Screen* screen;
    Size size;
    void (*check)(const Shot&);
};

TEST(HudScreens, AScriptedTrainingMatchShowsEachScreenWhereTheLayoutPutsIt) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    std::vector<Case> cases;
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{1024, 768}}) {
        cases.push_back({&kFlightHud, size, &CheckFlight});
        cases.push_back({&kMap, size, &CheckMap});
        cases.push_back({&kPause, size, &CheckPause});
        cases.push_back({&kDead, size, &CheckDead});
    }
    cases.push_back({&kCompleted, Size{1280, 720}, &CheckCompleted});
    cases.push_back({&kSettings, Size{1280, 720}, &CheckSettings});
    cases.push_back({&kSoloMap, Size{1280, 720}, &CheckSoloMap});

    // The runs are separate programs; a few at a time keep the machine's cores busy.
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
        std::vector<std::future<std::pair<Shot, std::string>>> runs;
        for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
            runs.push_back(std::async(std::launch::async, [c = cases[i]] {
                std::string error;
                Shot shot = Take(*c.screen, c.size, error);
                return std::make_pair(std::move(shot), error);
            }));
        }
        for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.screen->name) + " at " + std::to_string(c.size.width) + "x" +
                         std::to_string(c.size.height));
            auto [shot, error] = runs[i - first].get();
            ASSERT_TRUE(shot.picture) << error;
            EXPECT_GT(shot.Contrast(), 0.002f) << "not a blank picture";
            c.check(shot);
        }
    }
}

// Each helicopter in flight over each map, for people to look at (test-output/hud/fleet_*).
TEST(HudScreens, EachHelicopterFliesOverEachMapWithItsHud) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    std::vector<Screen> screens;
    std::vector<std::string> names;
    for (const char* map : {"map_valley", "map_canyon", "map_islands"}) {
        for (const char* heli : {"heli_wasp", "heli_falcon", "heli_bison", "heli_tempest"}) {
            names.push_back(std::string("fleet_") + map + "_" + heli);
        }
    }
    std::size_t i = 0;
    for (const char* map : {"map_valley", "map_canyon", "map_islands"}) {
        for (const char* heli : {"heli_wasp", "heli_falcon", "heli_bison", "heli_tempest"}) {
            screens.push_back(Screen{names[i++].c_str(), "", 330, 1.0f / 60.0f, map, heli});
        }
    }
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < screens.size(); first += kAtOnce) {
        std::vector<std::future<std::pair<Shot, std::string>>> runs;
        for (std::size_t k = first; k < std::min(screens.size(), first + kAtOnce); ++k) {
            runs.push_back(std::async(std::launch::async, [s = screens[k]] {
                std::string error;
                Shot shot = Take(s, Size{1280, 720}, error);
                return std::make_pair(std::move(shot), error);
            }));
        }
        for (std::size_t k = first; k < std::min(screens.size(), first + kAtOnce); ++k) {
            SCOPED_TRACE(screens[k].name);
            auto [shot, error] = runs[k - first].get();
            ASSERT_TRUE(shot.picture) << error;
            EXPECT_GT(shot.Contrast(), 0.002f) << "not a blank picture";
            CheckFlight(shot);
        }
    }
}

}  // namespace
