// The drawn terrain and the terrain collider read one heightmap asset: what a ray hits is what
// the tiles show, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Heightmap.h"
#include "engine/physics/Physics.h"
#include "engine/render/HeightmapTerrain.h"
#include "engine/render/Render.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Writes a small heightmap into a fresh asset folder, builds a terrain object from it and checks
// that physics and drawing agree on its surface. One frame step comes before any reading, so the
// collider and the tiles are in place. The tile vertices are then folded into one table of drawn
// heights, one entry per sample. Last, a ray is dropped on each of the 81 samples, and both its
// hit and the table entry are compared with the height the fixture reports.
TEST(HeightmapTerrain, DrawsTheHeightsItsColliderStandsOn) {
    RegisterEngineComponents();
    RegisterPhysicsComponents();
    const fs::path root = fs::path(RS_TEST_OUTPUT_DIR) / "heightmap-terrain";
    // A rerun must start without the old tree, because copy_file with no options fails when its
    // target already exists.
    fs::remove_all(root);
    fs::create_directories(root / "terrain");
    fs::create_directories(root / "config");
    fs::copy_file(fs::path(RS_ASSETS_DIR) / "config" / "physics.json",
                  root / "config" / "physics.json");
    Heightmap fixture;
    fixture.resolution = 9;
    fixture.size = {80.0f, 30.0f, 80.0f};
    for (int i = 0; i < 81; ++i) {
        fixture.samples.push_back(static_cast<std::uint16_t>((i * 7919) % 65536));
    }
    std::string saveError;
    ASSERT_TRUE(fixture.Save(root / "terrain" / "hills.json", saveError)) << saveError;

    AssetDatabase db(root);
    RegisterPhysicsAssetLoaders(db);
    World world;
    db.Serve(world);
    PhysicsSystem physics(world);
    FrameLoop loop(world);
    loop.AddSystem(physics);
    const Vector3 origin{10.0f, 2.0f, -5.0f};
    SceneObject* terrain = world.CreateObject("Terrain");
    terrain->SetActive(false);  // woken once its fields are set, as a loaded scene is
    terrain->transform().SetPosition(origin);
    terrain->AddComponent<TerrainCollider>()->heightmap = "terrain/hills";
    terrain->AddComponent<MeshRenderer>();
    terrain->AddComponent<HeightmapTerrain>()->step = 1;
    terrain->SetActive(true);
    loop.Step(1.0f / 60.0f);
    ASSERT_TRUE(db.errors().empty()) << db.errors().front().ToString();

    // The highest tile vertex over each sample (tiles may hang skirts below their edges).
    const float dx = fixture.spacingX();
    const float dz = fixture.spacingZ();
    // A sample that no tile vertex lands on stays at minus infinity, so it fails the comparison
    // below instead of passing by chance.
    std::vector<float> drawn(81, -std::numeric_limits<float>::infinity());
    int tiles = 0;
    for (Transform* child : terrain->transform().children()) {
        const auto* r = child->object().GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->sharedMesh(), nullptr);
        ++tiles;
        for (const Vector3& local : r->sharedMesh()->vertices) {
            const Vector3 w = child->TransformPoint(local);
            const Vector3 v = w - origin;
            const int x = static_cast<int>(std::lround(v.x / dx));
            const int z = static_cast<int>(std::lround(v.z / dz));
            // Rounding finds the nearest sample, and this check drops vertices that are not on it.
            // Samples are stored row by row: x 3, z 2 is entry 21.
            if (std::fabs(v.x - x * dx) < 1e-3f && std::fabs(v.z - z * dz) < 1e-3f) {
                float& top = drawn[static_cast<std::size_t>(z * 9 + x)];
                top = std::max(top, w.y);
            }
        }
    }
    EXPECT_GT(tiles, 0);
    for (int z = 0; z < 9; ++z) {
        for (int x = 0; x < 9; ++x) {
            SCOPED_TRACE(::testing::Message() << "sample " << x << "," << z);
            // Nudged inside the grid so the edge samples are hit too.
            const float px = std::clamp(x * dx, 0.01f, fixture.size.x - 0.01f);
            const float pz = std::clamp(z * dz, 0.01f, fixture.size.z - 0.01f);
            RaycastHit hit;
            // The ray starts 100 above the terrain's origin and reaches 100 below it, which spans
            // the 30 units of height. The inverted zero mask has every layer bit set.
            ASSERT_TRUE(physics.Raycast(Ray(origin + Vector3(px, 100.0f, pz), Vector3::down()),
                                        200.0f, ~LayerMask{0}, hit));
            const float expected = origin.y + fixture.SampleHeight(x, z);
            // Looser than the check on the tiles because edge rays land 0.01 off their sample: a
            // 30-unit rise over a 10-unit cell would move the hit by 0.03.
            EXPECT_NEAR(hit.point.y, expected, 0.05f) << "the collider";
            EXPECT_NEAR(drawn[static_cast<std::size_t>(z * 9 + x)], expected, 1e-3f)
                << "the drawn tiles";
        }
    }
    loop.RemoveSystem(physics);
}

}  // namespace
}  // namespace engine
