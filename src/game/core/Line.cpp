/*
 * Answers a segment's queries by handing its current ends to Geom, so nothing is cached and the
 * ends may change freely.
 */
#include "game/core/Line.h"

#include "game/core/Geom.h"

namespace game {

engine::Vector3 Line::normal() const {
    return Geom::GetLineNormal(start, end);
}

float Line::PointDistance(const engine::Vector3& point) const {
    return engine::Vector3::Distance(point, Geom::PointLineClosest(point, start, end, false));
}

engine::Vector3 Line::PointClossest(const engine::Vector3& point, bool useLimit) const {
    return Geom::PointLineClosest(point, start, end, useLimit);
}

bool Line::PointOnLine(const engine::Vector3& point) const {
    // With zero tolerance a zero-length line contains no point.
    return Geom::ClosestPointOnLine(point, start, end, 0.0f);
}

}  // namespace game
