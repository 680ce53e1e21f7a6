// A segment between two points; value type.
#pragma once

#include "engine/math/Math.h"

namespace game {

struct Line {
    engine::Vector3 start;
    engine::Vector3 end;

    Line() = default;
    Line(const engine::Vector3& start_, const engine::Vector3& end_) : start(start_), end(end_) {}

    engine::Vector3 center() const { return (start + end) / 2.0f; }
    engine::Vector3 direction() const { return (end - start).normalized(); }
    // Horizontal unit normal, left of the direction seen from above.
    engine::Vector3 normal() const;
    float length() const { return engine::Vector3::Distance(start, end); }

    // Distance to the unbounded line through both ends.
    float PointDistance(const engine::Vector3& point) const;
    engine::Vector3 PointClossest(const engine::Vector3& point, bool useLimit) const;
    // Inside the sphere around the middle with half the length as radius (strict, so the end
    // points themselves are not on the line).
    bool PointOnLine(const engine::Vector3& point) const;
};

}  // namespace game
