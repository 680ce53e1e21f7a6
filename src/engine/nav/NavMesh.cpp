// Navigation meshes on Recast/Detour: the geometry, the tiled build, the disk cache, queries.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/assets/Heightmap.h"
#include "engine/nav/NavInternal.h"

namespace engine {

namespace {

// Goes into the file header and into ContentHash, so raising it changes the cache file names too.
// Raise it when the file layout or the build steps change: the hash covers the inputs of a build,
// not its code.
constexpr std::uint32_t kFileVersion = 1;
constexpr char kMagic[4] = {'R', 'S', 'N', 'V'};
// Must not be zero: Detour's default query filter passes a polygon only if it shares a flag bit
// with the filter, so polygons with flags 0 are left out of searches.
constexpr unsigned short kWalkableFlag = 1;
// Size of the query's search node pool. When a search uses it up, Detour returns the best partial
// path, which FindPath accepts.
constexpr int kMaxNodes = 4096;
// Limits both the polygons and the corners of one path. A longer polygon path is cut at its far
// end and then handled as a partial path.
constexpr int kMaxPathPolys = 512;

// 64-bit FNV-1a: each byte is XORed in, then the state is multiplied. Calls chain, so adding two
// blocks gives the same value as adding them joined. Used for the cache key and for the file
// checksum.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    // Hashes the bytes of the object as they lie in memory, so T must have no padding.
    template <class T>
    void AddValue(const T& v) {
        Add(&v, sizeof v);
    }
};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ValidSettings(const NavBuildSettings& s) {
    const float positives[] = {s.cellSize, s.cellHeight, s.agentHeight, s.agentMaxSlope,
                               s.edgeMaxError};
    for (float f : positives) {
        // NaN makes f <= 0 false, so it needs the separate finite test.
        if (!std::isfinite(f) || f <= 0.0f) {
            return false;
        }
    }
    // Radius and climb may be 0, unlike the values above, because nothing divides by them.
    // tileSize counts cells along a tile's edge.
    return std::isfinite(s.agentRadius) && s.agentRadius >= 0.0f &&
           std::isfinite(s.agentMaxClimb) && s.agentMaxClimb >= 0.0f && s.agentMaxSlope < 90.0f &&
           s.tileSize >= 8 && s.tileSize <= 1024 && std::isfinite(s.regionMinSize) &&
           std::isfinite(s.regionMergeSize) && std::isfinite(s.edgeMaxLength) &&
           std::isfinite(s.detailSampleDistance) && std::isfinite(s.detailSampleMaxError);
}

// Recast objects must go back through their own free functions. With these pointers each early
// return in BuildTile releases what was allocated so far.
template <class T, void (*Free)(T*)>
struct RcDeleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield,
                                   RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourPtr = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr =
    std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Smallest power of two not below v: 5 gives 8, 8 gives 8, and 0 or 1 gives 1. v must not exceed
// 2^31, or p would shift to 0 and the loop would not end.
unsigned NextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

// Rounds down: 8 and 9 both give 3, and 0 or 1 gives 0.
int Log2(unsigned v) {
    int r = 0;
    while ((1u << (r + 1)) <= v) {
        ++r;
    }
    return r;
}

// Builds one tile's Detour data from the triangles that touch it; false when it has no polygons.
bool BuildTile(rcContext& ctx, const rcConfig& base, const NavBuildSettings& s,
               const std::vector<float>& verts, const std::vector<int>& tris,
               const std::vector<unsigned char>& areas, int tx, int tz, unsigned char*& data,
               int& dataSize) {
    // Only x and z bounds differ between tiles; the height range stays that of the whole map, so
    // heights count from the same level in each tile.
    rcConfig cfg = base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The tile is widened by the border on each side so that erosion and regions see the
    // neighbouring ground and tile edges match. With 64 cells of size 1, a border of 5 and a map
    // starting at 0, tile 1 spans 59 to 133: 74 cells, which is cfg.width.
    cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[2] = base.bmin[2] + static_cast<float>(tz) * tileWorld - border;
    cfg.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[2] = base.bmin[2] + static_cast<float>(tz + 1) * tileWorld + border;

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        return false;
    }
    // The vertex array is the whole map's, so triangle indices need no remapping. Obstacle
    // triangles are rasterized as well, with the null area: they take up space and headroom
    // without becoming ground.
    if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                              areas.data(), static_cast<int>(areas.size()), *solid,
                              cfg.walkableClimb)) {
        return false;
    }
    // The order matters. The first filter makes obstacle tops within climbing height of walkable
    // ground walkable; the other two then remove ledges and spots with too little headroom, also
    // among those just added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        return false;
    }
    // The compact form replaces the heightfield, which is freed now to keep peak memory down.
    solid.reset();
    // Erosion comes first: it pulls walkable ground back from edges and obstacles by the agent's
    // radius, so that later an agent can be treated as a point. Regions then leave out the border
    // cells, which belong to the neighbours.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return false;
    }
    ContourPtr contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return false;
    }
    // Normal for a tile with nothing but obstacles; Build just leaves the tile out.
    if (contours->nconts == 0) {
        return false;
    }
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
        return false;
    }
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        return false;
    }
    // Detour stores vertex indices in 16 bits and reserves 0xffff as the empty index.
    if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) {
        return false;
    }
    // Walkability moves from Recast's area id to a Detour flag. The area is then set to 0 for each
    // polygon, so all have the same travel cost.
    for (int i = 0; i < pmesh->npolys; ++i) {
        const bool walkable = pmesh->areas[i] == RC_WALKABLE_AREA;
        pmesh->flags[i] = walkable ? kWalkableFlag : 0;
        pmesh->areas[i] = 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike their counterparts in cfg, which count cells.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    // Detour calls the second grid axis y; here it runs along world z.
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // On success data is a block from Detour's allocator that belongs to the caller until addTile
    // takes it over.
    return dtCreateNavMeshData(&params, &data, &dataSize);
}

}  // namespace

// --- geometry ---------------------------------------------------------------------------------

void NavGeometry::AddHeightmap(const Heightmap& map, const Vector3& origin) {
    std::string why;
    // An invalid heightmap adds nothing, and the reason is dropped.
    if (!map.Validate(why)) {
        return;
    }
    // Pieces share one vertex list, so each piece's indices start at the number of vertices
    // already there.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const int n = map.resolution;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            vertices.push_back(origin + Vector3(static_cast<float>(x) * map.spacingX(),
                                                map.SampleHeight(x, z),
                                                static_cast<float>(z) * map.spacingZ()));
        }
    }
    // Vertices lie row by row along z: with n = 3, the sample at x = 1, z = 2 is base + 7.
    auto at = [&](int x, int z) { return base + static_cast<std::uint32_t>(z * n + x); };
    // Split along the same diagonal as the physics terrain.
    for (int z = 0; z + 1 < n; ++z) {
        for (int x = 0; x + 1 < n; ++x) {
            // Both triangles face up. A map of n by n samples gives (n - 1)² squares, so 3 by 3
            // samples make 8 triangles.
            indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1)});
            indices.insert(indices.end(), {at(x, z), at(x + 1, z + 1), at(x + 1, z)});
            areas.push_back(NavArea::Walkable);
            areas.push_back(NavArea::Walkable);
        }
    }
}

void NavGeometry::AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation,
                         NavArea area) {
    // A unit cube around the origin, so the box size can be passed to AddMesh as the scale: size 6
    // puts the faces at -3 and 3.
    static const std::vector<Vector3> corners = {
        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f},
        {-0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Two triangles for each of the six faces, 12 in all.
    static const std::vector<std::uint32_t> faces = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6,
                                                     0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2,
                                                     2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    AddMesh(corners, faces, center, rotation, size, area);
}

void NavGeometry::AddMesh(const std::vector<Vector3>& meshVertices,
                          const std::vector<std::uint32_t>& meshIndices, const Vector3& position,
                          const Quaternion& rotation, const Vector3& scale, NavArea area) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const auto& v : meshVertices) {
        // Scale, then rotation, then position, the same order as Matrix4x4::TRS. A negative scale
        // flips the winding, which Build tolerates because it ignores the sign of the normal.
        vertices.push_back(position + rotation * Vector3::Scale(v, scale));
    }
    // Leftover indices that make no whole triangle are ignored: 7 indices give 2 triangles. One
    // area is pushed per triangle, the balance Build checks for.
    for (std::size_t i = 0; i + 2 < meshIndices.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            indices.push_back(base + meshIndices[i + k]);
        }
        areas.push_back(area);
    }
}

// Hashes raw memory in list order, so the same colliders collected in another order give another
// key and a rebuild.
std::uint64_t NavGeometry::ContentHash(const NavBuildSettings& s) const {
    Fnv f;
    f.AddValue(kFileVersion);
    f.Add(vertices.data(), vertices.size() * sizeof(Vector3));
    f.Add(indices.data(), indices.size() * sizeof(std::uint32_t));
    f.Add(areas.data(), areas.size() * sizeof(NavArea));
    // Each setting that affects the mesh has to be hashed here or below. One left out would let a
    // mesh built with its old value come back from the cache. Copying into an array keeps struct
    // padding out of the hash.
    const float fields[] = {s.cellSize,      s.cellHeight,           s.agentHeight,
                            s.agentRadius,   s.agentMaxClimb,        s.agentMaxSlope,
                            s.regionMinSize, s.regionMergeSize,      s.edgeMaxLength,
                            s.edgeMaxError,  s.detailSampleDistance, s.detailSampleMaxError};
    f.Add(fields, sizeof fields);
    f.AddValue(s.tileSize);
    return f.h;
}

// --- the mesh ---------------------------------------------------------------------------------

NavMesh::Impl::Impl() = default;
// The query points into the mesh, so it goes first. Both functions accept null, which covers an
// Impl abandoned halfway through Build or Load.
NavMesh::Impl::~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

NavMesh::NavMesh() : _impl(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

int NavMesh::polygonCount() const {
    int count = 0;
    const dtNavMesh* m = _impl->mesh;
    // getMaxTiles is the number of slots, not of tiles; a slot without a header is empty.
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (tile != nullptr && tile->header != nullptr) {
            count += tile->header->polyCount;
        }
    }
    return count;
}

// Checks the input, marks walkable triangles, sorts triangles into tiles and builds the tiles one
// by one. A null result comes with error set. A tile that fails is skipped; that becomes an error
// only if no tile is left.
std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& g, const NavBuildSettings& s,
                                        std::string& error) {
    if (!ValidSettings(s)) {
        error = "navigation settings out of range";
        return nullptr;
    }
    const std::size_t triCount = g.triangleCount();
    if (triCount == 0 || g.indices.size() % 3 != 0 || g.areas.size() != triCount) {
        error = "navigation geometry needs whole triangles, each with an area";
        return nullptr;
    }
    std::vector<float> verts;
    verts.reserve(g.vertices.size() * 3);
    float bmin[3] = {1e30f, 1e30f, 1e30f};
    float bmax[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& v : g.vertices) {
        // One such vertex would spoil the bounds, and with them the grid size.
        if (!Finite(v)) {
            error = "navigation geometry has a vertex that is not finite";
            return nullptr;
        }
        const float p[3] = {v.x, v.y, v.z};
        rcVmin(bmin, p);
        rcVmax(bmax, p);
        verts.insert(verts.end(), {v.x, v.y, v.z});
    }
    // Must come before the loops below, which use the indices unchecked.
    for (auto i : g.indices) {
        if (i >= g.vertices.size()) {
            error = "navigation geometry index out of range";
            return nullptr;
        }
    }
    // Walkable triangles flat enough for agents (either winding), obstacles never.
    const float walkableCos = std::cos(s.agentMaxSlope * Mathf::Deg2Rad);
    std::vector<unsigned char> triAreas(triCount, RC_NULL_AREA);
    for (std::size_t t = 0; t < triCount; ++t) {
        if (g.areas[t] != NavArea::Walkable) {
            continue;
        }
        const Vector3& a = g.vertices[g.indices[3 * t]];
        const Vector3 n = Vector3::Cross(g.vertices[g.indices[3 * t + 1]] - a,
                                         g.vertices[g.indices[3 * t + 2]] - a)
                              .normalized();
        // For a unit normal, |n.y| is the cosine of the slope. With a limit of 40 degrees
        // walkableCos is about 0.766: a 30 degree slope (0.866) passes, a 45 degree one (0.707)
        // does not.
        if (std::fabs(n.y) > walkableCos) {
            triAreas[t] = RC_WALKABLE_AREA;
        }
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes against the agent, so it is never sent where it does not fit: height and
    // radius go up, climb goes down. With cells 0.4 high, a height of 3 becomes 8 cells and a
    // climb of 1 becomes 2 cells, or 0.8.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Region sizes are given as the edge of a square in cells and squared here: 8 means 64 cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    // The most vertices Detour allows per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = s.tileSize;
    // Erosion reaches walkableRadius cells inwards, so the border must be at least that wide; the
    // 3 extra cells are a margin.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // A distance of 0 turns Recast's detail sampling off; other values are converted from cells to
    // world units.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    // Margin below the lowest ground and headroom for an agent on the highest. Without it a flat
    // map would have bounds of no height. It must be added before the bounds are copied into cfg
    // and into the mesh origin.
    bmin[1] -= 1.0f;
    bmax[1] += s.agentHeight + 1.0f;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    int gridW = 0;
    int gridH = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gridW, &gridH);
    // Rounded up, at least one: 130 cells with tiles of 64 need 3 tiles.
    const int tilesX = std::max((gridW + cfg.tileSize - 1) / cfg.tileSize, 1);
    const int tilesZ = std::max((gridH + cfg.tileSize - 1) / cfg.tileSize, 1);
    // A 32-bit polygon reference holds tile index, polygon index and a salt, for which Detour
    // wants at least 10 bits, leaving 22 to share. 30 tiles round up to 32, or 5 bits, leaving 17
    // bits or 131072 polygons per tile. At the cap of 14 bits there are 16384 tiles of 256
    // polygons.
    const int tileBits = std::min(Log2(NextPow2(static_cast<unsigned>(tilesX * tilesZ))), 14);
    if ((1 << tileBits) < tilesX * tilesZ) {
        error = "navigation geometry is too large for the tile size";
        return nullptr;
    }

    // Bucket the triangles by the tiles they may touch (with the border).
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    std::vector<std::vector<int>> buckets(static_cast<std::size_t>(tilesX) *
                                          static_cast<std::size_t>(tilesZ));
    // A triangle goes into each tile whose widened bounds its own box may touch. With tiles of 64,
    // a border of 5 and a map starting at 0, a triangle from x = 60 to 62 gives 55 / 64 = 0 and 67
    // / 64 = 1, so tiles 0 and 1 both get it.
    for (std::size_t t = 0; t < triCount; ++t) {
        float lo[2] = {1e30f, 1e30f};
        float hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = g.vertices[g.indices[3 * t + static_cast<std::size_t>(k)]];
            lo[0] = std::min(lo[0], v.x);
            hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z);
            hi[1] = std::max(hi[1], v.z);
        }
        const int x0 =
            std::clamp(static_cast<int>((lo[0] - border - bmin[0]) / tileWorld), 0, tilesX - 1);
        const int x1 =
            std::clamp(static_cast<int>((hi[0] + border - bmin[0]) / tileWorld), 0, tilesX - 1);
        const int z0 =
            std::clamp(static_cast<int>((lo[1] - border - bmin[2]) / tileWorld), 0, tilesZ - 1);
        const int z1 =
            std::clamp(static_cast<int>((hi[1] + border - bmin[2]) / tileWorld), 0, tilesZ - 1);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                buckets[static_cast<std::size_t>(z) * static_cast<std::size_t>(tilesX) +
                        static_cast<std::size_t>(x)]
                    .push_back(static_cast<int>(t));
            }
        }
    }

    auto result = std::unique_ptr<NavMesh>(new NavMesh());
    result->_settings = s;
    result->_hash = g.ContentHash(s);
    auto& impl = *result->_impl;
    impl.mesh = dtAllocNavMesh();
    dtNavMeshParams params{};
    // The same corner BuildTile measures tile bounds from, so tile coordinates and world positions
    // agree.
    rcVcopy(params.orig, bmin);
    params.tileWidth = tileWorld;
    params.tileHeight = tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    if (impl.mesh == nullptr || dtStatusFailed(impl.mesh->init(&params))) {
        error = "navigation mesh could not be set up";
        return nullptr;
    }
    // False switches off Recast's logging and timers.
    rcContext ctx(false);
    int built = 0;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            const auto& bucket =
                buckets[static_cast<std::size_t>(tz) * static_cast<std::size_t>(tilesX) +
                        static_cast<std::size_t>(tx)];
            if (bucket.empty()) {
                continue;
            }
            // tris and areas are filled in step: three indices and one area per triangle, in the
            // same order.
            tris.clear();
            areas.clear();
            for (int t : bucket) {
                const auto base = static_cast<std::size_t>(t) * 3;
                tris.insert(tris.end(), {static_cast<int>(g.indices[base]),
                                         static_cast<int>(g.indices[base + 1]),
                                         static_cast<int>(g.indices[base + 2])});
                areas.push_back(triAreas[static_cast<std::size_t>(t)]);
            }
            unsigned char* data = nullptr;
            int size = 0;
            if (!BuildTile(ctx, cfg, s, verts, tris, areas, tx, tz, data, size)) {
                continue;
            }
            // DT_TILE_FREE_DATA hands the block to the mesh, but only if adding succeeds;
            // otherwise it is still ours to free.
            if (dtStatusFailed(impl.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                continue;
            }
            ++built;
        }
    }
    if (built == 0) {
        error = "navigation geometry has no walkable surface";
        return nullptr;
    }
    impl.query = dtAllocNavMeshQuery();
    if (impl.query == nullptr || dtStatusFailed(impl.query->init(impl.mesh, kMaxNodes))) {
        error = "navigation query could not be set up";
        return nullptr;
    }
    return result;
}

// --- cache ------------------------------------------------------------------------------------

std::filesystem::path NavMesh::DefaultCacheDir() {
    // A sibling of the generated directory: build/generated would give build/cache/nav.
    return std::filesystem::path(RS_GENERATED_DIR).parent_path() / "cache" / "nav";
}

// Layout: magic, version, geometry hash, checksum of the body, then the body with the mesh
// parameters, the tile count, and size and bytes of each tile. Load reads the same order. Values
// are written as they lie in memory, so a file suits only programs with the same byte order and
// struct layout.
bool NavMesh::Save(const std::filesystem::path& file, std::string& error) const {
    std::string body;
    auto put = [&body](const void* p, std::size_t n) {
        body.append(static_cast<const char*>(p), n);
    };
    const dtNavMesh* m = _impl->mesh;
    const dtNavMeshParams* params = m->getParams();
    put(params, sizeof *params);
    int tiles = 0;
    // The count precedes the tiles, so this condition must stay identical to the one in the
    // writing loop, or Load would misread the rest.
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        tiles += (tile != nullptr && tile->header != nullptr && tile->dataSize > 0) ? 1 : 0;
    }
    put(&tiles, sizeof tiles);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (tile != nullptr && tile->header != nullptr && tile->dataSize > 0) {
            put(&tile->dataSize, sizeof tile->dataSize);
            put(tile->data, static_cast<std::size_t>(tile->dataSize));
        }
    }
    Fnv check;
    check.Add(body.data(), body.size());
    std::error_code ec;
    // A failure here is not checked on its own; it shows when the file below cannot be written.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written under a temporary name and renamed at the end, so an interrupted write leaves no
    // half file under the name LoadOrBuild looks for.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(kMagic, sizeof kMagic);
        out.write(reinterpret_cast<const char*>(&kFileVersion), sizeof kFileVersion);
        out.write(reinterpret_cast<const char*>(&_hash), sizeof _hash);
        out.write(reinterpret_cast<const char*>(&check.h), sizeof check.h);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Flushing brings out write errors before the stream is tested. Leaving the block closes
        // the file, which has to happen before the rename on systems that refuse to move open
        // files.
        out.flush();
        if (!out) {
            error = file.string() + ": cannot be written";
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::unique_ptr<NavMesh> NavMesh::Load(const std::filesystem::path& file,
                                       std::uint64_t expectedHash, std::string& error) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = name + ": cannot be opened";
        return nullptr;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    std::size_t at = 0;
    // Copies the next n bytes and moves on. If fewer are left it returns false and changes neither
    // p nor the position.
    auto get = [&](void* p, std::size_t n) {
        if (bytes.size() - at < n) {
            return false;
        }
        std::memcpy(p, bytes.data() + at, n);
        at += n;
        return true;
    };
    char magic[4];
    std::uint32_t version = 0;
    std::uint64_t hash = 0;
    std::uint64_t check = 0;
    // Evaluated left to right, so the version is read only after the magic matched. The whole
    // header takes 24 bytes.
    if (!get(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !get(&version, 4) ||
        version != kFileVersion || !get(&hash, 8) || !get(&check, 8)) {
        error = name + ": not a navigation mesh of this version";
        return nullptr;
    }
    // The hash is part of the file name as well, so LoadOrBuild gets here only if a file's name
    // and content disagree.
    if (hash != expectedHash) {
        error = name + ": built from other geometry";
        return nullptr;
    }
    Fnv f;
    // Covers everything after the header and is checked before those bytes are read as parameters
    // or tiles.
    f.Add(bytes.data() + at, bytes.size() - at);
    if (f.h != check) {
        error = name + ": damaged (checksum mismatch)";
        return nullptr;
    }
    dtNavMeshParams params{};
    int tiles = 0;
    // Zero tiles counts as damage because Build never returns a mesh without one.
    if (!get(&params, sizeof params) || !get(&tiles, sizeof tiles) || tiles <= 0 ||
        tiles > params.maxTiles) {
        error = name + ": damaged header";
        return nullptr;
    }
    auto result = std::unique_ptr<NavMesh>(new NavMesh());
    // _settings keeps its defaults, as the file does not hold them. LoadOrBuild fills them in;
    // FindPath needs the agent radius from there.
    result->_hash = hash;
    auto& impl = *result->_impl;
    impl.mesh = dtAllocNavMesh();
    if (impl.mesh == nullptr || dtStatusFailed(impl.mesh->init(&params))) {
        error = name + ": damaged header";
        return nullptr;
    }
    for (int i = 0; i < tiles; ++i) {
        int size = 0;
        // The size is compared with the bytes left before anything is allocated or read.
        if (!get(&size, sizeof size) || size <= 0 ||
            static_cast<std::size_t>(size) > bytes.size() - at) {
            error = name + ": damaged tile";
            return nullptr;
        }
        // The mesh releases its tiles with dtFree, so the block must come from Detour's allocator.
        auto* data =
            static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
        get(data, static_cast<std::size_t>(size));
        if (dtStatusFailed(impl.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            error = name + ": damaged tile";
            return nullptr;
        }
    }
    impl.query = dtAllocNavMeshQuery();
    if (impl.query == nullptr || dtStatusFailed(impl.query->init(impl.mesh, kMaxNodes))) {
        error = name + ": navigation query could not be set up";
        return nullptr;
    }
    return result;
}

std::unique_ptr<NavMesh> NavMesh::LoadOrBuild(const NavGeometry& geometry,
                                              const NavBuildSettings& settings,
                                              const std::filesystem::path& cacheDir,
                                              std::string& error, bool* fromCache) {
    const std::uint64_t hash = geometry.ContentHash(settings);
    char name[40];
    // 8 characters, 16 hex digits and 4 more make 28, which with the terminator fits the 40 bytes.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(hash));
    const std::filesystem::path file = cacheDir / name;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string why;
        if (auto cached = Load(file, hash, why)) {
            cached->_settings = settings;
            if (fromCache != nullptr) {
                *fromCache = true;
            }
            return cached;
        }
        // An unusable file is no failure: the mesh is built anew and Save replaces the file.
        spdlog::warn("navigation: rebuilding, cached mesh unusable: {}", why);
    }
    if (fromCache != nullptr) {
        *fromCache = false;
    }
    auto built = Build(geometry, settings, error);
    if (built) {
        std::string why;
        // The mesh is usable even if it could not be stored, so this only warns and leaves error
        // alone.
        if (!built->Save(file, why)) {
            spdlog::warn("navigation: mesh not cached: {}", why);
        }
    }
    return built;
}

// --- queries ----------------------------------------------------------------------------------

bool NavMesh::SamplePosition(const Vector3& point, float maxDistance, Vector3& result) const {
    if (!Finite(point) || !std::isfinite(maxDistance) || maxDistance < 0.0f) {
        return false;
    }
    dtQueryFilter filter;
    const float center[3] = {point.x, point.y, point.z};
    // Half sizes of the search box: a maxDistance of 5 covers 10 units in x and z. It does not
    // limit height, where the search reaches 500 up and down.
    const float extents[3] = {maxDistance, kNavSearchHeight, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with ref 0 when no polygon is near, so both need checking.
    if (dtStatusFailed(_impl->query->findNearestPoly(center, extents, &filter, &ref, nearest)) ||
        ref == 0) {
        return false;
    }
    result = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Moves both ends onto the mesh, finds the chain of polygons between them, then pulls it taut into
// corner points. corners is emptied first and stays empty whenever the result is false.
bool NavMesh::FindPath(const Vector3& start, const Vector3& end,
                       std::vector<Vector3>& corners) const {
    corners.clear();
    if (!Finite(start) || !Finite(end)) {
        return false;
    }
    dtQueryFilter filter;
    // The ends may lie a little off the mesh, which stops an agent radius short of walls: with a
    // radius of 2 the search reaches 6 units sideways.
    const float extents[3] = {_settings.agentRadius * 2.0f + 2.0f, kNavSearchHeight,
                              _settings.agentRadius * 2.0f + 2.0f};
    const float s[3] = {start.x, start.y, start.z};
    const float e[3] = {end.x, end.y, end.z};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float sp[3];
    float ep[3];
    // The query keeps search state between its calls, so although this method is const, calls on
    // one mesh must not run in parallel.
    dtNavMeshQuery& q = *_impl->query;
    if (dtStatusFailed(q.findNearestPoly(s, extents, &filter, &startRef, sp)) || startRef == 0 ||
        dtStatusFailed(q.findNearestPoly(e, extents, &filter, &endRef, ep)) || endRef == 0) {
        return false;
    }
    dtPolyRef path[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(
            q.findPath(startRef, endRef, sp, ep, &filter, path, &count, kMaxPathPolys)) ||
        count == 0) {
        return false;
    }
    // True when the goal cannot be reached or a search limit was hit. The method still returns
    // true then, so a caller who needs to arrive must compare the last corner with end.
    if (path[count - 1] != endRef) {
        // Partial path: aim for the closest point of the last polygon reached.
        q.closestPointOnPoly(path[count - 1], ep, ep, nullptr);
    }
    float straight[kMaxPathPolys * 3];
    int straightCount = 0;
    if (dtStatusFailed(q.findStraightPath(sp, ep, path, count, straight, nullptr, nullptr,
                                          &straightCount, kMaxPathPolys))) {
        return false;
    }
    // The first corner is the start moved onto the mesh and the last is ep, unless the corner
    // limit cuts the list; a clear straight way gives just those two.
    for (int i = 0; i < straightCount; ++i) {
        corners.emplace_back(straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]);
    }
    return !corners.empty();
}

}  // namespace engine
