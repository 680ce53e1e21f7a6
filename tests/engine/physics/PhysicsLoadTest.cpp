// Loading the physics set-up and heightmaps, and refusing bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/physics/PhysicsTestScene.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(PhysicsConfig, ProjectMatrixGivesEachKindOfObjectItsPartners) {
    const PhysicsConfig config = test::ProjectPhysicsConfig();
    // ProjectPhysicsConfig drops a load error and returns a default PhysicsConfig, so a failure
    // here can also mean that the file was not read.
    ASSERT_EQ(config.LayerByName("MyController"), 16);
    const int terrain = config.terrainLayer;
    EXPECT_EQ(terrain, test::kObjCamBullet);
    struct Pair {
        int a, b;
        bool collide;
    };
    using namespace test;
    const std::vector<Pair> pairs = {
        {kBulletLayer, kObjBullet, true},
        {kBulletLayer, kObjCamBullet, true},
        {kBulletLayer, kBody, true},
        {kBulletLayer, terrain, true},
        {kBulletLayer, kObjCam, false},
        {kBulletLayer, kController, false},
        {kBulletLayer, kBulletLayer, false},
        {kController, kController, true},
        {kController, 16, true},
        {kController, kObj, true},
        {kController, terrain, true},
        {kController, kBody, false},
        {kController, kDeadBody, false},
        {kDeadBody, terrain, true},
        {kDeadBody, kObj, true},
        {kDeadBody, kBulletLayer, false},
        {kDeadBody, kDeadBody, false},
        {0, 0, true},
    };
    // Each pair is asked in both orders, since the matrix has to be symmetric whichever layer's
    // row named the other.
    for (const auto& p : pairs) {
        SCOPED_TRACE(::testing::Message() << p.a << " with " << p.b);
        EXPECT_EQ(config.matrix.Collides(p.a, p.b), p.collide);
        EXPECT_EQ(config.matrix.Collides(p.b, p.a), p.collide);
    }
    EXPECT_FLOAT_EQ(config.fixedTimeStep, 0.02f);
}

TEST(PhysicsConfig, BadFilesAreRefusedWithTheFileAndTheValue) {
    // The text to parse and a piece of the expected message. Where a single value is at fault,
    // that piece is its path in the document: "/collisions/A/0" is the first partner in A's row.
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Several cases sit just past a rule. Layers end at 31, so "40" is refused; 1e50 is a valid
    // double but is beyond a float's range of about 3.4e38; and "fixedTimestep" differs from the
    // real key by one small letter, so it must be reported and not silently ignored.
    const std::vector<Case> cases = {
        {"{ \"layers\": ", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {R"({ "layers": { "40": "Far" } })", "/layers/40"},
        {R"({ "layers": { "x": "Far" } })", "/layers/x"},
        {R"({ "layers": { "3": 7 } })", "/layers/3"},
        {R"({ "layers": { "3": "A", "4": "A" } })", "used twice"},
        {R"({ "layers": { "3": "A" }, "collisions": { "B": [] } })", "/collisions/B"},
        {R"({ "layers": { "3": "A" }, "collisions": { "A": ["C"] } })", "/collisions/A/0"},
        {R"({ "layers": { "3": "A" }, "collisions": { "A": "A" } })", "/collisions/A"},
        {R"({ "gravity": [0, "down", 0] })", "/gravity"},
        {R"({ "gravity": [0, 1e50, 0] })", "/gravity"},
        {R"({ "fixedTimeStep": 0 })", "/fixedTimeStep"},
        {R"({ "fixedTimeStep": -0.02 })", "got -0.02"},
        {R"({ "fixedTimeStep": 0.5 })", "from 0.001 to 0.1"},
        {R"({ "fixedTimeStep": 0.0001 })", "from 0.001 to 0.1"},
        {R"({ "fixedTimeStep": 1e300 })", "/fixedTimeStep"},
        {R"({ "fixedTimeStep": "0.02" })", "expected a number of seconds"},
        {R"({ "terrainLayer": "Nowhere" })", "/terrainLayer"},
        {R"({ "fixedTimestep": 0.01 })", "/fixedTimestep: expected one of layers"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        LoadError error;
        EXPECT_FALSE(PhysicsConfig::Parse(k.text, "physics.json", error));
        EXPECT_NE(error.ToString().find("physics.json"), std::string::npos) << error.ToString();
        EXPECT_NE(error.ToString().find(k.mentions), std::string::npos) << error.ToString();
    }
    LoadError error;
    EXPECT_FALSE(PhysicsConfig::Load("/nonexistent/physics.json", error));
    EXPECT_NE(error.ToString().find("/nonexistent/physics.json"), std::string::npos);
}

// Both limits belong to the range. The table above covers the outside with 0.0001 and 0.5, which
// are refused.
TEST(PhysicsConfig, TheFixedStepIsReadAtEitherEndOfItsRange) {
    for (const char* step : {"0.001", "0.01", "0.1"}) {
        SCOPED_TRACE(step);
        LoadError error;
        const auto config = PhysicsConfig::Parse(
            std::string(R"({ "fixedTimeStep": )") + step + " }", "physics.json", error);
        ASSERT_TRUE(config) << error.ToString();
        // The expected value is parsed as a float too, so both sides round alike. The next check
        // follows the same value into a world built from the config.
        EXPECT_FLOAT_EQ(config->fixedTimeStep, std::stof(step));
        EXPECT_FLOAT_EQ(PhysicsWorld(*config).fixedTimeStep(), std::stof(step));
    }
}

TEST(PhysicsConfig, LayersWithoutRowsCollideWithEachOtherOnly) {
    LoadError error;
    // A's row names B alone, so A meets neither itself nor C, although C has no row that forbids
    // it. B and C have no rows and keep the default of colliding, with themselves as well; B also
    // meets A, because A's row works in both directions.
    auto config = PhysicsConfig::Parse(
        R"({ "layers": { "1": "A", "2": "B", "3": "C" }, // comments are allowed
             "collisions": { "A": ["B"] } })",
        "test.json", error);
    ASSERT_TRUE(config) << error.ToString();
    EXPECT_TRUE(config->matrix.Collides(1, 2));
    EXPECT_FALSE(config->matrix.Collides(1, 1));
    EXPECT_FALSE(config->matrix.Collides(1, 3));
    EXPECT_TRUE(config->matrix.Collides(2, 3));
    EXPECT_TRUE(config->matrix.Collides(3, 3));
}

// Gives each test a folder named after itself, so that tests running at the same time don't
// overwrite each other's t.json or h.r16.
class HeightmapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(RS_TEST_OUTPUT_DIR) / "heightmaps" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the test calls Load. Opening it also empties a file left by the previous case.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    fs::path dir;
};

TEST_F(HeightmapFiles, SavedHeightmapsLoadBackTheSameSamples) {
    const auto map = test::MakeTestHeightmap(33);
    std::string saveError;
    ASSERT_TRUE(map->Save(dir / "terrain.json", saveError)) << saveError;
    LoadError error;
    const auto loaded = Heightmap::Load(dir / "terrain.json", error);
    ASSERT_TRUE(loaded) << error.ToString();
    EXPECT_EQ(loaded->resolution, 33);
    // Samples are 16-bit integers, so the round trip must be exact and needs no tolerance.
    EXPECT_EQ(loaded->samples, map->samples);
    EXPECT_EQ(loaded->size, map->size);
}

TEST_F(HeightmapFiles, MalformedHeightmapsAreLoadErrorsNamingTheFile) {
    // Eight bytes are four 16-bit samples, a valid 2 × 2 map, so the cases that use them can fail
    // through the description alone.
    const std::string fourSamples(8, '\x10');
    struct Case {
        const char* name;
        std::string description;
        std::string raw;
        const char* mentions;
    };
    // The sample counts follow from two bytes each: 9 bytes leave half a sample, 6 bytes make
    // three samples, which form no square, and 2 bytes make a single one, which spans no area. In
    // the mismatch case the file holds 2 × 2 samples while the description claims a resolution of
    // 3.
    const std::vector<Case> cases = {
        {"odd length", R"({"heightmap": "h.r16", "size": [10, 5, 10]})", std::string(9, 'a'),
         "h.r16"},
        {"not square", R"({"heightmap": "h.r16", "size": [10, 5, 10]})", std::string(6, 'a'),
         "h.r16"},
        {"single sample", R"({"heightmap": "h.r16", "size": [10, 5, 10]})", std::string(2, 'a'),
         "h.r16"},
        {"empty", R"({"heightmap": "h.r16", "size": [10, 5, 10]})", "", "h.r16"},
        {"no samples file", R"({"heightmap": "missing.r16", "size": [10, 5, 10]})", fourSamples,
         "missing.r16"},
        {"zero size", R"({"heightmap": "h.r16", "size": [10, 0, 10]})", fourSamples, "/size"},
        {"negative size", R"({"heightmap": "h.r16", "size": [-10, 5, 10]})", fourSamples, "/size"},
        {"size not numbers", R"({"heightmap": "h.r16", "size": [10, "5", 10]})", fourSamples,
         "/size"},
        {"resolution mismatch", R"({"heightmap": "h.r16", "resolution": 3, "size": [10, 5, 10]})",
         fourSamples, "/resolution"},
        {"no heightmap name", R"({"size": [10, 5, 10]})", fourSamples, "/heightmap"},
        {"not JSON", "{{{", fourSamples, "t.json"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Both files are rewritten for every case, so none can pass or fail on what an earlier one
        // left. The name missing.r16 is never written.
        Write("t.json", k.description);
        Write("h.r16", k.raw);
        LoadError error;
        EXPECT_FALSE(Heightmap::Load(dir / "t.json", error));
        EXPECT_NE(error.ToString().find(k.mentions), std::string::npos) << error.ToString();
    }
}

TEST(ColliderShapes, DegenerateShapesAreRejectedBeforeTheyReachTheWorld) {
    // NaN compares false with every number, so a test such as "size <= 0" lets it through; it
    // needs a check of its own in each kind of value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto tooSmallMap = std::make_shared<Heightmap>();
    tooSmallMap->resolution = 1;
    tooSmallMap->samples = {0};
    auto badIndex = std::make_shared<MeshData>();
    badIndex->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three vertices allow indices 0 to 2, so the last index points one past the end.
    badIndex->indices = {0, 1, 3};
    auto flat = std::make_shared<MeshData>();
    // All three corners coincide, so the indices are valid but the hull has no volume.
    flat->vertices = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    flat->indices = {0, 1, 2};
    struct Case {
        const char* name;
        ColliderDesc desc;
    };
    std::vector<Case> cases;
    // Every case starts from a default ColliderDesc, which is valid by itself, as the box created
    // further down shows. The one edit is therefore the reason for the refusal.
    auto add = [&](const char* name, auto edit) {
        ColliderDesc d;
        edit(d);
        cases.push_back({name, d});
    };
    add("zero box", [](ColliderDesc& d) { d.size = {1, 0, 1}; });
    add("negative box", [](ColliderDesc& d) { d.size = {1, -2, 1}; });
    add("NaN box", [&](ColliderDesc& d) { d.size = {nan, 1, 1}; });
    add("zero sphere", [](ColliderDesc& d) {
        d.shape = ColliderShape::Sphere;
        d.radius = 0;
    });
    add("NaN capsule", [&](ColliderDesc& d) {
        d.shape = ColliderShape::Capsule;
        d.height = nan;
    });
    add("capsule axis 3", [](ColliderDesc& d) {
        d.shape = ColliderShape::Capsule;
        // Axes are numbered 0 to 2.
        d.direction = 3;
    });
    add("no mesh", [](ColliderDesc& d) { d.shape = ColliderShape::Mesh; });
    add("mesh index out of range", [&](ColliderDesc& d) {
        d.shape = ColliderShape::Mesh;
        d.mesh = badIndex;
    });
    add("mesh without extent", [&](ColliderDesc& d) {
        d.shape = ColliderShape::Mesh;
        d.mesh = flat;
        d.convex = true;
    });
    add("no heightmap", [](ColliderDesc& d) { d.shape = ColliderShape::Heightfield; });
    add("one-sample heightmap", [&](ColliderDesc& d) {
        d.shape = ColliderShape::Heightfield;
        d.heightmap = tooSmallMap;
    });
    add("zero scale", [](ColliderDesc& d) { d.scale = {1, 0, 1}; });
    add("NaN position", [&](ColliderDesc& d) { d.position = {0, nan, 0}; });
    // A mask has bits for layers 0 to 31, so 32 is the first number without one.
    add("layer 32", [](ColliderDesc& d) { d.layer = 32; });

    PhysicsWorld world;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        EXPECT_EQ(world.CreateCollider(k.desc, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    // A refused shape must not stay behind half registered.
    EXPECT_EQ(world.colliderCount(), 0u);

    // A valid collider to attach to, so that the mass is the sole reason for AddBody to fail.
    Collider* box = world.CreateCollider(ColliderDesc{});
    ASSERT_NE(box, nullptr);
    std::string error;
    EXPECT_EQ(world.AddBody(*box, BodyDesc{.mass = 0.0f}, &error), nullptr);
    EXPECT_EQ(world.AddBody(*box, BodyDesc{.mass = nan}, &error), nullptr);
    EXPECT_EQ(world.CreateController(ControllerDesc{.position = {}, .center = {}, .radius = -1.0f},
                                     &error),
              nullptr);
    EXPECT_EQ(
        world.CreateController(ControllerDesc{.position = {}, .center = {}, .height = nan}, &error),
        nullptr);
    // The box is still the one collider in the world: the refused controllers added none of their
    // own.
    EXPECT_EQ(world.colliderCount(), 1u);
}

}  // namespace
}  // namespace engine
