/*
 * Answers containment, overlap, distance and ray queries for axis-aligned boxes and planes, and
 * compares colours with a tolerance. Box queries work from the minimum and maximum corners derived
 * from centre and half-size, and growing a box goes back through SetMinMax. Ray results are true
 * distances because Ray normalises its direction on construction.
 */
#include "engine/math/Shapes.h"

#include <algorithm>

#include "engine/math/Color.h"

namespace engine {

bool operator==(const Color& x, const Color& y) {
    float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b, da = x.a - y.a;
    return dr * dr + dg * dg + db * db + da * da < kEqualitySqrEpsilon;
}

bool Bounds::Contains(const Vector3& p) const {
    Vector3 mn = min();
    Vector3 mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    // Boxes overlap only if their ranges meet on all three axes. Boxes that merely touch count as
    // intersecting.
    Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

void Bounds::Encapsulate(const Vector3& p) {
    // A box of zero size is still a point that stays enclosed, so start from the first point of a
    // set, not from an unrelated centre.
    SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p));
}

void Bounds::Encapsulate(const Bounds& b) {
    SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
    // Clamps each coordinate to the box, so a point inside comes back unchanged and SqrDistance
    // gives 0 for it.
    return Vector3::Max(min(), Vector3::Min(max(), p));
}

float Bounds::SqrDistance(const Vector3& p) const {
    return (ClosestPoint(p) - p).sqrMagnitude();
}

// distance reads normal, which works because normal is declared first in Plane and so is
// initialised first.
Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float vdot = Vector3::Dot(ray.direction, normal);
    float ndot = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::fabs(vdot) < 1e-12f) {
        enter = 0.0f;
        return false;
    }
    // From 5 above the plane y = 0 and pointing straight down, both terms are negative: -5 / -1 =
    // 5. An origin exactly on the plane gives 0 and returns false.
    enter = ndot / vdot;
    return enter > 0.0f;
}

bool IntersectRay(const Bounds& bounds, const Ray& ray, float& distance) {
    // Slab test: the ray is inside the box between the largest entry and the smallest exit.
    float tMin = 0.0f;
    float tMax = Mathf::Infinity;
    Vector3 mn = bounds.min();
    Vector3 mx = bounds.max();
    for (int i = 0; i < 3; ++i) {
        float o = ray.origin[i];
        float d = ray.direction[i];
        // A ray parallel to this pair of faces never crosses them, so it misses unless its origin
        // already lies between them.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i]) {
                return false;
            }
            continue;
        }
        float t1 = (mn[i] - o) / d;
        float t2 = (mx[i] - o) / d;
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        // With a box from -1 to 1 and a ray from z = -5 along +z, t1 is 4 and t2 is 6, so distance
        // becomes 4. tMin starts at 0, which rejects boxes behind the origin. On a miss, distance
        // is left untouched.
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return false;
        }
    }
    distance = tMin;
    return true;
}

}  // namespace engine
