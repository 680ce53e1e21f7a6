// The battle maps and the HeliRun map as shipped: each loads headless without asset errors and
// runs, carries its own camera (sky, view distance) first, a terrain on the terrain layer and
// the empty parents the match's helpers go under; the helicopter pads stand where the layout
// puts them on level ground, and the base compounds on flat ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/assets/Assets.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Sprite.h"
#include "game/GameComponents.h"
#include "game/core/GameMode.h"
#include "game/world/Platform.h"

namespace game {
namespace {

constexpr float kPi = 3.14159265f;

struct MapCase {
    const char* scene;
    float terrainSize;
    float farClip;            // the map camera's view distance
    engine::Vector3 waterAt;  // a point over water and the surface's height there (y 0: none)
    const char* mapImage;     // the top-down picture for the big map and the minimap
};

const MapCase kMaps[] = {
    {"map_valley", 3500, 3500, {53, 6, 0}, "mapimg_valley"},  // the river by the village
    {"map_canyon", 3800, 4000, {}, "mapimg_canyon"},
    {"map_islands", 4000, 4500, {-1600, 1, 1600}, "mapimg_islands"},      // the open sea
    {"map_helirun", 20000, 3000, {1700, 1.6f, -6900}, "mapimg_helirun"},  // a brine pan
};

// Runs a map headless for 120 frames; the runtime stays for the test to look at the world.
class MapRun {
public:
    explicit MapRun(const char* scene) {
        RegisterGameComponents();
        engine::RuntimeOptions options;
        options.app.headless = true;
        options.app.scene = scene;
        options.app.frames = 120;
        options.platform.headless = true;
        _runtime = std::make_unique<engine::Runtime>(options);
        exitCode = _runtime->Run();
    }
    engine::World& world() { return _runtime->app().world(); }
    engine::AssetDatabase& assets() { return _runtime->app().assets(); }
    engine::SceneObject* Root(const char* name) { return world().activeScene().FindRoot(name); }
    // The terrain's height under a world point, as its collider has it.
    float GroundHeight(float x, float z) {
        engine::SceneObject* terrain = Root("Terrain");
        const auto* collider = terrain->GetComponent<engine::TerrainCollider>();
        const auto map = engine::LoadHeightmap(world(), collider->heightmap);
        const engine::Vector3 origin = terrain->transform().position();
        return map->HeightAt(x - origin.x, z - origin.z) + origin.y;
    }

    int exitCode = -1;

private:
    std::unique_ptr<engine::Runtime> _runtime;
};

TEST(MapScenes, EachLoadsCleanlyAndRunsWithItsCameraTerrainAndHelperParents) {
    for (const MapCase& m : kMaps) {
        SCOPED_TRACE(m.scene);
        MapRun run(m.scene);
        ASSERT_EQ(run.exitCode, 0) << "no asset errors";
        auto* db = run.world().Get<engine::AssetDatabase>();
        ASSERT_NE(db, nullptr);
        EXPECT_GE(db->BuildIndexOf(m.scene), 2) << "listed after the boot and lobby scenes";
        const auto picture = db->Load<engine::Sprite>(std::string("Sprites/") + m.mapImage);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->texture, nullptr);
        EXPECT_FALSE(picture->texture->isPlaceholder());
        EXPECT_EQ(picture->size(), engine::Vector2(512, 512));

        // One camera draws: the map's own, or the HUD's rig once it has taken over the map
        // camera's sky and view distance.
        const auto cameras = engine::Camera::all(run.world());
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_FLOAT_EQ(cameras.front()->farClipPlane, m.farClip);
        const engine::Sky* sky = cameras.front()->sky().get();
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->kind, engine::SkyKind::Cube);
        for (const auto& face : sky->faces) {
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->isPlaceholder());
        }

        engine::SceneObject* terrain = run.Root("Terrain");
        ASSERT_NE(terrain, nullptr);
        EXPECT_EQ(terrain->layer(), CollisionLayer::ObjCamBullet);
        EXPECT_NEAR(terrain->transform().position().x, -m.terrainSize / 2, 0.01f);
        EXPECT_NEAR(terrain->transform().position().z, -m.terrainSize / 2, 0.01f);
        // Drawn in tiles, all of them with the map's ground texture.
        ASSERT_GT(terrain->transform().childCount(), 16u);
        const engine::Transform* first = terrain->transform().GetChild(0);
        ASSERT_NE(first, nullptr);
        const auto* tile = first->object().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->material().mainTexture, nullptr);
        EXPECT_EQ(tile->material().mainTexture->name,
                  std::string("Textures/Maps/") + m.scene + "_ground");

        // A shot straight down meets the ground on land, and the surface over water.
        auto* physics = run.world().Get<engine::PhysicsSystem>();
        engine::RaycastHit hit;
        ASSERT_TRUE(physics->Raycast(engine::Ray({120, 1000, -80}, {0, -1, 0}), 2000,
                                     CollisionMask::Bullet, hit));
        EXPECT_NEAR(hit.point.y, run.GroundHeight(120, -80), 0.5f);
        if (m.waterAt.y > 0.0f) {
            ASSERT_TRUE(physics->Raycast(engine::Ray({m.waterAt.x, 1000, m.waterAt.z}, {0, -1, 0}),
                                         2000, CollisionMask::Bullet, hit));
            EXPECT_NEAR(hit.point.y, m.waterAt.y, 0.05f) << "the water's surface";
            EXPECT_LT(run.GroundHeight(m.waterAt.x, m.waterAt.z), m.waterAt.y) << "the bed";
        }

        for (const char* parent : {"Spawns", "Loot", "Targets"}) {
            ASSERT_NE(run.Root(parent), nullptr) << parent;
        }
        // Spawn points and loot are the match's (MatchScenesTest); the buildings are to come.
        EXPECT_EQ(run.Root("Targets")->transform().childCount(), 0u) << "waits for its objects";
        EXPECT_EQ(run.Root("Water") != nullptr, m.waterAt.y > 0.0f);
    }
}

struct PadSpot {
    int id;
    float x, z;
};

// The pads of the layout: Team 1-8 (odd Red), Solo 11-18 on a ring every 45 degrees from
// 22.5 degrees east of north, and the valley's Training pad 21.
std::vector<PadSpot> LayoutPads(const std::string& scene) {
    std::vector<PadSpot> pads;
    const float offsets[] = {-60, -20, 20, 60};
    const float r2 = std::sqrt(0.5f);
    for (int k = 0; k < 4; ++k) {
        const float o = offsets[k];
        if (scene == "map_valley") {
            pads.push_back({1 + 2 * k, o, -1120});
            pads.push_back({2 + 2 * k, o, 1120});
        } else if (scene == "map_canyon") {
            pads.push_back({1 + 2 * k, -1220, o});
            pads.push_back({2 + 2 * k, 1220, o});
        } else {
            pads.push_back({1 + 2 * k, -950 - 170 * r2 + o * r2, -950 - 170 * r2 - o * r2});
            pads.push_back({2 + 2 * k, 950 + 170 * r2 + o * r2, 950 + 170 * r2 - o * r2});
        }
    }
    const float ring = scene == "map_valley" ? 950.0f : scene == "map_canyon" ? 1050.0f : 1100.0f;
    for (int k = 0; k < 8; ++k) {
        const float a = (22.5f + 45.0f * static_cast<float>(k)) * kPi / 180.0f;
        pads.push_back({11 + k, ring * std::sin(a), ring * std::cos(a)});
    }
    if (scene == "map_valley") {
        pads.push_back({21, 0, 1170});
    }
    return pads;
}

TEST(MapScenes, PadsAndBasesStandOnFlatGround) {
    struct Base {
        const char* name;
        float x, z;
    };
    const std::map<std::string, std::vector<Base>> bases = {
        {"map_valley", {{"RedBase", 0, -950}, {"BlueBase", 0, 950}}},
        {"map_canyon", {{"RedBase", -1050, 0}, {"BlueBase", 1050, 0}}},
        {"map_islands", {{"RedBase", -950, -950}, {"BlueBase", 950, 950}}},
    };
    for (const auto& [scene, sceneBases] : bases) {
        SCOPED_TRACE(scene);
        MapRun run(scene.c_str());
        ASSERT_EQ(run.exitCode, 0);
        engine::SceneObject* padsRoot = run.Root("Pads");
        ASSERT_NE(padsRoot, nullptr);
        const std::vector<PadSpot> layout = LayoutPads(scene);
        EXPECT_EQ(padsRoot->transform().childCount(), layout.size());
        for (const PadSpot& spot : layout) {
            char name[16];
            std::snprintf(name, sizeof name, "Pad_%02d", spot.id);
            SCOPED_TRACE(name);
            engine::SceneObject* pad = padsRoot->FindChild(name);
            ASSERT_NE(pad, nullptr);
            const engine::Vector3 p = pad->transform().position();
            EXPECT_NEAR(p.x, spot.x, 0.5f);
            EXPECT_NEAR(p.z, spot.z, 0.5f);
            EXPECT_EQ(pad->layer(), CollisionLayer::ObjCamBullet);
            // The 22 m deck rests on level ground: under its middle, its rim and a little
            // beyond, the terrain lies within a few centimetres of its foot.
            for (const float radius : {0.0f, 8.0f, 11.0f}) {
                for (int k = 0; k < 8; ++k) {
                    const float a = static_cast<float>(k) * kPi / 4.0f;
                    const float ground =
                        run.GroundHeight(p.x + radius * std::cos(a), p.z + radius * std::sin(a));
                    EXPECT_NEAR(ground, p.y, 0.1f) << "radius " << radius << ", angle " << k;
                }
            }
        }
        for (const Base& b : sceneBases) {
            SCOPED_TRACE(b.name);
            engine::SceneObject* base = run.Root("Bases")->FindChild(b.name);
            ASSERT_NE(base, nullptr);
            const engine::Vector3 p = base->transform().position();
            EXPECT_NEAR(p.x, b.x, 0.5f);
            EXPECT_NEAR(p.z, b.z, 0.5f);
            // The whole 300 x 200 m compound, turned as the base is, is level.
            for (float u = -150; u <= 150; u += 25) {
                for (float v = -100; v <= 100; v += 25) {
                    const engine::Vector3 w = base->transform().TransformPoint({u, 0, v});
                    EXPECT_NEAR(run.GroundHeight(w.x, w.z), p.y, 0.1f) << u << ", " << v;
                }
            }
        }
    }
}

// Scenery placed on the ground stays on it: the terrain meets each piece's foot, neither
// floating under it nor burying it (pieces sink at most a little, for uneven ground).
TEST(MapScenes, SceneryStandsOnTheGround) {
    struct Piece {
        const char* scene;
        const char* path;
    };
    const Piece pieces[] = {
        {"map_valley", "Scenery/Village/house_0"}, {"map_valley", "Scenery/Village/house_5"},
        {"map_valley", "Scenery/Village/church"},  {"map_valley", "Bases/RedBase"},
        {"map_islands", "Scenery/lighthouse"},     {"map_islands", "Scenery/harbour_red"},
        {"map_islands", "Scenery/harbour_blue"},   {"map_canyon", "Bases/BlueBase"},
    };
    std::string loaded;
    std::unique_ptr<MapRun> run;
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.path);
        if (loaded != piece.scene) {
            run.reset();  // one run at a time: each puts back the state it found
            run = std::make_unique<MapRun>(piece.scene);
            loaded = piece.scene;
            ASSERT_EQ(run->exitCode, 0);
        }
        const std::string path = piece.path;
        engine::SceneObject* root = run->Root(path.substr(0, path.find('/')).c_str());
        ASSERT_NE(root, nullptr);
        const engine::Transform* t = root->transform().Find(path.substr(path.find('/') + 1));
        ASSERT_NE(t, nullptr);
        const engine::Vector3 p = t->position();
        const float sunk = run->GroundHeight(p.x, p.z) - p.y;
        EXPECT_GE(sunk, -0.05f) << "floats above the ground";
        EXPECT_LE(sunk, 0.6f) << "buried";
    }
    // The valley's bridges span the river at the height of its banks, above the water.
    run.reset();
    run = std::make_unique<MapRun>("map_valley");
    for (const char* name : {"bridge_south", "bridge_north"}) {
        SCOPED_TRACE(name);
        const engine::Transform* bridge =
            run->Root("Scenery")->transform().Find(std::string("Bridges/") + name);
        ASSERT_NE(bridge, nullptr);
        const engine::Vector3 p = bridge->position();
        EXPECT_LT(run->GroundHeight(p.x, p.z), 6.0f) << "over the river";
        for (const float end : {-52.0f, 52.0f}) {
            EXPECT_NEAR(run->GroundHeight(p.x + end, p.z), p.y, 2.0f) << "reaches the bank";
        }
    }
}

// On the Endless Reach a mesa's skirt rises above the deck height well before its face
// reaches the view line half the ceiling up: a piece laid along that foot is refused, one on
// the open salt by the start is not.
TEST(MapScenes, TheRunRefusesAPieceLaidAlongAMesaFoot) {
    MapRun run("map_helirun");
    ASSERT_EQ(run.exitCode, 0);
    const PlatformCreator* route = run.Root("PlatformCreator")->GetComponent<PlatformCreator>();
    ASSERT_NE(route, nullptr);
    const engine::SceneObject* straight = run.assets().LoadTemplate("Platforms/pf_straight");
    ASSERT_NE(straight, nullptr);
    const struct {
        engine::Vector3 entry;
        float heading;  // degrees from north (+z) towards east (+x)
        bool refused;
    } cases[] = {
        {{-7800, 15, -8548}, -90, true},  // west along the foot of the mesa south of it
        {{0, 15, -7600}, 0, false},       // north off the start piece
    };
    for (const auto& k : cases) {
        engine::SceneObject& piece = *run.world().Instantiate(*straight);
        piece.transform().SetPositionAndRotation(k.entry,
                                                 engine::Quaternion::Euler(0, k.heading, 0));
        const Platform* p = piece.GetComponent<Platform>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(route->RunsIntoGround(*p), k.refused) << k.entry.x << "," << k.entry.z;
        run.world().Destroy(&piece);
    }
}

}  // namespace
}  // namespace game
