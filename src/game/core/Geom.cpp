/*
 * Stateless geometry in which projections divide by a squared length, so the direction passed in
 * needn't be a unit vector, and intersection tests rest on the sign of the 2D cross product.
 * Divisors that could vanish are tested first and lead to a fixed fallback result. Most of those
 * tests compare with exactly zero, so a very short but non-zero segment still goes through the
 * full calculation. The segment tests share one orientation helper, and the variant that returns a
 * point runs the plain test before computing where the crossing lies.
 */
#include "game/core/Geom.h"

#include <cmath>
#include <utility>

namespace game {

using engine::Mathf;
using engine::Vector2;
using engine::Vector3;

namespace {

// Positive when v points counterclockwise of u, negative when clockwise and zero when they are
// parallel: (1, 0) with (0, 1) gives 1.
float Cross(Vector2 u, Vector2 v) {
    return u.x * v.y - u.y * v.x;
}

int Sign(float v) {
    return (v > 0.0f) - (v < 0.0f);
}

// For a point already known to lie on the line of a..b: whether it is within the segment.
bool WithinCollinearSegment(Vector2 p, Vector2 a, Vector2 b) {
    return Vector2::Dot(p - a, b - a) >= 0.0f && Vector2::Dot(p - b, a - b) >= 0.0f;
}

}  // namespace

Vector2 Geom::PointRayClosest(Vector2 point, Vector2 rayPoint, Vector2 rayDirection) {
    const float dd = Vector2::Dot(rayDirection, rayDirection);
    if (dd == 0.0f) {
        return Vector2::zero();
    }
    // t counts in lengths of rayDirection: for point (3, 4), a start at (0, 0) and direction (2,
    // 0), t = 6 / 4 = 1.5 and the result is (3, 0).
    const float t = Vector2::Dot(point - rayPoint, rayDirection) / dd;
    return rayPoint + rayDirection * t;
}

float Geom::PointRayDistance(Vector2 point, Vector2 rayPoint, Vector2 rayDirection) {
    return Vector2::Distance(point, PointRayClosest(point, rayPoint, rayDirection));
}

Vector2 Geom::PointLineClosest(Vector2 point, Vector2 lineStart, Vector2 lineEnd, bool useLimit) {
    const Vector2 d = lineEnd - lineStart;
    const float dd = Vector2::Dot(d, d);
    if (dd == 0.0f) {
        return lineStart;
    }
    float t = Vector2::Dot(point - lineStart, d) / dd;
    if (useLimit) {
        // On the segment (0, 0)-(10, 0) the point (15, 3) has t = 1.5; clamping to 1 returns the
        // end (10, 0), while the unbounded line returns (15, 0).
        t = Mathf::Clamp01(t);
    }
    return lineStart + d * t;
}

Vector3 Geom::PointLineClosest(const Vector3& point, const Vector3& lineStart,
                               const Vector3& lineEnd, bool useLimit) {
    const Vector3 d = lineEnd - lineStart;
    const float dd = Vector3::Dot(d, d);
    if (dd == 0.0f) {
        return lineStart;
    }
    float t = Vector3::Dot(point - lineStart, d) / dd;
    if (useLimit) {
        t = Mathf::Clamp01(t);
    }
    return lineStart + d * t;
}

bool Geom::ClosestPointOnLine(Vector2 point, Vector2 lineStart, Vector2 lineEnd, float tolerance) {
    const Vector2 middle = (lineStart + lineEnd) / 2.0f;
    // This is a test of nearness to the middle, not to the line: with ends (0, 0) and (10, 0) and
    // no tolerance, (5, 4) passes because 4 < 5.
    return Vector2::Distance(point, middle) < Vector2::Distance(lineStart, middle) + tolerance;
}

bool Geom::ClosestPointOnLine(const Vector3& point, const Vector3& lineStart,
                              const Vector3& lineEnd, float tolerance) {
    const Vector3 middle = (lineStart + lineEnd) / 2.0f;
    return Vector3::Distance(point, middle) < Vector3::Distance(lineStart, middle) + tolerance;
}

// The result is a signed distance along direction only when direction has unit length; otherwise
// it is scaled by that length.
float Geom::PointProject(const Vector3& p, const Vector3& origin, const Vector3& direction) {
    return Vector3::Dot(p - origin, direction);
}

Vector3 Geom::MovePoint(const Vector3& point, const Vector3& target, float distance) {
    const Vector3 d = target - point;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        return point;
    }
    // The step isn't limited to the gap, so a distance larger than it ends beyond target, and a
    // negative one moves away.
    return point + d.normalized() * distance;
}

Vector3 Geom::VectorCombine(const Vector3& V1, const Vector3& V2, float F1, float F2) {
    return V1 * F1 + V2 * F2;
}

Vector2 Geom::GetCenter(std::span<const Vector2> points) {
    if (points.empty()) {
        return Vector2::zero();
    }
    Vector2 sum;
    for (const Vector2& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

Vector3 Geom::GetCenter(std::span<const Vector3> points) {
    if (points.empty()) {
        return Vector3::zero();
    }
    Vector3 sum;
    for (const Vector3& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

Vector2 Geom::GetLineNormal(Vector2 start, Vector2 end) {
    const Vector2 d = end - start;
    const float length = d.magnitude();
    if (length == 0.0f) {
        return Vector2::zero();
    }
    return Vector2(-d.y, d.x) / length;
}

Vector3 Geom::GetLineNormal(const Vector3& start, const Vector3& end) {
    const Vector3 d = end - start;
    // Height is left out of the length so that a sloping segment still gets a unit normal: d = (3,
    // 5, 4) has length 5 here and yields (-0.8, 0, 0.6).
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length == 0.0f) {
        return Vector3::zero();
    }
    return Vector3(-d.z, 0.0f, d.x) / length;
}

// 1 when c lies left of a -> b, -1 when right, 0 when all three are on one line.
int Geom::CCW(Vector2 a, Vector2 b, Vector2 c) {
    return Sign(Cross(b - a, c - a));
}

bool Geom::LineLineIntersects(Vector2 start1, Vector2 end1, Vector2 start2, Vector2 end2) {
    // A product of at most zero means the two ends lie on opposite sides of the other segment's
    // line, or one touches it. Both pairs must pass, since one segment may straddle the other's
    // line far from the segment itself.
    return CCW(start2, end2, end1) * CCW(start2, end2, start1) <= 0 &&
           CCW(start1, end1, end2) * CCW(start1, end1, start2) <= 0;
}

bool Geom::LineLineIntersects(Vector2 start1, Vector2 end1, Vector2 start2, Vector2 end2,
                              Vector2& point) {
    point = Vector2::zero();
    if (!LineLineIntersects(start1, end1, start2, end2)) {
        return false;
    }
    const Vector2 d1 = end1 - start1;
    const Vector2 d2 = end2 - start2;
    const float denominator = Cross(d1, d2);
    if (denominator != 0.0f) {
        // For (0, 0)-(4, 4) and (0, 4)-(4, 0) this is -16 / -32 = 0.5 along d1, giving (2, 2).
        point = start1 + d1 * (Cross(start2 - start1, d2) / denominator);
    } else if (WithinCollinearSegment(start2, start1, end1)) {
        // Both on one line: a point they share instead of a division by zero.
        point = start2;
    } else if (WithinCollinearSegment(end2, start1, end1)) {
        point = end2;
    } else {
        // Neither end of the second segment is within the first, so the first lies inside the
        // second or apart from it.
        point = start1;
    }
    return true;
}

bool Geom::RayRayIntersects(Vector2 /*origin1*/, Vector2 direction1, Vector2 /*origin2*/,
                            Vector2 direction2) {
    // Origins don't matter for unbounded lines; two coinciding lines count as parallel and give
    // false.
    return Cross(direction1, direction2) != 0.0f;
}

bool Geom::RayRayIntersects(Vector2 origin1, Vector2 direction1, Vector2 origin2,
                            Vector2 direction2, Vector2& point) {
    point = Vector2::zero();
    const float denominator = Cross(direction1, direction2);
    if (denominator == 0.0f) {
        return false;
    }
    point = origin1 + direction1 * (Cross(origin2 - origin1, direction2) / denominator);
    return true;
}

bool Geom::RayCastSphere(const Vector3& rayStart, const Vector3& rayDirection,
                         const Vector3& sphereCenter, float sphereRadius) {
    // Clamping to zero keeps the nearest point from sliding behind the start.
    const float t = std::fmax(0.0f, Vector3::Dot(rayDirection, sphereCenter - rayStart));
    return Vector3::Distance(sphereCenter, rayStart + rayDirection * t) <= std::fabs(sphereRadius);
}

bool Geom::RayTriangleIntersect(const engine::Ray& ray, const Vector3& p1, const Vector3& p2,
                                const Vector3& p3) {
    constexpr float eps = Mathf::Epsilon;
    const Vector3 e1 = p2 - p1;
    const Vector3 e2 = p3 - p1;
    const Vector3 h = Vector3::Cross(ray.direction, e2);
    const float a = Vector3::Dot(e1, h);
    // A value near zero means the ray runs parallel to the triangle's plane or the triangle has no
    // area; testing both signs is what lets either face be hit.
    if (a > -eps && a < eps) {
        return false;
    }
    const float f = 1.0f / a;
    const Vector3 s = ray.origin - p1;
    const float u = f * Vector3::Dot(s, h);
    // u and v are the hit's weights towards p2 and p3; it is inside when neither is negative and
    // their sum is at most 1.
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = f * Vector3::Dot(ray.direction, q);
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    const float t = f * Vector3::Dot(e2, q);
    return t > eps;
}

bool Geom::PointInPolygon(Vector2 point, std::span<const Vector2> points) {
    bool inside = false;
    const std::size_t n = points.size();
    // j trails i and starts at the last corner, so the closing edge is tested too. With no points
    // n - 1 wraps around, but the loop never runs and j isn't used.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 pi = points[i];
        const Vector2 pj = points[j];
        // The half-open ranges count a corner shared by a rising pair of edges once, and reject
        // horizontal edges, which keeps the division below from being by zero.
        const bool counts =
            (pi.y <= point.y && point.y < pj.y) || (pj.y <= point.y && point.y < pi.y);
        // Each edge crossed to the right of the point flips the result: in the square (0, 0)-(4,
        // 4), point (1, 2) crosses only the edge x = 4 and ends up inside.
        if (counts && point.x < pi.x + (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y)) {
            inside = !inside;
        }
    }
    return inside;
}

float Geom::NormalizeAngle(float angle) {
    return angle >= 270.0f ? angle - 360.0f : angle;
}

Vector3 Geom::NormalizeAngles(const Vector3& angles) {
    return {NormalizeAngle(angles.x), NormalizeAngle(angles.y), NormalizeAngle(angles.z)};
}

float Geom::ClampAngle(float angle, float min, float max) {
    // Near 0 the angle and limits move to a signed scale, so limits across the wrap compare in
    // order: 300 with 330..30 becomes -60 with -30..30, clamps to -30 and returns as 330.
    if (angle < 90.0f || angle > 270.0f) {
        if (angle > 180.0f) {
            angle -= 360.0f;
        }
        if (max > 180.0f) {
            max -= 360.0f;
        }
        if (min > 180.0f) {
            min -= 360.0f;
        }
    }
    angle = Mathf::Clamp(angle, min, max);
    if (angle < 0.0f) {
        angle += 360.0f;
    }
    return angle;
}

std::vector<Vector3> Geom::SortPoints(const Vector3& source, std::span<const Vector3> points) {
    std::vector<Vector3> a(points.begin(), points.end());
    const std::size_t n = a.size();
    // Each pass moves the farthest remaining point to the end, so the next can stop one earlier.
    // Writing i + 1 < n avoids unsigned wraparound on empty input, and the strict comparison below
    // keeps ties in order.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 1; j < n - i; ++j) {
            if (Vector3::Distance(source, a[j]) < Vector3::Distance(source, a[j - 1])) {
                std::swap(a[j], a[j - 1]);
            }
        }
    }
    return a;
}

}  // namespace game
