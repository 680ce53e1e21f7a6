/*
 * Pins down the scalar math helpers by value, with weight on the cases where implementations tend
 * to differ: ties in rounding, factors outside 0 to 1, empty ranges, angles that wrap and
 * comparison of floats. Most checks are tables of input and expected result. The damping test
 * instead runs a simulated motion and checks each step.
 */
#include <gtest/gtest.h>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

// Ties go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, where rounding away from zero
// would give 1 and 3. Halves are exact in a float, so these inputs really are ties.
TEST(Mathf, RoundToIntRoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                          {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    }
}

// The results are computed while the table is built, and the name identifies a failing row. An
// empty range in InverseLerp gives 0 instead of dividing by zero. DeltaAngle takes the short way
// round and reports a half turn as +180; 725 is two full turns plus 5. PingPong(4, 3) climbs to 3
// and comes back 1, giving 2, while Repeat(-1, 3) wraps up to 2.
TEST(Mathf, ScalarHelpersFollowTheirRules) {
    struct Case {
        const char* name;
        float got;
        float want;
    };
    const Case cases[] = {
        {"clamp below", Mathf::Clamp(-1.0f, 0.0f, 2.0f), 0.0f},
        {"clamp above", Mathf::Clamp(3.0f, 0.0f, 2.0f), 2.0f},
        {"lerp clamps its factor", Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f},
        {"lerp below zero", Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f},
        {"lerp unclamped", Mathf::LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f},
        {"inverse lerp", Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f},
        {"inverse lerp clamps", Mathf::InverseLerp(10.0f, 20.0f, 30.0f), 1.0f},
        {"inverse lerp of an empty range", Mathf::InverseLerp(5.0f, 5.0f, 7.0f), 0.0f},
        {"move towards stops at the target", Mathf::MoveTowards(1.0f, 1.2f, 0.5f), 1.2f},
        {"move towards by the step", Mathf::MoveTowards(1.0f, 3.0f, 0.5f), 1.5f},
        {"move towards downwards", Mathf::MoveTowards(1.0f, -3.0f, 0.5f), 0.5f},
        {"delta angle across zero", Mathf::DeltaAngle(350.0f, 10.0f), 20.0f},
        {"delta angle backwards", Mathf::DeltaAngle(10.0f, 350.0f), -20.0f},
        {"delta angle half turn", Mathf::DeltaAngle(0.0f, 180.0f), 180.0f},
        {"delta angle of several turns", Mathf::DeltaAngle(0.0f, 725.0f), 5.0f},
        {"repeat", Mathf::Repeat(7.5f, 3.0f), 1.5f},
        {"repeat of a negative value", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"ping pong", Mathf::PingPong(4.0f, 3.0f), 2.0f},
        {"move towards angle wraps", Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f},
        {"sign of zero is positive", Mathf::Sign(0.0f), 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got, c.want, 1e-5f) << c.name;
    }
}

// The tolerance grows with the size of the values: 0.5 is accepted at a million, a relative
// difference of 5e-7, while 0.0001 at 1 is not. Next to zero it is tighter than 1e-6.
TEST(Mathf, ApproximatelyToleratesRoundingButNotRealDifferences) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
}

TEST(Mathf, SmoothDampReachesTheTargetWithoutOvershooting) {
    float value = 0.0f;
    // SmoothDamp updates the velocity through this reference, so the same variable must be carried
    // from step to step.
    float velocity = 0.0f;
    float previous = value;
    // 300 steps of 1/60 second make 5 seconds, many times the smoothing time of 0.3.
    for (int i = 0; i < 300; ++i) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        // Each step may neither pass the target nor move back. These are fatal so that the loop
        // stops at the first bad step.
        ASSERT_LE(value, 10.0f);
        ASSERT_GE(value, previous);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
