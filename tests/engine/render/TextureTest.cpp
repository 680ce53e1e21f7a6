/*
 * Writes small files to the test output folder and loads them back to check the placeholder, the
 * PNG round trip and the refusal of badly sized pixel data. Failed loads still return a texture,
 * so callers get something to draw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Render.h"

namespace engine {
namespace {

std::filesystem::path OutputDir() {
    std::filesystem::path p = RS_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(p);
    return p;
}

TEST(Texture, MissingOrBrokenFilesGiveTheMagentaPlaceholder) {
    const auto broken = OutputDir() / "broken.png";
    {
        std::ofstream f(broken, std::ios::binary);
        // A correct PNG signature followed by junk, so the file looks like a PNG but cannot be
        // decoded.
        f << "\x89PNG\r\n\x1a\n not really";
    }
    for (const std::string& path : {std::string("/no/such/texture.png"), broken.string()}) {
        auto t = Texture::Load(path);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isPlaceholder()) << path;
        EXPECT_EQ(t->name, path);
        EXPECT_EQ(t->GetPixel(0, 0), Color::magenta());
    }
}

TEST(Texture, PngRoundTripKeepsPixelsAndBottomFirstRows) {
    Texture t(4, 2, Color::black());
    // Different colours in opposite corners reveal a flip along either axis.
    t.SetPixel(0, 0, Color::red());    // bottom-left
    t.SetPixel(3, 1, Color::green());  // top-right
    const auto path = (OutputDir() / "roundtrip.png").string();
    ASSERT_TRUE(t.SavePng(path));
    auto back = Texture::Load(path);
    ASSERT_FALSE(back->isPlaceholder());
    EXPECT_EQ(back->width(), 4);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->GetPixel(0, 0), Color::red());
    EXPECT_EQ(back->GetPixel(3, 1), Color::green());
    EXPECT_EQ(back->GetPixel(1, 1), Color::black());
}

TEST(Texture, PixelsOfTheWrongSizeAreRefused) {
    Texture t(2, 2, Color::white());
    const auto before = t.version();
    // Ten bytes cannot be shared evenly among nine pixels. A refused call must leave both the size
    // and the version as they were.
    t.SetPixels(3, 3, std::vector<std::uint8_t>(10));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.version(), before);
}

}  // namespace
}  // namespace engine
