// Plane and space geometry used by zones, level polygons, the camera, weapons and the map.
//
// 2D operations work on (x, y); 3D ones on (x, y, z) with y up; angles are in degrees. Every
// operation is pure except where an output argument is named.
#pragma once

#include <span>
#include <vector>

#include "engine/math/Math.h"

namespace game {

class Geom {
public:
    // Foot of the perpendicular from point on the unbounded line rayPoint + rayDirection * t;
    // (0, 0) when the direction is zero.
    static engine::Vector2 PointRayClosest(engine::Vector2 point, engine::Vector2 rayPoint,
                                           engine::Vector2 rayDirection);
    static float PointRayDistance(engine::Vector2 point, engine::Vector2 rayPoint,
                                  engine::Vector2 rayDirection);
    // Closest point of the segment (useLimit) or of the unbounded line through both ends;
    // lineStart for a zero-length segment.
    static engine::Vector2 PointLineClosest(engine::Vector2 point, engine::Vector2 lineStart,
                                            engine::Vector2 lineEnd, bool useLimit);
    static engine::Vector3 PointLineClosest(const engine::Vector3& point,
                                            const engine::Vector3& lineStart,
                                            const engine::Vector3& lineEnd, bool useLimit);
    // Whether point lies strictly inside the circle (sphere) around the segment's middle whose
    // radius is half the segment's length plus tolerance.
    static bool ClosestPointOnLine(engine::Vector2 point, engine::Vector2 lineStart,
                                   engine::Vector2 lineEnd, float tolerance);
    static bool ClosestPointOnLine(const engine::Vector3& point, const engine::Vector3& lineStart,
                                   const engine::Vector3& lineEnd, float tolerance);
    // (p - origin) . direction
    static float PointProject(const engine::Vector3& p, const engine::Vector3& origin,
                              const engine::Vector3& direction);
    // point moved distance towards target; point itself when both coincide.
    static engine::Vector3 MovePoint(const engine::Vector3& point, const engine::Vector3& target,
                                     float distance);
    static engine::Vector3 VectorCombine(const engine::Vector3& V1, const engine::Vector3& V2,
                                         float F1, float F2);
    // Arithmetic mean; the zero vector for an empty array.
    static engine::Vector2 GetCenter(std::span<const engine::Vector2> points);
    static engine::Vector3 GetCenter(std::span<const engine::Vector3> points);
    // Unit normal to the left of start -> end; zero for a zero-length segment.
    static engine::Vector2 GetLineNormal(engine::Vector2 start, engine::Vector2 end);
    // Horizontal unit normal, left of start -> end seen from above (+x gives +z); zero for a
    // vertical or zero-length segment.
    static engine::Vector3 GetLineNormal(const engine::Vector3& start, const engine::Vector3& end);

    // Segment test; end points that touch count as intersecting, and so do any two segments on
    // one line.
    static bool LineLineIntersects(engine::Vector2 start1, engine::Vector2 end1,
                                   engine::Vector2 start2, engine::Vector2 end2);
    // As above; point is (0, 0) when they miss, else the crossing point. For segments on one
    // line it is a point of their overlap (start1 when they do not overlap).
    static bool LineLineIntersects(engine::Vector2 start1, engine::Vector2 end1,
                                   engine::Vector2 start2, engine::Vector2 end2,
                                   engine::Vector2& point);
    // The two unbounded lines cross (their directions are not parallel).
    static bool RayRayIntersects(engine::Vector2 origin1, engine::Vector2 direction1,
                                 engine::Vector2 origin2, engine::Vector2 direction2);
    // As above; point is (0, 0) when parallel, else the crossing (possibly behind origin1).
    static bool RayRayIntersects(engine::Vector2 origin1, engine::Vector2 direction1,
                                 engine::Vector2 origin2, engine::Vector2 direction2,
                                 engine::Vector2& point);
    // rayDirection is expected to be of unit length; the sphere behind the start is tested
    // against the start point itself.
    static bool RayCastSphere(const engine::Vector3& rayStart, const engine::Vector3& rayDirection,
                              const engine::Vector3& sphereCenter, float sphereRadius);
    // Both faces count; hits at or behind the ray's origin do not.
    static bool RayTriangleIntersect(const engine::Ray& ray, const engine::Vector3& p1,
                                     const engine::Vector3& p2, const engine::Vector3& p3);
    // Even-odd test; edges are half-open in y, so points on a left or bottom edge are inside
    // and on a right or top edge outside. Corners may wind either way.
    static bool PointInPolygon(engine::Vector2 point, std::span<const engine::Vector2> points);

    // Maps a reported Euler angle in [0, 360) onto [-90, 270).
    static float NormalizeAngle(float angle);
    static engine::Vector3 NormalizeAngles(const engine::Vector3& angles);
    // Clamps a reported angle to [min, max] where the limits may straddle 0 (-30..30 given as
    // 330..30); the result is back in [0, 360).
    static float ClampAngle(float angle, float min, float max);

    // A copy ordered by increasing distance from source; equal distances keep input order.
    static std::vector<engine::Vector3> SortPoints(const engine::Vector3& source,
                                                   std::span<const engine::Vector3> points);

private:
    static int CCW(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);
};

}  // namespace game
