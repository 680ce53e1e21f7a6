/*
 * Cuts a polygon down to the unit box by passing it through six planes, each pass working on the
 * output of the one before. A polygon wholly outside one plane comes out empty and stays empty
 * through the remaining passes.
 */
#include "game/effects/PolygonClippingUtils.h"

namespace game {

using engine::Plane;
using engine::Vector3;

// The normal points inward from the opposite face: the distance is x + 0.5, so this plane keeps x
// > -0.5, and left keeps x < 0.5.
const Plane PolygonClippingUtils::right{Vector3(1, 0, 0), 0.5f};
const Plane PolygonClippingUtils::left{Vector3(-1, 0, 0), 0.5f};
const Plane PolygonClippingUtils::top{Vector3(0, 1, 0), 0.5f};
const Plane PolygonClippingUtils::bottom{Vector3(0, -1, 0), 0.5f};
const Plane PolygonClippingUtils::front{Vector3(0, 0, 1), 0.5f};
const Plane PolygonClippingUtils::back{Vector3(0, 0, -1), 0.5f};

std::vector<Vector3> PolygonClippingUtils::Clip(const std::vector<Vector3>& poly) {
    std::vector<Vector3> result = Clip(poly, right);
    result = Clip(result, left);
    result = Clip(result, top);
    result = Clip(result, bottom);
    result = Clip(result, front);
    return Clip(result, back);
}

std::vector<Vector3> PolygonClippingUtils::Clip(const std::vector<Vector3>& poly,
                                                const Plane& plane) {
    std::vector<Vector3> result;
    const size_t n = poly.size();
    // Cutting a convex polygon with one plane adds at most one point.
    result.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        const Vector3& a = poly[i];
        const Vector3& b = poly[(i + 1) % n];
        const bool sideA = plane.GetSide(a);
        const bool sideB = plane.GetSide(b);
        if (sideA) {
            result.push_back(a);
        }
        // An edge that changes sides contributes its crossing point, placed between its ends so
        // that the outline keeps its order.
        if (sideA != sideB) {
            result.push_back(PlaneLineCast(plane, a, b));
        }
    }
    return result;
}

Vector3 PolygonClippingUtils::PlaneLineCast(const Plane& plane, const Vector3& a,
                                            const Vector3& b) {
    // Solve along the segment directly: a + (b - a)·t with the plane distance falling to zero.
    const float da = plane.GetDistanceToPoint(a);
    const float db = plane.GetDistanceToPoint(b);
    const float denominator = da - db;
    if (denominator == 0.0f) {
        return a;
    }
    // For the plane right, a.x = 0 and b.x = -1 give distances 0.5 and -0.5, so the factor is 0.5
    // and the result lies at x = -0.5.
    return a + (b - a) * (da / denominator);
}

}  // namespace game
