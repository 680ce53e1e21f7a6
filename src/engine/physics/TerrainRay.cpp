/*
 * Finds where a segment first meets a heightfield stored as a square of samples. Build must run
 * before Cast can hit, since it copies the samples and records their height range for the whole
 * terrain and per chunk. Cast narrows the segment to the terrain's box, then runs the same grid
 * walk twice, over chunks and over the cells inside each chunk whose height range it meets.
 * CastCell tests a cell's two triangles. One parameter t, measured on the full segment, passes
 * through every level, so intervals and hits need no conversion.
 */
#include "engine/physics/TerrainRay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Möller–Trumbore without back-face culling; t along the segment o + d t.
bool RayTriangle(const Vector3& o, const Vector3& d, const Vector3& a, const Vector3& b,
                 const Vector3& c, float& t) {
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Vector3::Cross(d, e2);
    const float det = Vector3::Dot(e1, p);
    // A determinant near zero means the segment runs parallel to the triangle's plane or the
    // triangle has no area.
    if (std::fabs(det) < 1e-12f) {
        return false;
    }
    const float inv = 1.0f / det;
    const Vector3 s = o - a;
    const float u = Vector3::Dot(s, p) * inv;
    // The small tolerance keeps a ray that crosses an edge shared by two triangles from slipping
    // between them through rounding.
    if (u < -1e-6f || u > 1.0f + 1e-6f) {
        return false;
    }
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(d, q) * inv;
    if (v < -1e-6f || u + v > 1.0f + 1e-6f) {
        return false;
    }
    // t is not limited here, so a hit may lie behind o or beyond its end; the caller checks the
    // range.
    t = Vector3::Dot(e2, q) * inv;
    return true;
}

// Walks the cells of size `cell` crossed by o + d t for t in [tStart, tEnd], calling
// visit(i, j, t0, t1) in order until it returns true.
template <class Visit>
bool Walk(const Vector3& o, const Vector3& d, float tStart, float tEnd, float cell, int cellsX,
          int cellsZ, Visit&& visit) {
    const float px = o.x + d.x * tStart;
    const float pz = o.z + d.z * tStart;
    // A start on the far border floors to one past the last cell: px = 32 with cell = 16 and two
    // cells gives 2, clamped to 1.
    int i = std::clamp(static_cast<int>(std::floor(px / cell)), 0, cellsX - 1);
    int j = std::clamp(static_cast<int>(std::floor(pz / cell)), 0, cellsZ - 1);
    const int stepI = d.x > 0.0f ? 1 : -1;
    const int stepJ = d.z > 0.0f ? 1 : -1;
    const float deltaX = d.x != 0.0f ? cell / std::fabs(d.x) : kInf;
    const float deltaZ = d.z != 0.0f ? cell / std::fabs(d.z) : kInf;
    // nextX and nextZ hold the t of the next border on each axis, measured from o and not from
    // tStart. With o.x = 2, d.x = 10 and cell = 1, the walk starts in cell 2 and nextX is (3 - 2)
    // / 10 = 0.1. An axis without motion gets infinity and is never stepped.
    float nextX = d.x > 0.0f   ? (static_cast<float>(i + 1) * cell - o.x) / d.x
                  : d.x < 0.0f ? (static_cast<float>(i) * cell - o.x) / d.x
                               : kInf;
    float nextZ = d.z > 0.0f   ? (static_cast<float>(j + 1) * cell - o.z) / d.z
                  : d.z < 0.0f ? (static_cast<float>(j) * cell - o.z) / d.z
                               : kInf;
    float t = tStart;
    while (true) {
        const float exit = std::min({nextX, nextZ, tEnd});
        if (visit(i, j, t, exit)) {
            return true;
        }
        if (exit >= tEnd) {
            return false;
        }
        // The nearer border decides the step. On a tie z goes first, and the cell between is
        // visited with an interval of zero length before x follows.
        if (nextX < nextZ) {
            i += stepI;
            nextX += deltaX;
        } else {
            j += stepJ;
            nextZ += deltaZ;
        }
        // A straight line that has left the grid cannot come back, so the walk ends without a hit.
        if (i < 0 || j < 0 || i >= cellsX || j >= cellsZ) {
            return false;
        }
        t = exit;
    }
}

}  // namespace

void TerrainRayGrid::Build(const std::vector<float>& heights, int resolution) {
    _heights = heights;
    _resolution = resolution;
    const int cells = resolution - 1;
    // Rounds up so that a partial last chunk counts: 33 cells need (33 + 15) / 16 = 3 chunks.
    _chunks = (cells + kChunk - 1) / kChunk;
    const auto chunkCount = static_cast<std::size_t>(_chunks) * static_cast<std::size_t>(_chunks);
    // The ranges start inverted, so the first sample sets both ends.
    _chunkMin.assign(chunkCount, kInf);
    _chunkMax.assign(chunkCount, -kInf);
    _min = kInf;
    _max = -kInf;
    for (int z = 0; z < resolution; ++z) {
        for (int x = 0; x < resolution; ++x) {
            const float h = Height(x, z);
            _min = std::min(_min, h);
            _max = std::max(_max, h);
            // A sample on a chunk's edge belongs to both sides.
            for (int cz = std::max((z - 1) / kChunk, 0); cz <= std::min(z / kChunk, _chunks - 1);
                 ++cz) {
                // Sample 16 runs from 15 / 16 = 0 to 16 / 16 = 1 and widens chunks 0 and 1, while
                // sample 17 touches chunk 1 alone. Without the shared edge, a chunk's range could
                // miss a corner of its last cells and Cast would skip real hits.
                for (int cx = std::max((x - 1) / kChunk, 0);
                     cx <= std::min(x / kChunk, _chunks - 1); ++cx) {
                    const auto k =
                        static_cast<std::size_t>(cz) * static_cast<std::size_t>(_chunks) +
                        static_cast<std::size_t>(cx);
                    _chunkMin[k] = std::min(_chunkMin[k], h);
                    _chunkMax[k] = std::max(_chunkMax[k], h);
                }
            }
        }
    }
}

bool TerrainRayGrid::CastCell(int x, int z, const Vector3& o, const Vector3& d, float t0, float t1,
                              float& t, Vector3 corners[3]) const {
    const float h00 = Height(x, z);
    const float h10 = Height(x + 1, z);
    const float h01 = Height(x, z + 1);
    const float h11 = Height(x + 1, z + 1);
    const float y0 = o.y + d.y * t0;
    const float y1 = o.y + d.y * t1;
    // Height changes linearly along the segment, so its extremes over the cell are y0 and y1. Both
    // triangles lie between the lowest and highest corner, which makes this rejection exact.
    if (std::min(y0, y1) > std::max({h00, h10, h01, h11}) ||
        std::max(y0, y1) < std::min({h00, h10, h01, h11})) {
        return false;
    }
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    // Both triangles list their corners in the same winding, so the cross product of their edges
    // from the first corner points towards +y.
    const Vector3 a{fx, h00, fz};
    const Vector3 b{fx, h01, fz + 1.0f};
    const Vector3 c{fx + 1.0f, h11, fz + 1.0f};
    const Vector3 e{fx + 1.0f, h10, fz};
    float best = kInf;
    float hit = 0.0f;
    // The cell's diagonal runs from (x, z) to (x + 1, z + 1), as in the collider.
    if (RayTriangle(o, d, a, b, c, hit) && hit >= 0.0f && hit <= 1.0f) {
        best = hit;
        corners[0] = a;
        corners[1] = b;
        corners[2] = c;
    }
    // The second triangle replaces the first only when strictly nearer; a hit on the shared
    // diagonal keeps the first.
    if (RayTriangle(o, d, a, c, e, hit) && hit >= 0.0f && hit <= 1.0f && hit < best) {
        best = hit;
        corners[0] = a;
        corners[1] = c;
        corners[2] = e;
    }
    if (best == kInf) {
        return false;
    }
    t = best;
    return true;
}

bool TerrainRayGrid::Cast(const Vector3& from, const Vector3& to, float& t,
                          Vector3 corners[3]) const {
    if (empty()) {
        return false;
    }
    const Vector3 d = to - from;
    // Clip the segment to the terrain's box.
    float tMin = 0.0f;
    float tMax = 1.0f;
    const auto extent = static_cast<float>(_resolution - 1);
    const float lo[3] = {0.0f, _min, 0.0f};
    const float hi[3] = {extent, _max, extent};
    for (int axis = 0; axis < 3; ++axis) {
        const float o = from[axis];
        const float v = d[axis];
        // A segment parallel to this pair of box faces is either between them all along or misses;
        // dividing by v would be meaningless.
        if (std::fabs(v) < 1e-12f) {
            if (o < lo[axis] || o > hi[axis]) {
                return false;
            }
            continue;
        }
        // With from.y = 10, to.y = -10 and heights 0 to 5, a = 0.5 and b = 0.25; after the swap t
        // is limited to [0.25, 0.5].
        float a = (lo[axis] - o) / v;
        float b = (hi[axis] - o) / v;
        if (a > b) {
            std::swap(a, b);
        }
        tMin = std::max(tMin, a);
        tMax = std::min(tMax, b);
        if (tMin > tMax) {
            return false;
        }
    }
    const int cells = _resolution - 1;
    return Walk(
        from, d, tMin, tMax, static_cast<float>(kChunk), _chunks, _chunks,
        [&](int ci, int cj, float c0, float c1) {
            const auto k = static_cast<std::size_t>(cj) * static_cast<std::size_t>(_chunks) +
                           static_cast<std::size_t>(ci);
            const float y0 = from.y + d.y * c0;
            const float y1 = from.y + d.y * c1;
            // Returning false tells the outer walk to go on to the next chunk.
            if (std::min(y0, y1) > _chunkMax[k] || std::max(y0, y1) < _chunkMin[k]) {
                return false;
            }
            // The inner walk covers just this chunk's interval. A hit returns true through both
            // walks, and because chunks and cells come in order along the segment, later ones need
            // no test.
            return Walk(from, d, c0, c1, 1.0f, cells, cells, [&](int i, int j, float t0, float t1) {
                return CastCell(i, j, from, d, t0, t1, t, corners);
            });
        });
}

}  // namespace engine
