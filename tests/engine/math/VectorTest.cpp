/*
 * Checks vectors, simple shapes and colours against small cases that can be worked out by hand.
 * The focus is on thresholds and edges: when a vector counts as zero, how close two values must be
 * to compare equal, which borders belong to a shape and what comes back when there is no sensible
 * answer. The angle and cross product cases also fix the left-handed frame with y up, which the
 * signs elsewhere depend on.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace engine {
namespace {

// Compares with an absolute tolerance, since the vectors' own equality is too tight for results
// that went through trigonometry.
void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// A length of 1e-5 still counts as zero and 2e-5 does not. The short ones must give exactly 0 in
// each component, not a tiny or undefined direction.
TEST(Vector3, NormalisingAVectorShorterThanTheThresholdGivesZero) {
    struct Case {
        Vector3 in;
        bool zero;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},      {{9e-6f, 0, 0}, true}, {{0, 0, 1e-5f}, true},
        {{2e-5f, 0, 0}, false}, {{3, 4, 0}, false},    {{0, -5, 0}, false},
    };
    for (const Case& c : cases) {
        Vector3 n = c.in.normalized();
        if (c.zero) {
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_EQ(n.y, 0.0f);
            EXPECT_EQ(n.z, 0.0f);
        } else {
            EXPECT_NEAR(n.magnitude(), 1.0f, 1e-5f);
        }
    }
    ExpectNear(Vector3(3, 4, 0).normalized(), {0.6f, 0.8f, 0});
}

// The tolerance makes equality non-transitive: two steps of 9e-6 each compare equal to their
// neighbour, but together they differ by 1.8e-5, whose square of about 3.2e-10 is over the limit.
TEST(Vector3, EqualityHoldsBelowASquaredDifferenceOf1e10) {
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3));
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1 + 9e-6f, 2, 3));   // squared ~8e-11
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1 + 2e-5f, 2, 3));  // squared ~4e-10
    EXPECT_TRUE(Vector3(0, 0, 0) != Vector3(0, 1e-4f, 0));
}

// Swapping the two vectors flips the signed angle and leaves the unsigned one. For opposite
// vectors the cross product is zero and gives no sign, so the result stays at +180.
TEST(Vector3, AnglesAreUnsignedOrSignedAboutAnAxis) {
    struct Case {
        Vector3 from;
        Vector3 to;
        float angle;
        float signedAboutUp;
    };
    const Case cases[] = {
        {Vector3::forward(), Vector3::right(), 90, 90},  // clockwise from above is positive
        {Vector3::right(), Vector3::forward(), 90, -90},
        {Vector3::forward(), Vector3::back(), 180, 180},  // zero sign counts as positive
        {Vector3::forward(), Vector3::forward(), 0, 0},
        {Vector3::zero(), Vector3::right(), 0, 0},  // a zero vector gives 0
        {{1, 0, 1}, {1, 0, 0}, 45, 45},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up()), c.signedAboutUp, 1e-3f);
    }
}

// Swapping the operands would negate each product, so the order of the arguments is what fixes the
// handedness.
TEST(Vector3, CrossFollowsTheLeftHandedFrame) {
    // Right, up and forward: up × forward is right, forward × right is up.
    ExpectNear(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    ExpectNear(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    ExpectNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

// A step of 3 covers 3 of the 10 units but would overshoot a target 1 away, so that one returns
// the target itself. With both points equal the distance is 0 and must not be divided by.
TEST(Vector3, MoveTowardsStepsAndStopsAtTheTarget) {
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    ExpectNear(Vector3::MoveTowards({5, 5, 5}, {5, 5, 5}, 1), {5, 5, 5});
}

// Direction and length have separate limits. The target is 90 degrees away and twice as long: the
// turn stops at 45 degrees, and the length grows from 1 by at most 0.5 to 1.5. Limits larger than
// needed end on the target.
TEST(Vector3, RotateTowardsTurnsByAtMostTheGivenRadians) {
    Vector3 r = Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2.0f,
                                       45.0f * Mathf::Deg2Rad, 0.5f);
    EXPECT_NEAR(Vector3::Angle(r, Vector3::forward()), 45.0f, 1e-3f);
    EXPECT_NEAR(r.magnitude(), 1.5f, 1e-4f);
    ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 10.0f, 10.0f),
               Vector3::right());
    // Opposite directions still turn, about some perpendicular axis.
    Vector3 o = Vector3::RotateTowards(Vector3::forward(), Vector3::back(), 90 * Mathf::Deg2Rad, 0);
    EXPECT_NEAR(Vector3::Angle(o, Vector3::forward()), 90.0f, 1e-3f);
}

// The length of the vector projected onto does not matter: 6 / 4 * 2 = 3 along x. Projecting onto
// zero gives zero instead of a division by zero. Reflection turns around just the part along the
// normal, so -1 in y becomes 1.
TEST(Vector3, ProjectionsAndReflection) {
    ExpectNear(Vector3::Project({3, 4, 0}, {2, 0, 0}), {3, 0, 0});
    ExpectNear(Vector3::ProjectOnPlane({3, 4, 0}, Vector3::up()), {3, 0, 0});
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
    ExpectNear(Vector3::Project({3, 4, 0}, Vector3::zero()), Vector3::zero());
    ExpectNear(Vector3::ClampMagnitude({0, 10, 0}, 2), {0, 2, 0});
}

// In 2D a counterclockwise turn is positive, from x towards y, the reverse of the 3D angle about
// up.
TEST(Vector2, AnglesAndNormalisation) {
    EXPECT_NEAR(Vector2::Angle({1, 0}, {0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle({0, 1}, {1, 0}), -90.0f, 1e-4f);
    EXPECT_EQ(Vector2(0, 5e-6f).normalized().y, 0.0f);
    EXPECT_TRUE(Vector2::MoveTowards({0, 0}, {0, 10}, 4) == Vector2(0, 4));
}

TEST(Shapes, RayBoundsAndPlaneQueries) {
    // Built from a centre and a full size, so the box reaches from -1 to 1 on each axis. Points on
    // its surface count as inside.
    Bounds box({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(box.Contains({1, 1, 1}));
    EXPECT_FALSE(box.Contains({1.01f, 0, 0}));
    float d = 0;
    EXPECT_TRUE(IntersectRay(box, Ray({-5, 0, 0}, {1, 0, 0}), d));
    // The ray enters at x = -1, which is 4 from its origin at -5.
    EXPECT_NEAR(d, 4.0f, 1e-5f);
    EXPECT_FALSE(IntersectRay(box, Ray({-5, 3, 0}, {1, 0, 0}), d));
    box.Encapsulate(Vector3(3, 0, 0));
    ExpectNear(box.max(), {3, 1, 1});

    Plane ground(Vector3::up(), Vector3::zero());
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 0}), enter));
    EXPECT_NEAR(enter, 10.0f, 1e-5f);
    // Pointing away from the plane and running parallel to it both count as a miss.
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter));
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter));
    // The distance is signed: points on the side opposite the normal are negative.
    EXPECT_NEAR(ground.GetDistanceToPoint({4, -2, 1}), -2.0f, 1e-5f);

    // Position first, then size, so it spans 10 to 40 in x and 20 to 60 in y. The lower edges
    // belong to it and the upper ones do not, so x = 40 is outside and rectangles that merely
    // touch do not overlap.
    Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({40, 20}));
    EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));
}

// A factor of 2 is clamped to 1 and gives plain white. Alpha is blended like the other channels,
// and halfway between two opaque colours it stays 1.
TEST(Color, LerpClampsAndEqualityTolerates) {
    Color c = Color::Lerp(Color::black(), Color::white(), 2.0f);
    EXPECT_TRUE(c == Color::white());
    EXPECT_TRUE(Color::Lerp(Color::red(), Color::blue(), 0.5f) == Color(0.5f, 0, 0.5f, 1));
    EXPECT_FALSE(Color::red() == Color::green());
}

}  // namespace
}  // namespace engine
