// The test terrain assetgen writes into the build's generated folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Heightmap.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The last test takes parent_path() of this to reach bin/assetgen beside the generated folder, so
// the macro must not end in a separator: the parent of "build/generated/" is "build/generated"
// itself.
const fs::path kGenerated = RS_GENERATED_DIR;

// Opened in binary mode so that no line-end translation alters the samples. A file that can't be
// opened gives an empty string, not an error, so callers must check for emptiness themselves.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(GeneratedTerrain, TestTerrainIsAThousandMetresSquareWithFlatBaseAndSpawnAreas) {
    LoadError error;
    const auto map = Heightmap::Load(kGenerated / "terrain" / "test_terrain.json", error);
    ASSERT_TRUE(map) << error.ToString();
    EXPECT_FLOAT_EQ(map->size.x, 1000.0f);
    EXPECT_FLOAT_EQ(map->size.z, 1000.0f);
    struct Flat {
        float x, z, radius;
    };
    // Each disc is probed at its centre and at three points inside its rim, which must agree to a
    // centimetre. For the first one, of radius 60, these are (554, 500), (500, 446) and (464,
    // 536).
    for (const Flat& f : {Flat{500, 500, 60}, Flat{150, 150, 25}, Flat{850, 850, 25}}) {
        SCOPED_TRACE(::testing::Message() << f.x << ", " << f.z);
        const float h = map->HeightAt(f.x, f.z);
        for (const auto& [dx, dz] : {std::pair{0.9f, 0.0f}, {0.0f, -0.9f}, {-0.6f, 0.6f}}) {
            EXPECT_NEAR(map->HeightAt(f.x + dx * f.radius, f.z + dz * f.radius), h, 0.01f);
        }
    }
    // Elsewhere there are hills.
    float lowest = map->size.y;
    // The two extremes start at the opposite ends of the height range, so the first sample already
    // replaces them.
    float highest = 0.0f;
    for (int z = 0; z < map->resolution; z += 16) {
        for (int x = 0; x < map->resolution; x += 16) {
            lowest = std::min(lowest, map->SampleHeight(x, z));
            highest = std::max(highest, map->SampleHeight(x, z));
        }
    }
    EXPECT_GT(highest - lowest, 20.0f);
}

// Heights in metres at points given from the map's centre (x east, z north), against what each
// map's landform promises.
TEST(GeneratedTerrain, EachBattleMapHasItsOwnLandform) {
    struct Probe {
        const char* what;
        float x, z;
        float low, high;
    };
    struct MapCase {
        const char* name;
        float size;
        std::vector<Probe> probes;
    };
    const std::vector<MapCase> maps = {
        {"map_valley",
         3500,
         {{"the river bed at the centre", 53, 0, 2, 6},
          {"the village east of the river", 260, 0, 15, 17},
          {"the valley floor by the river", 120, 600, 8, 45},
          {"a wooded ridge in the far east", 1180, 0, 120, 215},
          {"a wooded ridge in the far west", -1180, 300, 120, 215},
          {"the Red base compound", 0, -950, 20, 24},
          {"the Blue base compound", 0, 950, 20, 24}}},
        {"map_canyon",
         3800,
         {{"the Red base plateau", -1050, 0, 183, 187},
          {"the Blue base plateau", 1050, 0, 183, 187},
          {"a mesa top", -700, 650, 270, 305},
          {"the dry lake", 900, 950, 138, 142}}},
        {"map_islands",
         4000,
         {{"open sea", -1600, 1600, 0, 0.5f},
          {"open sea between the bases", 900, -900, 0, 0.5f},
          {"the volcano's flank", 180, 0, 150, 262},
          {"the Red base", -950, -950, 28, 32},
          {"the Blue base", 950, 950, 28, 32}}},
        {"map_helirun",
         20000,
         {{"the salt flats", 25, 25, 0, 260},
          {"the cliffs in the outer 1000 m", 9600, 0, 395, 401}}},
    };
    for (const MapCase& m : maps) {
        SCOPED_TRACE(m.name);
        LoadError error;
        const auto map =
            Heightmap::Load(kGenerated / "terrain" / (std::string(m.name) + ".json"), error);
        ASSERT_TRUE(map) << error.ToString();
        EXPECT_FLOAT_EQ(map->size.x, m.size);
        for (const Probe& p : m.probes) {
            // Probes count from the centre but HeightAt counts from the map's corner, so half the
            // size is added on both axes: on the 3500 m valley the village at (260, 0) is read at
            // (2010, 1750).
            const float h = map->HeightAt(p.x + m.size * 0.5f, p.z + m.size * 0.5f);
            EXPECT_GE(h, p.low) << p.what;
            EXPECT_LE(h, p.high) << p.what;
        }
    }
}

TEST(GeneratedTerrain, AssetgenWritesTheSameBytesEveryRun) {
    const fs::path out = fs::path(RS_TEST_OUTPUT_DIR) / "assetgen-again";
    // Output left by an earlier run would otherwise pass for what this run wrote.
    fs::remove_all(out);
    const fs::path tool = kGenerated.parent_path() / "bin" / "assetgen";
    const std::string command = tool.string() + " --out " + out.string() + " --only terrain";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto again = ReadBytes(out / "terrain" / "test_terrain.r16");
    // ReadBytes gives an empty string for a missing file, so without this check two missing files
    // would compare equal.
    ASSERT_FALSE(again.empty());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both binary files.
    EXPECT_TRUE(again == ReadBytes(kGenerated / "terrain" / "test_terrain.r16"));
}

}  // namespace
}  // namespace engine
