// Terrain heightmaps from a seed: smooth and ridged noise, with flattened areas for bases and
// spawn points.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Heightmap.h"

namespace assetgen {

// A round area levelled to one height, blending back into the terrain over falloff metres.
struct FlatArea {
    float x = 0.0f;  // metres from the terrain's origin
    float z = 0.0f;
    float radius = 20.0f;
    float falloff = 20.0f;
    float height = 0.2f;  // fraction of the terrain's height
};

struct HeightmapParams {
    std::string name;
    std::uint32_t seed = 1;
    int resolution = 513;
    engine::Vector3 size{1000.0f, 120.0f, 1000.0f};
    float baseHeight = 0.15f;    // fraction of the height everywhere
    float featureSize = 250.0f;  // metres across the largest hills
    int octaves = 5;
    float smoothAmount = 0.35f;  // fraction of the height from smooth hills
    float ridgedAmount = 0.35f;  // fraction of the height from ridges
    std::vector<FlatArea> flats;
    // A map's own landform: the height in metres at a point given in metres from the
    // terrain's centre (x east, z north). When set it replaces the noise terms above; the
    // flats still apply.
    std::function<float(float x, float z)> shape;
};

engine::Heightmap GenerateHeightmap(const HeightmapParams& params);

// The terrains the game ships, the first being the 1,000 × 1,000 m test terrain.
std::vector<HeightmapParams> TerrainCatalogue();

}  // namespace assetgen
