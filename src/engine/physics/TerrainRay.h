// Private to engine/physics: first-hit ray casts against a heightfield.
//
// Bullet's heightfield ray test visits every cell under the whole ray; this one walks the
// cells in order from the ray's start, skips 16 × 16 chunks that the ray passes above or
// below, and stops at the first triangle hit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class TerrainRayGrid {
public:
    // heights: resolution × resolution samples in metres, row by row along +z.
    void Build(const std::vector<float>& heights, int resolution);

    // A segment in grid space: x and z in cells, y in metres (scaled). Returns the segment
    // parameter t in [0, 1] of the first hit and the triangle's (unnormalised) grid-space
    // corners so the caller can compute a metric normal.
    bool Cast(const Vector3& from, const Vector3& to, float& t, Vector3 corners[3]) const;

    bool empty() const { return _resolution < 2; }

private:
    float Height(int x, int z) const {
        return _heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(_resolution) +
                        static_cast<std::size_t>(x)];
    }
    bool CastCell(int x, int z, const Vector3& o, const Vector3& d, float t0, float t1, float& t,
                  Vector3 corners[3]) const;

    static constexpr int kChunk = 16;
    std::vector<float> _heights;
    std::vector<float> _chunkMin;
    std::vector<float> _chunkMax;
    int _resolution = 0;
    int _chunks = 0;
    float _min = 0.0f;
    float _max = 0.0f;
};

}  // namespace engine
