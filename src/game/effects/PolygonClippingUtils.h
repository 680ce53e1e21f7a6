// Clipping of convex polygons to the unit box centred on the origin (the decal's box).
#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace game {

class PolygonClippingUtils {
public:
    // Each plane keeps the points strictly on its positive side.
    static const engine::Plane right;
    static const engine::Plane left;
    static const engine::Plane top;
    static const engine::Plane bottom;
    static const engine::Plane front;
    static const engine::Plane back;

    // Clips against right, left, top, bottom, front and back in that order.
    static std::vector<engine::Vector3> Clip(const std::vector<engine::Vector3>& poly);
    static std::vector<engine::Vector3> Clip(const std::vector<engine::Vector3>& poly,
                                             const engine::Plane& plane);
    // Where the line through a and b meets the plane.
    static engine::Vector3 PlaneLineCast(const engine::Plane& plane, const engine::Vector3& a,
                                         const engine::Vector3& b);
};

}  // namespace game
