// The helicopter gallery in a window under Xvfb: the real `rotorstorm` program loads the scene
// by name and writes a 1280x720 screenshot (kept as a test artefact), in which each quarter of
// the screen shows its helicopter in its own livery: the Wasp's yellow, the Falcon's olive,
// the Tempest's graphite and the Bison's sand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "ProgramRun.h"
#include "engine/render/Texture.h"

namespace {

namespace fs = std::filesystem;
using rs_test::Rotorstorm;

using Paint = std::function<bool(const engine::Color&)>;

bool Yellow(const engine::Color& c) {
    return c.r > 0.55f && c.g > 0.4f && c.b < 0.25f && c.r - c.b > 0.4f;
}
bool Olive(const engine::Color& c) {
    return c.g > c.b + 0.1f && c.g >= c.r - 0.02f && c.g < 0.6f;
}
bool Graphite(const engine::Color& c) {
    return std::abs(c.r - c.g) < 0.04f && std::abs(c.g - c.b) < 0.06f &&
           std::max({c.r, c.g, c.b}) < 0.4f;
}
bool Sand(const engine::Color& c) {
    return c.r > c.g && c.g > c.b && c.r - c.b > 0.15f && c.r > 0.55f && !Yellow(c);
}

int Count(const engine::Texture& shot, int x0, int x1, const Paint& paint) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            n += paint(shot.GetPixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(HeliGallery, EachQuarterShowsItsHelicopterInItsLivery) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    fs::create_directories(RS_TEST_OUTPUT_DIR);
    const fs::path png = fs::path(RS_TEST_OUTPUT_DIR) / "heli_gallery.png";
    fs::remove(png);
    const rs_test::ProgramRun run = Rotorstorm(
        "--scene heli_gallery --frames 20 --width 1280 --height 720 --screenshot " + png.string());
    const std::string& output = run.output;
    const int code = run.exitCode;
    if (output.find("Continuing without graphics") != std::string::npos) {
        GTEST_SKIP() << "no usable OpenGL on this display";
    }
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    const auto shot = engine::Texture::Load(png.string());
    ASSERT_FALSE(shot->isPlaceholder());
    ASSERT_EQ(shot->width(), 1280);
    ASSERT_EQ(shot->height(), 720);
    struct Quarter {
        const char* heli;
        Paint paint;
        bool onlyHere;  // dark grey is also every helicopter's tyres and rotor blades
    };
    const Quarter quarters[] = {{"Wasp", Yellow, true},
                                {"Falcon", Olive, true},
                                {"Tempest", Graphite, false},
                                {"Bison", Sand, true}};
    const int w = shot->width() / 4;
    for (int q = 0; q < 4; ++q) {
        const int own = Count(*shot, q * w, (q + 1) * w, quarters[q].paint);
        std::printf("%s: %d pixels of its livery\n", quarters[q].heli, own);
        EXPECT_GT(own, 400) << quarters[q].heli << " in quarter " << q + 1;
        // Told apart: no other quarter shows much of this livery.
        for (int other = 0; other < 4; ++other) {
            if (other != q && quarters[q].onlyHere) {
                EXPECT_LT(Count(*shot, other * w, (other + 1) * w, quarters[q].paint), own / 4)
                    << quarters[q].heli << "'s paint in quarter " << other + 1;
            }
        }
    }
}

// Both show scenes load headless with every model, livery and template found.
TEST(HeliGallery, ShowScenesLoadWithoutComplaint) {
    for (const char* scene : {"heli_gallery", "heli_liveries"}) {
        const rs_test::ProgramRun run =
            Rotorstorm(std::string("--headless --frames 5 --scene ") + scene);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ModelInstance"), std::string::npos) << run.output;
    }
}

}  // namespace
