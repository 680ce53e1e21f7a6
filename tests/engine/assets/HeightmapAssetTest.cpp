// Heightmaps as an asset kind: found by resource path, cached once per database, and a broken
// file a load error that names it (never a crash, never a half-read terrain).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/assets/Heightmap.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class HeightmapAsset : public ::testing::Test {
protected:
    HeightmapAsset() {
        root = fs::path(RS_TEST_OUTPUT_DIR) / "heightmap-assets" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "terrain");
        Heightmap good;
        good.resolution = 3;
        good.samples = {0, 100, 200, 300, 400, 500, 600, 700, 800};
        good.size = {20.0f, 10.0f, 20.0f};
        std::string error;
        EXPECT_TRUE(good.Save(root / "terrain" / "good.json", error)) << error;
        // Five samples make no square grid.
        std::ofstream(root / "terrain" / "odd.json")
            << R"({"heightmap": "odd.r16", "size": [10, 5, 10]})";
        std::ofstream(root / "terrain" / "odd.r16", std::ios::binary) << std::string(10, 'a');
        std::ofstream(root / "terrain" / "text.json") << "not a heightmap";
    }
    fs::path root;
};

TEST_F(HeightmapAsset, BrokenOrMissingHeightmapsAreErrorsNamingWhatIsWrong) {
    AssetDatabase db(root);
    struct Case {
        const char* path;
        const char* mentions;  // the file or resource path, and why
        const char* why;
    };
    const Case cases[] = {
        {"terrain/odd", "odd.r16", "square"},
        {"terrain/text", "text.json", "JSON object"},
        {"terrain/none", "terrain/none", "expected a heightmap"},
        {"../outside", "../outside", "inside the assets folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        db.ClearErrors();
        EXPECT_EQ(db.Load<Heightmap>(c.path), nullptr);
        ASSERT_EQ(db.errors().size(), 1u);
        const std::string message = db.errors().front().ToString();
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
    // A failed load is kept: a second asker neither reads the file again nor crashes.
    db.ClearErrors();
    EXPECT_EQ(db.Load<Heightmap>("terrain/odd"), nullptr);
    EXPECT_TRUE(db.errors().empty());
}

TEST_F(HeightmapAsset, AWorldReadsItsDatabasesOneCopy) {
    AssetDatabase db(root);
    World world;
    db.Serve(world);
    const auto map = LoadHeightmap(world, "terrain/good");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->resolution, 3);
    EXPECT_FLOAT_EQ(map->SampleHeight(2, 2), 800.0f / 65535.0f * 10.0f);
    EXPECT_EQ(map.get(), db.Load<Heightmap>("terrain/good").get()) << "one cached copy";
    EXPECT_TRUE(db.errors().empty());

    World bare;  // no database: the build's generated folder, where this fixture is not
    EXPECT_EQ(LoadHeightmap(bare, "terrain/good"), nullptr);
    EXPECT_EQ(LoadHeightmap(bare, "terrain/good"), nullptr);
}

}  // namespace
}  // namespace engine
