// The test terrain assetgen writes into the build's generated folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/physics/Heightmap.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

const fs::path kGenerated = RS_GENERATED_DIR;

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
    for (const Flat& f : {Flat{500, 500, 60}, Flat{150, 150, 25}, Flat{850, 850, 25}}) {
        SCOPED_TRACE(::testing::Message() << f.x << ", " << f.z);
        const float h = map->HeightAt(f.x, f.z);
        for (const auto& [dx, dz] : {std::pair{0.9f, 0.0f}, {0.0f, -0.9f}, {-0.6f, 0.6f}}) {
            EXPECT_NEAR(map->HeightAt(f.x + dx * f.radius, f.z + dz * f.radius), h, 0.01f);
        }
    }
    // Elsewhere there are hills.
    float lowest = map->size.y;
    float highest = 0.0f;
    for (int z = 0; z < map->resolution; z += 16) {
        for (int x = 0; x < map->resolution; x += 16) {
            lowest = std::min(lowest, map->SampleHeight(x, z));
            highest = std::max(highest, map->SampleHeight(x, z));
        }
    }
    EXPECT_GT(highest - lowest, 20.0f);
}

TEST(GeneratedTerrain, AssetgenWritesTheSameBytesEveryRun) {
    const fs::path out = fs::path(RS_TEST_OUTPUT_DIR) / "assetgen-again";
    fs::remove_all(out);
    const fs::path tool = kGenerated.parent_path() / "bin" / "assetgen";
    const std::string command = tool.string() + " --out " + out.string() + " --only terrain";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto again = ReadBytes(out / "terrain" / "test_terrain.r16");
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(again == ReadBytes(kGenerated / "terrain" / "test_terrain.r16"));
}

}  // namespace
}  // namespace engine
