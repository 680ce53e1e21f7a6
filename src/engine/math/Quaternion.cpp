/*
 * Creates, combines and interpolates rotations held as quaternions and converts them to and from
 * Euler angles, axis-angle pairs and basis vectors. The formulas rely on unit length: Normalize
 * turns unusable input into the identity, and most constructors and blends end in it, while the
 * product does not renormalise. Since q and -q are the same rotation, comparisons use the absolute
 * dot product and blends flip one operand's sign. In a * b, b is applied first. Public angles are
 * in degrees.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Dot products above this count as the same rotation (about 0.16 degrees apart).
constexpr float kSameRotationDot = 0.999999f;

// fmod keeps the sign of its input, so -90 stays -90 there and the added turn makes it 270.
float WrapDegrees(float degrees) {
    float v = std::fmod(degrees, 360.0f);
    if (v < 0.0f) {
        v += 360.0f;
    }
    // fmod of a value just below a multiple of 360 can round up to 360 itself.
    return v >= 360.0f ? 0.0f : v;
}

// The rotation whose matrix has the orthonormal columns right, up, forward.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    // Every branch divides by s, which is four times the component it takes from the diagonal.
    // Choosing a branch where that component is large keeps the division accurate. A half turn
    // about y has the diagonal (-1, 1, -1) and trace -1, so the m11 branch runs with s = 4 and
    // gives y = 1.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return Quaternion::Normalize(q);
}

// Lets t leave 0..1, in which case it extrapolates along the same arc; callers clamp when they
// need to.
Quaternion SlerpUnclamped(const Quaternion& a, Quaternion b, float t) {
    float dot = Quaternion::Dot(a, b);
    if (dot < 0.0f) {
        // Negating b keeps its rotation but brings it into the same half of the sphere as a, so
        // the blend takes the shorter way round.
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    // Close to 1 the sine below approaches zero and the weights lose precision, while a normalised
    // linear blend is practically identical.
    if (dot > 0.9995f) {
        return Quaternion::LerpUnclamped(a, b, t);
    }
    float theta = std::acos(std::min(dot, 1.0f));
    float s = std::sin(theta);
    // theta is half the angle between the rotations. For two rotations 90 degrees apart and t =
    // 0.5, theta is 45 degrees and both weights are sin(22.5) / sin(45), about 0.541.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quaternion::Normalize(
        {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

}  // namespace

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    Vector3 n = axis.normalized();
    if (n == Vector3::zero()) {
        return identity();
    }
    // A quaternion stores the half angle, because rotating a vector applies it twice. 90 degrees
    // about up gives (0, 0.7071, 0, 0.7071).
    float half = angle * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) *
           AngleAxis(z, Vector3::forward());
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) {
        return identity();
    }
    // Only the direction of up matters, as r is normalised below. A zero up also ends in the
    // fallback, because its cross product is zero.
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Looking straight along up: no roll is defined, take the shortest turn from forward.
        return FromToRotation(Vector3::forward(), f);
    }
    r.Normalize();
    // f and r are perpendicular unit vectors, so their cross product is already unit length and
    // needs no normalising.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a == Vector3::zero() || b == Vector3::zero()) {
        return identity();
    }
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) {
        return identity();
    }
    // For opposite vectors the cross product and 1 + d both vanish, leaving no axis. Any
    // perpendicular will do for a half turn: the one from right is tried first, and up takes over
    // when a lies along right.
    if (d <= -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) {
            axis = Vector3::Cross(Vector3::up(), a);
        }
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and 1 + d is 1 + cos, which are in the ratio of sin to cos
    // of the half angle. Normalising therefore yields the rotation without trigonometry; at 90
    // degrees it is (axis, 1) / sqrt(2).
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // Rounding can push the dot product of unit quaternions past 1, where acos returns NaN.
    float dot = std::min(std::fabs(Dot(a, b)), 1.0f);
    return dot > kSameRotationDot ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Blend along the shorter arc: q and -q are the same rotation.
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    float s = 1.0f - t;
    float u = t * sign;
    // A straight blend of two unit quaternions cuts inside the unit sphere, so the length has to
    // be restored.
    return Normalize({a.x * s + b.x * u, a.y * s + b.y * u, a.z * s + b.z * u, a.w * s + b.w * u});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Angle returns exactly 0 for rotations that are nearly the same, so this test both finishes
    // the turn on the target and protects the division below.
    if (angle == 0.0f) {
        return to;
    }
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 prevents overshoot; a
    // negative limit gives a negative t and turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon || !std::isfinite(m)) {
        return identity();
    }
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Vector3 Quaternion::eulerAngles() const {
    // The rotation matrix of yaw · pitch · roll has -sin(pitch) in row 1, column 2.
    float m00 = 1.0f - 2.0f * (y * y + z * z);
    float m02 = 2.0f * (x * z + w * y);
    float m10 = 2.0f * (x * y + w * z);
    float m11 = 1.0f - 2.0f * (x * x + z * z);
    float m12 = 2.0f * (y * z - w * x);
    float m20 = 2.0f * (x * z - w * y);
    float m22 = 1.0f - 2.0f * (x * x + y * y);
    // Rounding can carry the sine slightly outside -1..1, where asin would return NaN.
    float sinPitch = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw;
    float roll;
    // The limit is reached at a pitch of about 89.7 degrees. Beyond it, the terms passed to both
    // atan2 calls shrink towards zero with cos(pitch) and would give noisy angles.
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep it all in yaw.
        yaw = std::atan2(-m20, m00);
        roll = 0.0f;
    }
    return {WrapDegrees(pitch * Mathf::Rad2Deg), WrapDegrees(yaw * Mathf::Rad2Deg),
            WrapDegrees(roll * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    float clampedW = Mathf::Clamp(q.w, -1.0f, 1.0f);
    // The result lies in 0..360, so a quaternion with negative w reports more than 180 degrees.
    angle = 2.0f * std::acos(clampedW) * Mathf::Rad2Deg;
    float s = std::sqrt(1.0f - clampedW * clampedW);
    // s is the sine of the half angle. Near zero the axis is undefined, so right stands in to keep
    // it a unit vector.
    axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Equals q * v * inverse(q) for a unit q, with fewer multiplications. For 90 degrees about y and v
// = +z, t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last cross product adds (0, 0, -1),
// leaving +x.
Vector3 operator*(const Quaternion& q, const Vector3& v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

bool operator==(const Quaternion& a, const Quaternion& b) {
    return std::fabs(Quaternion::Dot(a, b)) > kSameRotationDot;
}

}  // namespace engine
