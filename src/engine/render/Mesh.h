// Triangle meshes held on the CPU: built at run time or from the primitive builders, uploaded
// to the graphics device lazily (again whenever `MarkModified` is called).
//
// Triangles are wound clockwise seen from their front side, as suits our left-handed frame;
// the built-in normal recalculation and back-face culling follow that rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// Data a graphics backend attaches to a mesh or texture (its buffers); freed with the owner.
struct GpuResource {
    virtual ~GpuResource() = default;
};

class Mesh;

// A coarser stand-in for a mesh, drawn while the mesh's bounding sphere spans at most
// `maxScreenSize` pixels on screen (its diameter), where the coarser shape cannot be told
// apart from the full one.
struct MeshLod {
    std::shared_ptr<const Mesh> mesh;
    float maxScreenSize = 0.0f;
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;
    std::vector<Color> colors;
    std::vector<std::uint32_t> triangles;

    Mesh() = default;
    explicit Mesh(std::string meshName) : name(std::move(meshName)) {}
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;
    ~Mesh() = default;

    // Normals from the triangles, averaged over shared vertices.
    void RecalculateNormals();
    void RecalculateBounds();
    // Tells the device to upload the data again before the next draw.
    void MarkModified() { ++_version; }
    // Empties the mesh (a mesh with nothing to draw is skipped by every renderer).
    void Clear();
    // True when every index names a vertex and the attribute arrays are empty or as long as
    // the vertex array; the renderers draw only valid meshes.
    bool IsValid() const;

    const Bounds& bounds() const { return _bounds; }
    std::uint64_t version() const { return _version; }
    int vertexCount() const { return static_cast<int>(vertices.size()); }

    // Levels of detail, finest first (their screen sizes falling). They describe the data as
    // it is now: once the mesh is modified (MarkModified) it is drawn in full until new levels
    // are set.
    void SetLods(std::vector<MeshLod> levels);
    const std::vector<MeshLod>& lods() const;
    // What to draw when the mesh's bounding sphere spans `screenSize` pixels: the coarsest
    // level that still allows that size, else the mesh itself.
    const Mesh& LodFor(float screenSize) const;

    // Primitives, centred on the origin unless stated. Sizes follow common conventions so that
    // authored scales mean the same thing: box 1×1×1; sphere diameter 1; cylinder and capsule
    // height 2, radius 0.5; cone height 1, base radius 0.5 (base at y −0.5); plane 10×10 in
    // x–z facing up; quad 1×1 in x–y facing −z (towards a camera looking along +z). The round
    // ones (sphere, cylinder, cone, capsule) carry coarser levels of detail for small sizes.
    static std::shared_ptr<Mesh> CreateBox();
    static std::shared_ptr<Mesh> CreateSphere(int longitudeSegments = 24,
                                              int latitudeSegments = 16);
    static std::shared_ptr<Mesh> CreateCylinder(int segments = 24);
    static std::shared_ptr<Mesh> CreateCone(int segments = 24);
    static std::shared_ptr<Mesh> CreateCapsule(int segments = 24, int capRings = 8);
    static std::shared_ptr<Mesh> CreatePlane(int subdivisions = 10);
    static std::shared_ptr<Mesh> CreateQuad();
    // An open ring wall, radius 1 and height 1, faced both outwards and inwards so that it
    // shows from inside too (a boundary seen from within it).
    static std::shared_ptr<Mesh> CreateTube(int segments = 96);
    // A heightfield: heights[z * resolutionX + x] in [0, 1] scaled by size.y, spanning
    // size.x × size.z from the origin towards +x and +z. uv covers the whole terrain once;
    // uv2 repeats once per world unit, for a detail texture.
    static std::shared_ptr<Mesh> CreateTerrain(const std::vector<float>& heights, int resolutionX,
                                               int resolutionZ, const Vector3& size);
    // The same terrain cut into square tiles of chunkCells × chunkCells cells, each its own
    // mesh in the terrain's coordinates (so frustum culling drops the tiles out of view), and
    // sampled every `step` heights (1 = full detail; 2 = a quarter of the triangles). Tiles
    // share their edge vertices, so neighbours of the same step meet without cracks.
    // Each tile carries coarser levels of detail for the distance (every 2, 4, 8 steps
    // inside); their borders keep every sample of the tile's own step, so a tile meets its
    // neighbours without cracks whatever level either of them is drawn at.
    static std::vector<std::shared_ptr<Mesh>> CreateTerrainChunks(const std::vector<float>& heights,
                                                                  int resolutionX, int resolutionZ,
                                                                  const Vector3& size,
                                                                  int chunkCells = 32,
                                                                  int step = 1);
    // The placeholder drawn for a mesh that could not be loaded.
    static std::shared_ptr<Mesh> Placeholder();

    // The backend's buffers for this mesh (set by the device).
    mutable std::unique_ptr<GpuResource> gpu;
    mutable std::uint64_t gpuVersion = 0;

private:
    Bounds _bounds;
    std::uint64_t _version = 1;
    std::vector<MeshLod> _lods;
    std::uint64_t _lodsVersion = 0;  // the version the levels were made for
};

}  // namespace engine
