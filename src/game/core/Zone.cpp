/*
 * Builds a polygon's derived data once, in the constructor, and answers containment queries from
 * it. The flat outline decides inside or outside, while the 3D edges supply the height; changing
 * points later would leave the rest stale.
 */
#include "game/core/Zone.h"

#include <cmath>
#include <utility>

#include "game/core/Geom.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

Zone::Zone(std::vector<Vector3> points_, float deepth_)
    : deepth(deepth_), points(std::move(points_)) {
    center = Geom::GetCenter(points);
    center2D = Vector2(center.x, center.z);

    points2D.reserve(points.size());
    for (const Vector3& p : points) {
        points2D.emplace_back(p.x, p.z);
    }

    const std::size_t n = points.size();
    lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo joins the last corner back to the first.
        lines.emplace_back(points[i], points[(i + 1) % n]);
    }

    normals.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Line& arriving = lines[(i + n - 1) % n];
        const Line& leaving = lines[i];
        // A corner's normal averages its two edges' normals; whether it points inwards depends on
        // the winding.
        normals.push_back((arriving.normal() + leaving.normal()).normalized());
    }
}

bool Zone::InZone(Vector2 point) const {
    return Geom::PointInPolygon(point, points2D);
}

bool Zone::InZone(const Vector3& point) const {
    return InZone(Vector2(point.x, point.z));
}

bool Zone::InZone3d(const Vector3& point) const {
    // Height is compared with the nearest outline point, and the flat test runs first, so a zone
    // without corners never gets that far.
    return InZone(point) && std::fabs(point.y - GetClosestPoint(point).y) < deepth;
}

Vector3 Zone::GetClosestPoint(const Vector3& point) const {
    Vector3 best = Vector3::zero();
    float bestDistance = 0.0f;
    bool found = false;
    for (const Line& line : lines) {
        const Vector3 candidate = line.PointClossest(point, true);
        const float distance = Vector3::Distance(point, candidate);
        // The flag makes the first edge win whatever its distance.
        if (!found || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            found = true;
        }
    }
    return best;
}

}  // namespace game
