// Timed tasks and delayed calls on the scheduler alone (owners faked by a live set).
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tasks/Tasks.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Each test gets a fresh scheduler, log and set of live owners. The owner check receives this
// fixture as a raw pointer through ctx, so the scheduler must not step after the fixture is gone.
struct Fixture : ::testing::Test {
    TaskScheduler tasks;
    std::set<std::uint32_t> liveOwners{1, 2};
    std::vector<std::string> log;
    float now = 0.0f;

    Fixture() {
        // Clock state is static and outlives a test, so a time left by an earlier one would shift
        // the due times here.
        Clock::Reset();
        tasks.SetOwnerCheck(
            [](Handle owner, void* ctx) {
                return static_cast<Fixture*>(ctx)->liveOwners.count(owner.index) > 0;
            },
            this);
    }
    // One task step at game time `t`.
    void StepAt(float t) {
        // The time has to be set before the step, because waits and delayed calls are compared
        // with the clock during it.
        Clock::SetTime(t);
        tasks.Step();
    }
};

Handle Owner(std::uint32_t i) {
    return {i, 1};
}

// Needs steps + 1 runs to finish: with 2 it logs a0, a1 and a-end in three steps, and with 0 it
// ends in its first run. The name is taken by value so that the coroutine frame owns it; a
// reference to a caller's temporary would dangle by the first resume.
Task Counter(std::vector<std::string>* log, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + std::to_string(i));
        co_await NextFrame();
    }
    log->push_back(name + "-end");
}

TEST_F(Fixture, TaskFirstRunsInTheNextStepAndResumesEachStep) {
    tasks.Start(Owner(1), Counter(&log, "a", 2));
    EXPECT_TRUE(log.empty());
    StepAt(0);
    StepAt(0);
    StepAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "a-end"}));
    EXPECT_EQ(tasks.count(), 0u);
}

Task Spawner(TaskScheduler* tasks, std::vector<std::string>* log) {
    tasks->Start(Owner(1), Counter(log, "child", 0));
    log->push_back("spawned");
    // With no co_await in the body, this co_return is what makes the function a coroutine.
    co_return;
}

TEST_F(Fixture, TaskStartedDuringTheStepFirstRunsInTheNextStep) {
    tasks.Start(Owner(1), Spawner(&tasks, &log));
    StepAt(0);
    // The child takes no steps, so a run within this same step would already have logged
    // child-end.
    EXPECT_EQ(log, (std::vector<std::string>{"spawned"}));
    StepAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"spawned", "child-end"}));
}

Task Waiter(std::vector<std::string>* log, float seconds) {
    co_await Seconds(seconds);
    log->push_back("done");
}

TEST_F(Fixture, SecondsWaitsForGameTimeAndNeverTheSameStep) {
    tasks.Start(Owner(1), Waiter(&log, 0.5f));
    StepAt(1.0f);  // starts waiting: due at 1.5
    StepAt(1.4f);
    EXPECT_TRUE(log.empty());
    StepAt(1.5f);
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    // A zero wait still costs one step: the first step at 2.0 begins the wait and the second ends
    // it, although the clock hasn't moved.
    tasks.Start(Owner(1), Waiter(&log, 0.0f));
    StepAt(2.0f);
    EXPECT_TRUE(log.empty());
    StepAt(2.0f);
    EXPECT_EQ(log.size(), 1u);
}

// The condition reads the flag through a pointer on each check, so the flag must outlive the task.
Task WaitFor(std::vector<std::string>* log, const bool* flag) {
    co_await Until([flag] { return *flag; });
    log->push_back("seen");
}

TEST_F(Fixture, UntilChecksItsConditionEachStep) {
    bool flag = false;
    tasks.Start(Owner(1), WaitFor(&log, &flag));
    StepAt(0);
    StepAt(0);
    EXPECT_TRUE(log.empty());
    flag = true;
    StepAt(0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Fixture, TaskOfAMissingOrInactiveOwnerIsCancelled) {
    struct Guard {
        int* destroyed;
        ~Guard() { ++*destroyed; }
    };
    int destroyed = 0;
    // The pointers come in as parameters, which are copied into the coroutine frame; captures
    // would stay in the lambda object instead.
    auto body = [](std::vector<std::string>* out, int* d) -> Task {
        // The loop never ends, so this destructor can run only when the suspended frame itself is
        // destroyed.
        Guard g{d};
        for (;;) {
            out->push_back("tick");
            co_await NextFrame();
        }
    };
    tasks.Start(Owner(2), body(&log, &destroyed));
    StepAt(0);
    liveOwners.erase(2);
    StepAt(0);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(destroyed, 1) << "the task frame is unwound when it is cancelled";
    EXPECT_EQ(tasks.count(), 0u);
}

TEST_F(Fixture, StopEndsATaskByIdOrByName) {
    TaskId a = tasks.Start(Owner(1), Counter(&log, "a", 100), "blink");
    tasks.Start(Owner(1), Counter(&log, "b", 100));
    StepAt(0);
    EXPECT_TRUE(tasks.IsRunning(a));
    EXPECT_TRUE(tasks.IsPending(Owner(1), "blink"));
    // Only the first task was given a name, so the count is 1 and the unnamed one goes on to log
    // b1.
    EXPECT_EQ(tasks.Stop(Owner(1), "blink"), 1u);
    EXPECT_FALSE(tasks.IsRunning(a));
    StepAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "b1"}));
    EXPECT_EQ(tasks.StopAll(Owner(1)), 1u);
    EXPECT_EQ(tasks.count(), 0u);
}

Task StopsItself(TaskScheduler* tasks, std::vector<std::string>* log) {
    log->push_back("before");
    // This stops the task while its own body is running. The body still goes on to the co_await,
    // and must not be resumed from there.
    tasks->StopAll(Owner(1));
    co_await NextFrame();
    log->push_back("after");
}

TEST_F(Fixture, TaskThatStopsItselfRunsNoFurther) {
    tasks.Start(Owner(1), StopsItself(&tasks, &log));
    StepAt(0);
    StepAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"before"}));
    EXPECT_EQ(tasks.count(), 0u);
}

TEST_F(Fixture, DelayedCallsRunOnceAndCanBeCancelledByName) {
    // Starting at 10 shows that a delay counts from the call: 0.5 is due at 10.5, so nothing may
    // run at 10.4.
    StepAt(10.0f);
    tasks.Call(Owner(1), "respawn", 0.5f, [&] { log.emplace_back("respawn"); });
    tasks.Call(Owner(1), "hide", 0.5f, [&] { log.emplace_back("hide"); });
    // Shares a name with the first call but has another owner, as names are matched per owner.
    tasks.Call(Owner(2), "respawn", 0.5f, [&] { log.emplace_back("other"); });
    EXPECT_TRUE(tasks.IsPending(Owner(1), "respawn"));
    EXPECT_FALSE(tasks.IsPending(Owner(1), "missing"));
    EXPECT_EQ(tasks.Stop(Owner(1), "hide"), 1u);
    StepAt(10.4f);
    EXPECT_TRUE(log.empty());
    StepAt(10.5f);
    // A further step after the due time would expose a second run.
    StepAt(11.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"respawn", "other"}));
    EXPECT_FALSE(tasks.IsPending(Owner(1), "respawn"));
}

TEST_F(Fixture, DelayedCallCanRescheduleItself) {
    int runs = 0;
    // The lambda refers to the variable that holds it, so retry must stay alive until the last
    // run. Runs fall at 5, 10 and 15; stepping on to 20 leaves room for a fourth to show.
    std::function<void()> retry = [&] {
        if (++runs < 3) {
            tasks.Call(Owner(1), "retry", 5.0f, retry);
        }
    };
    tasks.Call(Owner(1), "retry", 5.0f, retry);
    for (int t = 0; t <= 20; ++t) {
        StepAt(static_cast<float>(t));
    }
    EXPECT_EQ(runs, 3);
}

Task Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(Fixture, FailingTaskEndsWithoutStoppingOthers) {
    tasks.Start(Owner(1), Throws());
    tasks.Start(Owner(1), Counter(&log, "a", 3));
    // The throw comes in the second step, while the counter still has work left; its three steps
    // and its end need all four.
    for (int i = 0; i < 4; ++i) {
        StepAt(0);
    }
    EXPECT_EQ(log.back(), "a-end");
    EXPECT_EQ(tasks.count(), 0u);
}

TEST_F(Fixture, NullOwnerIsAlwaysLive) {
    // Nothing is added to liveOwners for this handle, yet its task must run.
    tasks.Start(Handle{}, Counter(&log, "free", 0));
    StepAt(0);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace engine
