/*
 * The checks cover vector helpers that drop the y component before they measure length, distance
 * or angle. Inputs therefore carry large or differing heights that must not affect the result.
 * Only the random direction test depends on the seeded generator.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Time.h"
#include "game/core/VectorXZ.h"

namespace game {
namespace {

using engine::Vector3;

TEST(VectorXZ, FlattensBeforeMeasuring) {
    EXPECT_EQ(VectorXZ::Convert({1, 2, 3}), Vector3(1, 0, 3));
    // (3, 7, 4) flattens to (3, 0, 4) with length 5, hence 0.6 and 0.8. A purely vertical vector
    // has no length left and must yield zero, not a division by zero.
    EXPECT_EQ(VectorXZ::Normalized({3, 7, 4}), Vector3(0.6f, 0, 0.8f));
    EXPECT_EQ(VectorXZ::Normalized({0, 5, 0}), Vector3::zero());
    EXPECT_FLOAT_EQ(VectorXZ::Magnitude({3, 100, 4}), 5.0f);
    EXPECT_FLOAT_EQ(VectorXZ::Distance({1, -50, 1}, {4, 50, 5}), 5.0f);
}

TEST(VectorXZ, AnglesAreMeasuredOnTheGroundPlaneClockwisePositiveFromAbove) {
    struct Case {
        Vector3 from;
        Vector3 to;
        float angle;
        float signedAngle;
    };
    // In the fifth case the inputs flatten to (1, 0, 1) and (1, 0, 0), which are 45 degrees apart,
    // clockwise.
    const std::vector<Case> cases = {
        {{0, 0, 1}, {1, 0, 0}, 90.0f, 90.0f},     // +z to +x: clockwise
        {{0, 0, 1}, {-1, 0, 0}, 90.0f, -90.0f},   // +z to -x: counter-clockwise
        {{0, 0, 1}, {0, 9, 1}, 0.0f, 0.0f},       // height does not matter
        {{0, 0, 1}, {0, 0, -1}, 180.0f, 180.0f},  // a zero sign counts as positive
        {{1, 5, 1}, {1, -3, 0}, 45.0f, 45.0f},
        {{0, 1, 0}, {1, 0, 0}, 0.0f, 0.0f},  // vertical: no projection, angle 0
        {{0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(VectorXZ::Angle(c.from, c.to), c.angle, 1e-3f);
        EXPECT_NEAR(VectorXZ::SignedAngle(c.from, c.to), c.signedAngle, 1e-3f);
    }
}

TEST(VectorXZ, RandomDirectionIsAHorizontalUnitVector) {
    engine::Random::Seed(21);
    for (int i = 0; i < 200; ++i) {
        const Vector3 d = VectorXZ::RandomDirection();
        ASSERT_EQ(d.y, 0.0f);
        ASSERT_NEAR(d.magnitude(), 1.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace game
