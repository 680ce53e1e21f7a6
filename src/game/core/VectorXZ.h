// Vector operations on the ground plane: every input is first flattened by setting y to 0.
#pragma once

#include "engine/math/Math.h"

namespace game {

class VectorXZ {
public:
    static engine::Vector3 Convert(const engine::Vector3& v);
    static engine::Vector3 Normalized(const engine::Vector3& v);
    // (u1, 0, u2) normalised, u1 and u2 uniform in [-1, 1].
    static engine::Vector3 RandomDirection();
    static float Magnitude(const engine::Vector3& v);
    static float Distance(const engine::Vector3& v1, const engine::Vector3& v2);
    // Unsigned angle in degrees, 0 to 180; 0 when either projection is zero.
    static float Angle(const engine::Vector3& v1, const engine::Vector3& v2);
    // Seen from above, clockwise from v1 to v2 is positive (+z to +x is +90).
    static float SignedAngle(const engine::Vector3& v1, const engine::Vector3& v2);
};

}  // namespace game
