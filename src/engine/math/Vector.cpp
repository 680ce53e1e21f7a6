/*
 * Implements smoothing, interpolation, stepping, angle and projection helpers for scalars and for
 * 2D and 3D vectors. The clamped interpolations limit t and pass it to their unclamped forms, and
 * the 3D SmoothDamp runs the scalar one on each axis. Functions that divide by a length first
 * handle tiny or zero vectors, and cosines are clamped before acos so rounding cannot produce NaN.
 * Vector angles are returned in degrees, but the step of Vector3::RotateTowards is in radians.
 */
#include "engine/math/Vector.h"

#include <algorithm>

namespace engine {

// velocity is both input and output: the caller keeps it between calls and passes the same
// variable each frame, or the motion loses its momentum.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float deltaTime, float maxSpeed) {
    // A critically damped spring solved with a rational approximation of exp().
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the gap limits the speed: with maxSpeed 10 and smoothTime 0.5 the spring sees a gap
    // of at most 5. The target is then moved to match, which is why the real one was saved above.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    // From 0 towards 10 at rest, with smoothTime 1 and deltaTime 0.5: omega is 2, x is 1, e is
    // about 0.368, and change and temp are both -10. The output is 10 - 20 * 0.368, about 2.63,
    // and the velocity about 7.37.
    float output = target + (change + temp) * e;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        // output now equals the real target, so the velocity becomes zero and the spring rests
        // there.
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).magnitude();
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
    // At t = 1 rounding can leave the result a hair away from b, so don't test for arrival with
    // exact equality.
    return a + (b - a) * t;
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 d = target - current;
    float sq = d.sqrMagnitude();
    // Squaring drops the sign of the step, so it is checked separately: a negative step moves away
    // from the target instead of snapping to it. The zero test also keeps the division below from
    // dividing by zero.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) {
        return target;
    }
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    // Comparing squares saves the square root for vectors that are short enough. (3, 4) limited to
    // 2.5 becomes (1.5, 2).
    if (sq > maxLength * maxLength) {
        return v / std::sqrt(sq) * maxLength;
    }
    return v;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // Positive means turning from +x towards +y, so (1, 0) to (0, 1) is +90. Parallel and opposite
    // vectors have a zero cross term and take the positive sign.
    float sign = from.x * to.y - from.y * to.x >= 0.0f ? 1.0f : -1.0f;
    return Angle(from, to) * sign;
}

float Vector3::Distance(const Vector3& a, const Vector3& b) {
    return (a - b).magnitude();
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target,
                             float maxDistanceDelta) {
    Vector3 d = target - current;
    float sq = d.sqrMagnitude();
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) {
        return target;
    }
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) {
        return v / std::sqrt(sq) * maxLength;
    }
    return v;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < Mathf::Epsilon) {
        return zero();
    }
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) on (2, 0,
    // 0) is 6 / 4 = 1.5 times it, or (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    // A near-zero normal projects to zero, so v is returned unchanged.
    return v - Project(v, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
    // Needs a unit normal, as nothing divides by its length. (1, -1, 0) reflected by (0, 1, 0)
    // gives (1, 1, 0).
    return direction - normal * (2.0f * Dot(normal, direction));
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // axis only selects the sign, so its length does not affect the angle; reversing it flips the
    // result unless the cross term is zero.
    float s = Dot(axis, Cross(from, to));
    return Angle(from, to) * (s >= 0.0f ? 1.0f : -1.0f);
}

// Turns the direction and interpolates the length separately. Halfway from (2, 0, 0) to (0, 4, 0)
// is 45 degrees round with length 3, about (2.12, 2.12, 0).
Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    float ma = a.magnitude();
    float mb = b.magnitude();
    if (ma < kNormalizeEpsilon || mb < kNormalizeEpsilon) {
        return LerpUnclamped(a, b, t);
    }
    Vector3 na = a / ma;
    Vector3 nb = b / mb;
    float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // The part of nb perpendicular to na. Together they span the plane of rotation, so cosine and
    // sine weights trace the arc.
    Vector3 rel = (nb - na * dot).normalized();
    if (rel == zero()) {
        // Parallel or opposite: any perpendicular serves as the plane of rotation.
        rel = Cross(na, std::fabs(na.y) < 0.99f ? up() : right()).normalized();
        // For parallel vectors the direction is already correct, and swinging along the arbitrary
        // rel would disturb it. Opposite vectors go on and use rel for the half turn.
        if (dot > 0.0f) {
            return na * Mathf::LerpUnclamped(ma, mb, t);
        }
    }
    Vector3 dir = na * std::cos(theta) + rel * std::sin(theta);
    return dir * Mathf::LerpUnclamped(ma, mb, t);
}

// Direction and length have separate limits, so one may reach the target before the other. If
// either vector has almost no length there is no direction to turn, and it moves in a straight
// line.
Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    float mc = current.magnitude();
    float mt = target.magnitude();
    if (mc < kNormalizeEpsilon || mt < kNormalizeEpsilon) {
        return MoveTowards(current, target, maxMagnitudeDelta);
    }
    Vector3 nc = current / mc;
    Vector3 nt = target / mt;
    float angle = std::acos(Mathf::Clamp(Dot(nc, nt), -1.0f, 1.0f));
    float newMagnitude = Mathf::MoveTowards(mc, mt, maxMagnitudeDelta);
    if (angle <= maxRadiansDelta || angle < 1e-6f) {
        return nt * newMagnitude;
    }
    Vector3 axis = Cross(nc, nt);
    // Nearly opposite directions leave no usable cross product, so any perpendicular axis serves.
    if (axis.sqrMagnitude() < 1e-12f) {
        axis = Cross(nc, std::fabs(nc.y) < 0.99f ? up() : right());
    }
    axis.Normalize();
    // Rodrigues' rotation of nc about axis by maxRadiansDelta.
    float c = std::cos(maxRadiansDelta);
    float s = std::sin(maxRadiansDelta);
    Vector3 rotated = nc * c + Cross(axis, nc) * s + axis * (Dot(axis, nc) * (1.0f - c));
    // Normalising removes rounding drift, so the length is exactly the one chosen by MoveTowards
    // to float precision.
    return rotated.normalized() * newMagnitude;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
    // The axes are damped independently, so maxSpeed applies to each component and not to the
    // length of the combined velocity.
    return {Mathf::SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            Mathf::SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            Mathf::SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

}  // namespace engine
