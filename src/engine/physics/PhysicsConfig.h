// The project's physics set-up: layer names, the collision matrix, gravity and the step,
// read from assets/config/physics.json.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/LoadError.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

struct PhysicsConfig {
    std::array<std::string, kLayerCount> layerNames;
    LayerMatrix matrix;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Seconds of one physics step, kMinFixedTimeStep to kMaxFixedTimeStep.
    float fixedTimeStep = 0.02f;  // 50 Hz
    // Steps longer than 0.1 s let fast bodies and controllers skip through walls and make
    // contacts late enough to see; shorter than 1 ms costs many steps a frame for nothing.
    static constexpr float kMinFixedTimeStep = 0.001f;
    static constexpr float kMaxFixedTimeStep = 0.1f;
    int terrainLayer = 0;  // the layer terrains are put on

    // The number of the named layer, or -1.
    int LayerByName(std::string_view name) const;

    // File format (comments allowed):
    //   { "layers": { "8": "Obj", ... },
    //     "collisions": { "Bullet": ["ObjBullet", ...], ... },
    //     "terrainLayer": "ObjCamBullet", "gravity": [0, -9.81, 0], "fixedTimeStep": 0.02 }
    // A pair of layers collides when the row of either names the other; a layer without a row
    // collides with every layer that has no row either. Errors name the file and the value.
    static std::optional<PhysicsConfig> Parse(std::string_view text, const std::string& fileName,
                                              LoadError& error);
    static std::optional<PhysicsConfig> Load(const std::filesystem::path& file, LoadError& error);
};

}  // namespace engine
