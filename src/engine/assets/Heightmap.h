// A square grid of 16-bit height samples with the terrain's size.
//
// On disk a heightmap is two files: NAME.r16 holds the samples as little-endian unsigned 16-bit
// values, row by row along +z, each row along +x; NAME.json describes it:
//   { "heightmap": "NAME.r16", "resolution": 513, "size": [1000, 120, 1000] }
// size x and z are the terrain's extent, y the height of the sample value 65535.
//
// A heightmap is an asset kind (resource path "terrain/NAME"): the terrain collider and the
// terrain mesh both take it from the asset cache, so what is hit and what is drawn are the same
// samples, loaded once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LoadError.h"
#include "engine/math/Math.h"

namespace engine {

struct Heightmap {
    int resolution = 0;  // samples per side, at least 2
    std::vector<std::uint16_t> samples;
    Vector3 size{1000.0f, 100.0f, 1000.0f};

    // Height in metres of the sample at column x (along +x), row z (along +z).
    float SampleHeight(int x, int z) const;
    // Height in metres at a point of the terrain's local x-z plane, interpolated between the
    // samples as the collider's triangles do; clamped to the terrain's edges.
    float HeightAt(float localX, float localZ) const;
    // Metres between neighbouring samples along x and z.
    float spacingX() const { return size.x / static_cast<float>(resolution - 1); }
    float spacingZ() const { return size.z / static_cast<float>(resolution - 1); }

    // Checks resolution, sample count and size; error says what is wrong.
    bool Validate(std::string& error) const;

    // Reads a .r16 file of resolution × resolution samples (the resolution follows from the
    // file's length, which must be a square number of samples).
    static std::optional<Heightmap> LoadRaw(const std::filesystem::path& file, const Vector3& size,
                                            LoadError& error);
    // Reads a NAME.json description and its samples.
    static std::optional<Heightmap> Load(const std::filesystem::path& descriptionFile,
                                         LoadError& error);
    // Writes NAME.r16 and NAME.json next to each other (descriptionFile is NAME.json).
    bool Save(const std::filesystem::path& descriptionFile, std::string& error) const;
};

class AssetDatabase;
class World;

// A component whose object stands on a heightmap names it here (the terrain collider does); the
// terrain mesh beside it draws the one named, without knowing the physics layer.
class HeightmapSource {
public:
    virtual std::string_view heightmapPath() const = 0;

protected:
    ~HeightmapSource() = default;
};

// The heightmap at a resource path through the world's asset database (cached there; a broken
// or missing file is reported there, with the file and what was wrong, and gives nullptr). A
// world without a database (a test of one engine layer) reads the build's generated folder,
// cached per world, and logs the error.
std::shared_ptr<const Heightmap> LoadHeightmap(World& world, const std::string& path);
// Makes "terrain/NAME" style paths loadable as Heightmap from `db` (every database has it).
void RegisterHeightmapLoader(AssetDatabase& db);

}  // namespace engine
