// An area of the ground plane bounded by a closed polygon, with a vertical half-thickness.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "game/core/Line.h"

namespace game {

// Built once; everything derived from the corners is computed in the constructor. Callers pass
// at least three distinct corners (fewer give zero-length edges and no meaningful normals).
class Zone {
public:
    // Half-thickness for InZone3d.
    float deepth = 0.0f;
    // Corners in order around the polygon; the last connects back to the first.
    std::vector<engine::Vector3> points;
    engine::Vector3 center;
    engine::Vector2 center2D;
    // Each corner's (x, z).
    std::vector<engine::Vector2> points2D;
    // Edge i runs from corner i to corner i + 1 (the last back to corner 0).
    std::vector<Line> lines;
    // At each corner, the normalised sum of the left normals of its two edges: outward for
    // corners listed clockwise seen from above, inward for counter-clockwise.
    std::vector<engine::Vector3> normals;

    Zone(std::vector<engine::Vector3> points, float deepth);

    // Inside in plan; the point is (x, z).
    bool InZone(engine::Vector2 point) const;
    // Inside in plan; the height is ignored.
    bool InZone(const engine::Vector3& point) const;
    // Inside in plan and less than deepth above or below the nearest edge point.
    bool InZone3d(const engine::Vector3& point) const;
    // The nearest point on the edges (first of equal distances); zero without edges.
    engine::Vector3 GetClosestPoint(const engine::Vector3& point) const;
};

}  // namespace game
