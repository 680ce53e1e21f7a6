// Each map as the game draws it (the real `rotorstorm` under the test's X display, through the
// map's own camera): the sky above the horizon and the ground in the map's own colours below
// it. The pictures stay in test-output/maps/ for people to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() {
    const char* dir = std::getenv("RS_BUILD_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(RS_TEST_OUTPUT_DIR).parent_path();
}

// Mean colour over a band of rows, given as fractions of the height from the bottom.
engine::Color MeanColour(const engine::Texture& t, float from, float to) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    const int y0 = static_cast<int>(from * static_cast<float>(t.height()));
    const int y1 = static_cast<int>(to * static_cast<float>(t.height()));
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < t.width(); x += 2) {
            const engine::Color c = t.GetPixel(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    const double k = n > 0 ? 1.0 / n : 0.0;
    return engine::Color(static_cast<float>(r * k), static_cast<float>(g * k),
                         static_cast<float>(b * k));
}

// Share of the pixels in a band whose blue leads red by a clear margin (water).
float WaterShare(const engine::Texture& t, float from, float to) {
    int water = 0;
    int n = 0;
    const int y0 = static_cast<int>(from * static_cast<float>(t.height()));
    const int y1 = static_cast<int>(to * static_cast<float>(t.height()));
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < t.width(); x += 2) {
            const engine::Color c = t.GetPixel(x, y);
            water += c.b > c.r + 0.12f && c.b > c.g ? 1 : 0;
            ++n;
        }
    }
    return n > 0 ? static_cast<float>(water) / static_cast<float>(n) : 0.0f;
}

struct LookCase {
    const char* scene;
    const char* what;
    bool (*groundLooksRight)(const engine::Color& ground, float waterShare);
};

const LookCase kLooks[] = {
    {"map_valley", "green valley floor",
     [](const engine::Color& c, float) { return c.g > c.r + 0.05f && c.g > c.b + 0.1f; }},
    {"map_canyon", "red rock and sand",
     [](const engine::Color& c, float) { return c.r > c.g + 0.12f && c.g > c.b; }},
    {"map_islands", "sea round green islands",
     [](const engine::Color& c, float water) { return water > 0.2f && c.g > c.r; }},
    {"map_helirun", "pale salt flats",
     [](const engine::Color& c, float) {
         return c.r > 0.55f && c.g > 0.55f && c.b > 0.5f && std::fabs(c.r - c.b) < 0.15f;
     }},
};

TEST(MapLook, EachMapShowsItsSkyAndItsOwnGround) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    const fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "maps";
    fs::create_directories(dir);
    for (const LookCase& look : kLooks) {
        SCOPED_TRACE(look.scene);
        const fs::path png = dir / (std::string(look.scene) + ".png");
        fs::remove(png);
        const std::string command = (BuildDir() / "bin" / "rotorstorm").string() + " --scene " +
                                    look.scene +
                                    " --frames 20 --no-vsync --width 1280 --height 720"
                                    " --screenshot " +
                                    png.string() + " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        const auto shot = engine::Texture::Load(png.string());
        ASSERT_FALSE(shot->isPlaceholder()) << png;
        ASSERT_EQ(shot->width(), 1280);
        // Rows count from the bottom: the top sixth is sky, the bottom third ground.
        const engine::Color sky = MeanColour(*shot, 0.85f, 1.0f);
        const engine::Color ground = MeanColour(*shot, 0.0f, 0.33f);
        EXPECT_GT(sky.b, sky.r) << "a sky above: " << sky.r << " " << sky.g << " " << sky.b;
        EXPECT_TRUE(look.groundLooksRight(ground, WaterShare(*shot, 0.0f, 0.5f)))
            << look.what << ", but the ground shows " << ground.r << " " << ground.g << " "
            << ground.b;
    }
}

}  // namespace
