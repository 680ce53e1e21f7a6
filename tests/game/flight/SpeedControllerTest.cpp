/*
 * Checks how a speed value ramps up, ramps down, brakes and reacts to turns, one call at a time.
 * The fixture pins the smoothed frame time and the two rates, so the expected speeds can be worked
 * out by hand. The controller keeps its speed and the state of a stop between calls, which is why
 * the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Time.h"
#include "game/flight/SpeedController.h"

namespace game {
namespace {

using engine::Vector3;

class SpeedControllerTest : public ::testing::Test {
protected:
    // With a frame time of 0.1 s, one call adds 5 * 0.1 = 0.5 while accelerating and takes off 4 *
    // 0.1 = 0.4 while decelerating.
    void SetUp() override {
        engine::Clock::Reset();
        engine::Clock::SetSmoothDeltaTime(0.1f);
        sc.maxSpeed = 10.0f;
        sc.acceleration = 5.0f;
        sc.deceleration = 4.0f;
    }
    void TearDown() override { engine::Clock::Reset(); }

    SpeedController sc;
};

TEST_F(SpeedControllerTest, MovingAcceleratesToTheTopAndStaysThere) {
    for (int step = 1; step <= 20; ++step) {
        sc.Moving(1.0f);
        ASSERT_NEAR(sc.speed(), 0.5f * step, 1e-4f) << "step " << step;
    }
    sc.Moving(1.0f);
    EXPECT_FLOAT_EQ(sc.speed(), 10.0f);
}

// The target is 0.3 * 10 = 3. Eighteen steps of 0.4 lead from 10 to 2.8, past the target, and the
// next call adds 0.5 to give 3.3. The speed does not snap to the target, so it keeps swinging
// around it.
TEST_F(SpeedControllerTest, MovingDeceleratesPastTheTargetAndThenHuntsAroundIt) {
    sc.SetSpeed(10.0f);
    const std::vector<float> expected = {9.6f, 9.2f, 8.8f, 8.4f, 8.0f, 7.6f, 7.2f, 6.8f,
                                         6.4f, 6.0f, 5.6f, 5.2f, 4.8f, 4.4f, 4.0f, 3.6f,
                                         3.2f, 2.8f, 3.3f, 2.9f, 3.4f, 3.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        sc.Moving(0.3f);
        ASSERT_NEAR(sc.speed(), expected[i], 1e-4f) << "step " << i + 1;
    }
}

TEST_F(SpeedControllerTest, MovingClampsItsRate) {
    struct Case {
        float rate;
        float start;
        float after;
    };
    const std::vector<Case> cases = {
        {-1.0f, 2.0f, 1.6f},  // as 0: decelerates
        {-1.0f, 0.2f, 0.0f},  // never below 0
        {5.0f, 9.8f, 10.0f},  // as 1: never above maxSpeed
        {0.5f, 5.0f, 5.0f},   // at the target: unchanged
    };
    for (const Case& c : cases) {
        sc.SetSpeed(c.start);
        sc.Moving(c.rate);
        EXPECT_NEAR(sc.speed(), c.after, 1e-5f) << "rate " << c.rate << " from " << c.start;
    }
}

TEST_F(SpeedControllerTest, SettingTheSpeedClampsIt) {
    sc.SetSpeed(-3.0f);
    EXPECT_EQ(sc.speed(), 0.0f);
    EXPECT_TRUE(sc.isStop());
    sc.SetSpeed(20.0f);
    EXPECT_EQ(sc.speed(), 10.0f);
    EXPECT_TRUE(sc.isMoving());
}

TEST_F(SpeedControllerTest, StoppingBrakesFromTheSpeedAtWhichTheStopBegan) {
    sc.SetSpeed(8.0f);
    sc.Stopping(5.0f, 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(sc.speed(), 4.0f);
    EXPECT_TRUE(sc.isStopping());
    sc.Stopping(2.5f, 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(sc.speed(), 2.0f);
    sc.Stopping(0.5f, 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(sc.speed(), 1.0f);
    // Moving ends the stop; the next stop starts from the then current speed.
    sc.Moving(1.0f);
    EXPECT_FALSE(sc.isStopping());
    // Moving raised the speed from 1 to 1.5, and half the stopping distance remains, hence 0.75. A
    // start value left over from the first stop would give 4.
    sc.Stopping(5.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(sc.speed(), 0.75f);
}

TEST_F(SpeedControllerTest, IsStoppingIsFalseOnceTheSpeedReachesZero) {
    sc.SetSpeed(6.0f);
    sc.Stopping(0.0f, 10.0f, 0.0f);
    EXPECT_EQ(sc.speed(), 0.0f);
    EXPECT_FALSE(sc.isStopping());
}

// A zero stopping distance leaves no ratio to scale by, so the result is the minimum speed,
// whatever distance remains.
TEST_F(SpeedControllerTest, StoppingWithNoStoppingDistanceFallsToTheMinimumSpeed) {
    sc.SetSpeed(6.0f);
    sc.Stopping(0.0f, 0.0f, 0.5f);
    EXPECT_EQ(sc.speed(), 0.5f);
    sc.Stopping(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(sc.speed(), 0.0f);
}

// Above the angle limit the speed is multiplied by the cosine of the turn, with negative cosines
// counting as 0, so a turn of 120 degrees stops the motion instead of reversing it.
TEST_F(SpeedControllerTest, InactionCutsTheSpeedOnSharpTurnsOnly) {
    struct Case {
        Vector3 newDirection;
        float start;
        float after;
    };
    const Vector3 old{0, 0, 1};
    const std::vector<Case> cases = {
        {{0, 0, 1}, 8.0f, 8.0f},               // no turn
        {{0.5f, 0, 0.8660254f}, 8.0f, 8.0f},   // 30 degrees: not above minAngle
        {{0.8660254f, 0, 0.5f}, 8.0f, 4.0f},   // 60 degrees: cos 60 = 0.5
        {{1, 0, 0}, 8.0f, 0.0f},               // 90 degrees
        {{0.8660254f, 0, -0.5f}, 8.0f, 0.0f},  // 120 degrees
        {{0.8660254f, 0, 0.5f}, 0.0f, 0.0f},   // at rest nothing happens
    };
    for (const Case& c : cases) {
        sc.SetSpeed(c.start);
        sc.Inaction(c.newDirection, old, 30.0f);
        EXPECT_NEAR(sc.speed(), c.after, 1e-4f);
    }
}

TEST_F(SpeedControllerTest, VelocityAndMotionFollowTheDirection) {
    sc.SetDirection({0, 0, 1});
    sc.SetSpeed(4.0f);
    EXPECT_EQ(sc.velocity(), Vector3(0, 0, 4));
    // Motion is the velocity times the smoothed frame time: 4 * 0.1 = 0.4.
    EXPECT_EQ(sc.motion(), Vector3(0, 0, 0.4f));
    sc.Stop();
    EXPECT_EQ(sc.velocity(), Vector3::zero());
    EXPECT_FALSE(sc.isStopping());
}

}  // namespace
}  // namespace game
