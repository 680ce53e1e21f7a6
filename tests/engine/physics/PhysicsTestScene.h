// A small physics world for tests: a 1,000 × 1,000 m terrain (flat at 10 m around the centre,
// rolling outside), crates, a sphere, walls on the camera, bullet and both layers, a tower and
// two thin walls, all on the project's layer set-up.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "engine/physics/Physics.h"

namespace engine::test {

// The game's layer numbers and masks, as assets/config/physics.json names them.
inline constexpr int kObj = 8;
inline constexpr int kObjCam = 9;
inline constexpr int kObjBullet = 10;
inline constexpr int kObjCamBullet = 11;
inline constexpr int kBulletLayer = 12;
inline constexpr int kController = 13;
inline constexpr int kBody = 14;
inline constexpr int kDeadBody = 15;
inline constexpr LayerMask kCameraMask = 0xA00;
inline constexpr LayerMask kBulletMask = 0x4C00;
inline constexpr LayerMask kEyeMask = 0xE00;

inline PhysicsConfig ProjectPhysicsConfig() {
    LoadError error;
    auto config = PhysicsConfig::Load(std::string(RS_ASSETS_DIR) + "/config/physics.json", error);
    return config ? *config : PhysicsConfig{};
}

// Terrain heights: 10 m inside 150 m of the centre on both axes, gentle hills outside.
inline std::shared_ptr<Heightmap> MakeTestHeightmap(int resolution = 257) {
    auto map = std::make_shared<Heightmap>();
    map->resolution = resolution;
    map->size = {1000.0f, 40.0f, 1000.0f};
    map->samples.resize(static_cast<std::size_t>(resolution) * resolution);
    for (int z = 0; z < resolution; ++z) {
        for (int x = 0; x < resolution; ++x) {
            const float wx = static_cast<float>(x) * map->spacingX();
            const float wz = static_cast<float>(z) * map->spacingZ();
            float h = 10.0f;
            if (std::fabs(wx - 500.0f) > 150.0f || std::fabs(wz - 500.0f) > 150.0f) {
                h += 5.0f * std::sin(wx / 50.0f) * std::cos(wz / 70.0f) + 5.0f;
            }
            map->samples[static_cast<std::size_t>(z) * resolution + x] =
                static_cast<std::uint16_t>(std::lround(h / map->size.y * 65535.0f));
        }
    }
    return map;
}

struct PhysicsTestScene {
    static constexpr float kGround = 10.0f;
    // Centre of the flat area, 2 m above the ground.
    static constexpr Vector3 kCenter{500.0f, 12.0f, 500.0f};

    PhysicsWorld world{ProjectPhysicsConfig()};
    std::shared_ptr<Heightmap> heightmap = MakeTestHeightmap();
    Collider* terrain = nullptr;
    Collider* wallCam = nullptr;      // layer 9, 20 m east of the centre
    Collider* wallBullet = nullptr;   // layer 10, 20 m north
    Collider* wallBoth = nullptr;     // layer 11, 20 m west
    Collider* crate = nullptr;        // layer 11, 20 m south
    Collider* crateBehind = nullptr;  // layer 11, 30 m south
    Collider* sphere = nullptr;       // layer 11, 40 m south
    Collider* tower = nullptr;        // layer 11, 30 m high, north-east
    Collider* thinWall = nullptr;     // 0.2 m, layer 8, at x = 600 near z = 600 (controllers)
    Collider* sheet = nullptr;        // 0.1 m, layer 10, at x = 620 near z = 420 (fast bodies)

    PhysicsTestScene() {
        ColliderDesc t;
        t.shape = ColliderShape::Heightfield;
        t.heightmap = heightmap;
        t.layer = world.config().terrainLayer;
        terrain = world.CreateCollider(t);
        wallCam = Box({520.0f, 12.5f, 500.0f}, {1.0f, 5.0f, 10.0f}, kObjCam);
        wallBullet = Box({500.0f, 12.5f, 520.0f}, {10.0f, 5.0f, 1.0f}, kObjBullet);
        wallBoth = Box({480.0f, 12.5f, 500.0f}, {1.0f, 5.0f, 10.0f}, kObjCamBullet);
        crate = Box({500.0f, 11.5f, 480.0f}, {3.0f, 3.0f, 2.0f}, kObjCamBullet);
        crateBehind = Box({500.0f, 11.5f, 470.0f}, {3.0f, 3.0f, 2.0f}, kObjCamBullet);
        ColliderDesc s;
        s.shape = ColliderShape::Sphere;
        s.radius = 1.5f;
        s.position = {500.0f, 12.0f, 460.0f};
        s.layer = kObjCamBullet;
        sphere = world.CreateCollider(s);
        tower = Box({540.0f, 25.0f, 540.0f}, {4.0f, 30.0f, 4.0f}, kObjCamBullet);
        thinWall = Box({600.0f, 15.0f, 600.0f}, {0.2f, 10.0f, 40.0f}, kObj);
        sheet = Box({620.0f, 15.0f, 420.0f}, {0.1f, 10.0f, 10.0f}, kObjBullet);
    }

    Collider* Box(const Vector3& position, const Vector3& size, int layer) {
        ColliderDesc d;
        d.shape = ColliderShape::Box;
        d.position = position;
        d.size = size;
        d.layer = layer;
        return world.CreateCollider(d);
    }
};

}  // namespace engine::test
