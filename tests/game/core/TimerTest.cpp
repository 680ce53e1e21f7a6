/*
 * Checks a timer that can tick periodically, wait once or count down, all against a clock the
 * tests set by hand. IsFull restarts its own period when it answers true, while the two forms of
 * Check just report. The period started by Reset() and the end time set by Reset(duration) are
 * separate, so one timer can carry both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Time.h"
#include "game/core/Timer.h"

namespace game {
namespace {

class TimerTest : public ::testing::Test {
protected:
    // The clock is static, so it is reset on both sides of a test.
    void SetUp() override { engine::Clock::Reset(); }
    void TearDown() override { engine::Clock::Reset(); }
    static void At(float now) { engine::Clock::SetTime(now); }
};

TEST_F(TimerTest, IsFullTicksOncePerPeriodCountingFromTheFrameItWasNoticed) {
    struct Frame {
        float now;
        bool expected;
    };
    // Uneven frames: the first tick needs now >= 0.1; the next counts from 0.11, not from 0.1,
    // and the long gap from 0.32 to 0.95 yields one tick, not six.
    const std::vector<Frame> frames = {
        {0.00f, false}, {0.05f, false}, {0.11f, true},  {0.15f, false},
        {0.20f, false}, {0.215f, true}, {0.30f, false}, {0.32f, true},
        {0.95f, true},  {1.00f, false}, {1.04f, false}, {1.06f, true},
    };
    // At 0.20 just 0.09 has passed since the tick at 0.11, so the answer is false; at 0.215 it is
    // 0.105.
    Timer timer;
    for (const Frame& f : frames) {
        At(f.now);
        EXPECT_EQ(timer.IsFull(0.1f), f.expected) << "at " << f.now;
    }
}

TEST_F(TimerTest, IsFullOnAFreshTimerIsTrueInTheFirstFrameAtTheDuration) {
    Timer timer;
    At(0.099f);
    EXPECT_FALSE(timer.IsFull(0.1f));
    At(0.1f);
    EXPECT_TRUE(timer.IsFull(0.1f));
}

TEST_F(TimerTest, IsFullTwiceInOneFrameIsTrueOnlyTheFirstTime) {
    Timer timer;
    At(2.0f);
    EXPECT_TRUE(timer.IsFull(1.0f));
    EXPECT_FALSE(timer.IsFull(1.0f));
}

TEST_F(TimerTest, CheckWithDurationIsAOneShotWaitThatStaysTrueUntilReset) {
    Timer timer;
    At(5.0f);
    timer.Reset();
    At(5.4f);
    EXPECT_FALSE(timer.Check(0.5f));
    At(5.5f);
    EXPECT_TRUE(timer.Check(0.5f));
    At(9.0f);
    EXPECT_TRUE(timer.Check(0.5f));
    timer.Reset();
    EXPECT_FALSE(timer.Check(0.5f));
}

// The end is inclusive: 3 + 2 = 5, so 4.9 is still running and 5.0 is over.
TEST_F(TimerTest, CountdownEndsAtAFixedTimeAndIsOverAtOnceWhenFresh) {
    Timer timer;
    At(3.0f);
    EXPECT_TRUE(timer.Check());
    timer.Reset(2.0f);
    At(4.9f);
    EXPECT_FALSE(timer.Check());
    At(5.0f);
    EXPECT_TRUE(timer.Check());
}

TEST_F(TimerTest, TheTwoKindsOfPeriodDoNotDisturbEachOther) {
    Timer timer;
    At(1.0f);
    // Sets the countdown to end at 11. Neither the tick at 1.0 nor the Reset() after it moves that
    // end, so at 1.6 the wait of 0.5 is over while the countdown still runs.
    timer.Reset(10.0f);
    EXPECT_TRUE(timer.IsFull(0.5f));
    EXPECT_FALSE(timer.Check());
    timer.Reset();
    At(1.6f);
    EXPECT_TRUE(timer.Check(0.5f));
    EXPECT_FALSE(timer.Check());
}

}  // namespace
}  // namespace game
