// Sprite atlases (assets/ui/<name>.json): a damaged one is reported at its key, never taken for a
// good one with the bad entry silently left at a default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/widgets/Sprite.h"

namespace engine {
namespace {

TEST(SpriteAtlas, BadAtlasesAreReportedAtTheirKey) {
    const struct {
        const char* name;  // the atlas's name, each its own (atlases are cached by name)
        const char* text;
        const char* pointer;
        const char* expected;
    } cases[] = {
        {"unknown_key",
         R"({"texture": "a.png", "sprite": {}, "sprites": {"x": {"rect": [0, 0, 1, 1]}}})",
         "/sprite", "expected only \"texture\" and \"sprites\""},
        {"unknown_sprite_key",
         R"({"texture": "a.png", "sprites": {"x": {"rect": [0, 0, 1, 1], "pivot": [0, 0]}}})",
         "/sprites/x/pivot", "expected only \"rect\" and \"border\""},
        {"negative_width", R"({"texture": "a.png", "sprites": {"x": {"rect": [0, 0, -4, 1]}}})",
         "/sprites/x/rect", "not below 0"},
        {"negative_border",
         R"({"texture": "a.png", "sprites": {"x": {"rect": [0, 0, 4, 4], "border": [1, -1, 1, 1]}}})",
         "/sprites/x/border", "none below 0"},
    };
    const auto root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / "SpriteAtlas";
    std::filesystem::create_directories(root / "ui");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root / "ui" / (std::string(c.name) + ".json")) << c.text;
        AssetDatabase db(root);
        LoadSprite(db, std::string("Sprites/") + c.name + "#x");
        ASSERT_FALSE(db.errors().empty());
        const LoadError& e = db.errors()[0];
        EXPECT_NE(e.file.find(std::string(c.name) + ".json"), std::string::npos) << e.ToString();
        EXPECT_EQ(e.pointer, c.pointer);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.ToString();
    }
}

// Two asset folders (two databases in one process) may each have an atlas of the same name.
TEST(SpriteAtlas, EachDatabaseReadsItsOwnAtlasOfAName) {
    const auto base = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / "SpriteAtlasTwice";
    const struct {
        const char* folder;
        const char* sprite;
    } roots[] = {{"first", "one"}, {"second", "two"}};
    std::vector<std::unique_ptr<AssetDatabase>> dbs;
    std::vector<std::shared_ptr<Sprite>> held;  // the atlases stay in use, as in a live UI
    for (const auto& r : roots) {
        SCOPED_TRACE(r.folder);
        const auto root = base / r.folder;
        std::filesystem::create_directories(root / "ui");
        std::ofstream(root / "ui" / "icons.json") << R"({"texture": "a.png", "sprites": {")"
                                                  << r.sprite << R"(": {"rect": [0, 0, 1, 1]}}})";
        dbs.push_back(std::make_unique<AssetDatabase>(root));
        held.push_back(LoadSprite(*dbs.back(), std::string("Sprites/icons#") + r.sprite));
        EXPECT_NE(held.back(), nullptr);
        for (const LoadError& e : dbs.back()->errors()) {
            EXPECT_EQ(e.message.find("has no sprite"), std::string::npos) << e.ToString();
        }
    }
}

}  // namespace
}  // namespace engine
