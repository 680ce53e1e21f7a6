/*
 * Fixes the conventions of rotations and matrices: angles in degrees, z as forward, x as right and
 * y as up, with rotations applied right to left. Results are compared with a tolerance, either per
 * component through the helper or by the types' own equality. Much of the coverage is for
 * degenerate input, such as the poles of the Euler angles, opposite directions, zero vectors and
 * matrices that cannot be inverted.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace engine {
namespace {

// The checks are not fatal, so one call can report each wrong component by its label.
void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << "x";
    EXPECT_NEAR(got.y, want.y, tol) << "y";
    EXPECT_NEAR(got.z, want.z, tol) << "z";
}

// Angles come back in the range from 0 up to but not including 360, so -30 returns as 330, 450 as
// 90 and -85 as 275. The pitches chosen stay within 90 degrees of level, where the same three
// angles can be recovered.
TEST(Quaternion, EulerAnglesRoundTripAndAreReportedInZeroTo360) {
    struct Case {
        Vector3 in;
        Vector3 reported;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 0, 0}, {30, 0, 0}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 450, 0}, {0, 90, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{350, 200, 5}, {350, 200, 5}},
        {{80, 45, 10}, {80, 45, 10}},
        {{-85, 300, 359}, {275, 300, 359}},
        {{89, 10, 20}, {89, 10, 20}},  // near the pole
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // Wider than the default tolerance, since recovering the angles loses precision close to
        // the pole.
        ExpectNear(e, c.reported, 2e-2f);
        // Whatever the angles, they describe the same rotation.
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in));
    }
}

// At a pitch of 90 or -90, yaw and roll turn about the same axis, so many triples describe one
// rotation. The test therefore compares the rotations and not the angles.
TEST(Quaternion, AtThePoleTheAnglesStillDescribeTheSameRotation) {
    for (Vector3 in : {Vector3{90, 30, 20}, Vector3{-90, 10, 40}, Vector3{90, 0, 0}}) {
        Quaternion q = Quaternion::Euler(in);
        Quaternion back = Quaternion::Euler(q.eulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.1f);
    }
}

TEST(Quaternion, EulerComposesYawAfterPitchAfterRoll) {
    Quaternion q = Quaternion::Euler(20, 40, 60);
    // The rightmost factor acts first: roll about forward, then pitch about right, then yaw about
    // up. Reordering the factors would give a different rotation.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::up()) *
                          Quaternion::AngleAxis(20, Vector3::right()) *
                          Quaternion::AngleAxis(60, Vector3::forward());
    EXPECT_TRUE(q == composed);
}

// Quarter turns show the signs directly. Seen from above, positive yaw is clockwise: forward goes
// to right, and right goes to back.
TEST(Quaternion, PositivePitchLowersTheNoseAndPositiveYawTurnsRight) {
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::right(), Vector3::back());
}

// The directions are not unit length, so LookRotation has to normalise them. A level right vector
// rules out roll, and the check on up rules out the upside-down solution, which would also keep
// right level.
TEST(Quaternion, LookRotationKeepsWorldUp) {
    const Vector3 directions[] = {{1, 0, 0}, {1, 1, 1}, {-3, -2, 0.5f}, {0, 0.2f, -1}};
    for (const Vector3& d : directions) {
        Quaternion q = Quaternion::LookRotation(d);
        ExpectNear(q * Vector3::forward(), d.normalized());
        Vector3 right = q * Vector3::right();
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << "no roll: right stays horizontal";
        EXPECT_GT((q * Vector3::up()).y, 0.0f);
        EXPECT_NEAR(q.eulerAngles().z, 0.0f, 1e-2f);
    }
    // Looking straight up has no defined roll but must still look up.
    ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
    // A zero vector has no direction and gives the identity.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());
}

TEST(Quaternion, LerpIsNormalisedWithItsFactorClamped) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 90, 0);
    // Halfway is the one point between the ends where a normalised lerp matches the true angle,
    // here 45 of 90 degrees. Other factors would not split the angle in exact proportion.
    Quaternion mid = Quaternion::Lerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-5f);
    EXPECT_NEAR(mid.eulerAngles().y, 45.0f, 1e-2f);
    EXPECT_TRUE(Quaternion::Lerp(a, b, 2.0f) == b);
    EXPECT_TRUE(Quaternion::Lerp(a, b, -1.0f) == a);
    // Takes the shorter way even when b is given with the opposite sign.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_NEAR(Quaternion::Lerp(a, negB, 0.5f).eulerAngles().y, 45.0f, 1e-2f);
}

// A step of 30 degrees lands 30 from the start, while 120 exceeds the 90 available and stops at
// the target.
TEST(Quaternion, RotateTowardsAndAngle) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    Quaternion step = Quaternion::RotateTowards(a, b, 30.0f);
    EXPECT_NEAR(Quaternion::Angle(a, step), 30.0f, 1e-2f);
    EXPECT_TRUE(Quaternion::RotateTowards(a, b, 120.0f) == b);
    // A quaternion and its negation are the same rotation, so the angle must ignore the overall
    // sign.
    EXPECT_NEAR(Quaternion::Angle(b, Quaternion{-b.x, -b.y, -b.z, -b.w}), 0.0f, 1e-4f);
}

TEST(Quaternion, FromToRotationTurnsOneDirectionOntoAnother) {
    // The second pair is exactly opposite, where the cross product vanishes and some perpendicular
    // axis has to be picked. The third has vectors of different lengths, and the last needs no
    // turn at all.
    const std::pair<Vector3, Vector3> pairs[] = {{{1, 0, 0}, {0, 1, 0}},
                                                 {{0, 0, 1}, {0, 0, -1}},
                                                 {{1, 2, 3}, {-2, 0, 1}},
                                                 {{0, 1, 0}, {0, 1, 0}}};
    for (const auto& [from, to] : pairs) {
        ExpectNear(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized());
    }
}

// Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), the yaw turns
// it to (2, 0, 0) and the offset makes it (12, 0, 0). A direction skips the offset. MultiplyPoint
// also divides by w, which is 1 for such a matrix, so it agrees with the 3x4 version.
TEST(Matrix4x4, TrsTransformsPointsAndDirectionsDifferently) {
    Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), {12, 0, 0});
    ExpectNear(m.MultiplyVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(m.MultiplyPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(m.GetPosition(), {10, 0, 0});
}

TEST(Matrix4x4, InverseUndoesTheTransform) {
    // The uneven scale matters, because then the inverse of the upper 3x3 part is not just its
    // transpose.
    Matrix4x4 m = Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 0.5f});
    Matrix4x4 inv = m.inverse();
    EXPECT_TRUE(m * inv == Matrix4x4::identity());
    Vector3 p{4, 5, 6};
    ExpectNear(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    // A scale of zero on one axis makes the determinant 0, and the inverse is then the zero
    // matrix, so callers have to check for it.
    EXPECT_TRUE(Matrix4x4::Scale({0, 1, 1}).inverse() == Matrix4x4::zero());
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f, 1e-4f);
}

// Depth runs from -1 at the near plane to 1 at the far plane, with positive z in front of the
// camera. MultiplyPoint is needed here because it does the division by w that the projection
// relies on.
TEST(Matrix4x4, PerspectiveMapsTheClipPlanesToTheDepthRange) {
    Matrix4x4 p = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, 0.3f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, 1000.0f}).z, 1.0f, 1e-4f);
    // The top edge of the view at distance 1 lies at tan(30°).
    EXPECT_NEAR(p.MultiplyPoint({0, std::tan(30 * Mathf::Deg2Rad), 1}).y, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace engine
