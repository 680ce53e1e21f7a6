/*
 * Flattens vectors to the ground plane and then leaves the work to the engine's 3D operations, so
 * height differences never affect a result.
 */
#include "game/core/VectorXZ.h"

#include <cmath>

#include "engine/time/Time.h"

namespace game {

using engine::Vector3;

Vector3 VectorXZ::Convert(const Vector3& v) {
    return {v.x, 0.0f, v.z};
}

Vector3 VectorXZ::Normalized(const Vector3& v) {
    return Convert(v).normalized();
}

Vector3 VectorXZ::RandomDirection() {
    const float u1 = engine::Random::Range(-1.0f, 1.0f);
    const float u2 = engine::Random::Range(-1.0f, 1.0f);
    // Draws come from a square, so diagonal directions are somewhat likelier than those along the
    // axes.
    return Vector3(u1, 0.0f, u2).normalized();
}

float VectorXZ::Magnitude(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

float VectorXZ::Distance(const Vector3& v1, const Vector3& v2) {
    return Vector3::Distance(Convert(v1), Convert(v2));
}

float VectorXZ::Angle(const Vector3& v1, const Vector3& v2) {
    return Vector3::Angle(Normalized(v1), Normalized(v2));
}

float VectorXZ::SignedAngle(const Vector3& v1, const Vector3& v2) {
    // The up axis decides the sign; swapping v1 and v2 flips it.
    return Vector3::SignedAngle(Normalized(v1), Normalized(v2), Vector3::up());
}

}  // namespace game
