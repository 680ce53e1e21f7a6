/*
 * Checks the clock's scaled, real and smoothed times and the bounds of the random ranges. Clock
 * state is static, so the fixture resets it around each clock test, while the random tests fix a
 * seed to make their draws repeatable.
 */
#include <gtest/gtest.h>

#include "engine/time/Time.h"

namespace engine {
namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::Reset(); }
    void TearDown() override { Clock::Reset(); }
};

TEST_F(ClockTest, AdvancesGameTimeByScaledFrameDurations) {
    Clock::BeginFrame(0.5f);
    Clock::SetTimeScale(2.0f);
    // The scale applies from the next frame on: 0.5 × 1 + 0.25 × 2 gives 1.0 of game time, against
    // 0.75 of real time.
    Clock::BeginFrame(0.25f);
    EXPECT_FLOAT_EQ(Clock::time(), 1.0f);
    EXPECT_FLOAT_EQ(Clock::realtime(), 0.75f);
    EXPECT_FLOAT_EQ(Clock::deltaTime(), 0.5f);
    EXPECT_EQ(Clock::frameCount(), 2);
}

TEST_F(ClockTest, SmoothedFrameTimeFollowsASteadyRateAndDampsAHitch) {
    for (int i = 0; i < 200; ++i) {
        Clock::BeginFrame(1.0f / 60.0f);
    }
    EXPECT_NEAR(Clock::smoothDeltaTime(), 1.0f / 60.0f, 1e-6f);
    Clock::BeginFrame(0.5f);
    EXPECT_FLOAT_EQ(Clock::deltaTime(), 0.5f);
    EXPECT_LT(Clock::smoothDeltaTime(), 0.1f);
}

TEST_F(ClockTest, ZeroTimeScaleFreezesGameTimeButNotRealTime) {
    Clock::SetTimeScale(0.0f);
    Clock::BeginFrame(1.0f);
    EXPECT_FLOAT_EQ(Clock::time(), 0.0f);
    EXPECT_FLOAT_EQ(Clock::realtime(), 1.0f);
}

TEST(RandomTest, IntegerRangeExcludesItsUpperBound) {
    Random::Seed(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        sawMin |= v == 3;
    }
    EXPECT_TRUE(sawMin);
    // An empty range returns its lower bound, the one case where the result equals the upper one.
    EXPECT_EQ(Random::Range(4, 4), 4);
}

TEST(RandomTest, FloatRangeStaysInsideItsClosedInterval) {
    Random::Seed(11);
    for (int i = 0; i < 2000; ++i) {
        float v = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

}  // namespace
}  // namespace engine
