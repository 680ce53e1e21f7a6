/*
 * Exercises bars that show a percentage and the timed actions built on them, by running frames and
 * reading back percent, colour and visibility. The plain bar tests build their object through
 * MakeBar, which sets the limits before the bar is activated, then give it a target and let frames
 * carry it there. The timed tests share a fixture with a complete loading bar; its callback
 * appends each outcome to a list, which fills only while frames run. HUD bars are also reached
 * through a static active pointer, so some tests check when that is set and cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiHarness.h"
#include "game/ui/BarController.h"
#include "game/ui/LoadingController.h"

namespace game {
namespace {

using engine::Color;
using testing::kDt;
using testing::Must;
using testing::UiHarness;

const Color kLow = Color::red();
const Color kHigh = Color::green();

// A bar object with its "indicator" child; the component is added by the test.
engine::SceneObject* BarObject(UiHarness& h, bool withIndicator = true) {
    engine::SceneObject* bar = h.Ui("Bar", nullptr, {200, 20});
    if (withIndicator) {
        auto* fill = h.Ui("indicator", bar, {200, 20})->AddComponent<engine::Image>();
        fill->type = engine::ImageType::Filled;
    }
    return bar;
}

// Builds a bar at 80 percent, high colour green and low colour red. The percentage can be read
// without running a frame, because it is taken from startPercent on activation.
template <class T>
T* MakeBar(UiHarness& h, float lowLimit = 30.0f, bool withIndicator = true) {
    engine::SceneObject* o = BarObject(h, withIndicator);
    // Inactive until every field is set; activated earlier, the bar would start from default
    // limits and a default start percentage.
    o->SetActive(false);
    auto* bar = o->AddComponent<T>();
    bar->color = kHigh;
    bar->lowColor = kLow;
    bar->lowLimit = lowLimit;
    bar->animationSpeed = 5.0f;
    bar->startPercent = 80.0f;
    o->SetActive(true);
    return bar;
}

TEST(BarController, TakesTheLowColourStrictlyBelowItsLimit) {
    UiHarness h;
    auto* bar = MakeBar<BarController>(h);
    EXPECT_FLOAT_EQ(bar->percent(), 80.0f);
    struct Case {
        float set;
        float shown;
        Color color;
    };
    // 29.9 is below the limit of 30 and takes the low colour, while 30.0 itself keeps the high
    // one. -5 is clamped to 0 and 150 to 100 before the colour is chosen.
    const Case cases[] = {
        {29.9f, 29.9f, kLow}, {30.0f, 30.0f, kHigh}, {-5.0f, 0.0f, kLow}, {150.0f, 100.0f, kHigh}};
    for (const Case& c : cases) {
        bar->SetPercent(c.set);
        EXPECT_NEAR(bar->percent(), c.shown, 1e-4f) << c.set;
        EXPECT_EQ(Must(bar->indicator).color, c.color) << c.set;
    }
}

TEST(BarController, IncreaseFromAGivenValueJumpsThenClimbsSmoothlyToExactlyTheTarget) {
    UiHarness h;
    auto* bar = MakeBar<BarController>(h);
    // The first argument is the value to start from, the second the amount to add: the bar leaves
    // its 80, jumps to 50 and heads for 70.
    bar->ApplyIncrease(50.0f, 20.0f);
    EXPECT_FLOAT_EQ(bar->percent(), 50.0f);
    EXPECT_TRUE(bar->isRunning());
    float last = 50.0f;
    int frames = 0;
    // The cap of 600 frames, ten seconds, turns an animation that never ends into a failed check
    // instead of a hang.
    while (bar->isRunning() && frames < 600) {
        h.Frame();
        ++frames;
        EXPECT_GE(bar->percent(), last);
        last = bar->percent();
    }
    EXPECT_GT(frames, 20);  // an approach, not a jump
    // The animation has to land on the target itself before it stops running, not merely come
    // close.
    EXPECT_FLOAT_EQ(bar->percent(), 70.0f);
}

TEST(BarController, AnimationFollowsANewTargetAndStopsWhereItIs) {
    UiHarness h;
    auto* bar = MakeBar<BarController>(h);
    // 80 less 60 makes 20 the first target. After five frames it is replaced by 10 while the
    // animation is still running, and the bar must end at the new one.
    bar->ApplyDecrease(60.0f);  // toward 20: crosses the low limit on the way
    h.Frames(5);
    bar->ApplyNewPercent(10.0f);
    h.Frames(300);
    EXPECT_FLOAT_EQ(bar->percent(), 10.0f);
    EXPECT_EQ(Must(bar->indicator).color, kLow);

    bar->ApplyNewPercent(90.0f);
    h.Frames(3);
    // Three frames into the climb from 10 to 90. Stopping leaves the bar where it is: it neither
    // jumps to the target nor moves in the next 30 frames.
    bar->StopAnimation();
    const float stopped = bar->percent();
    h.Frames(30);
    EXPECT_FLOAT_EQ(bar->percent(), stopped);
    EXPECT_LT(stopped, 90.0f);
}

TEST(BarController, AnimatesAgainAfterBeingHiddenMidAnimation) {
    UiHarness h;
    auto* bar = MakeBar<BarController>(h);
    bar->ApplyNewPercent(10.0f);
    h.Frames(3);
    // Deactivating the object cuts the animation off part way. Once shown again the bar must
    // accept a new target and reach it, so nothing of the interrupted run may block the next.
    bar->object().SetActive(false);
    h.Frames(3);
    bar->object().SetActive(true);
    bar->ApplyNewPercent(60.0f);
    h.Frames(300);
    EXPECT_FLOAT_EQ(bar->percent(), 60.0f);
}

// With no indicator child the percentage stays 0 throughout: the start value of 80, the animated
// 20 and the direct 50 are all ignored.
TEST(BarController, WithoutItsIndicatorDoesNothing) {
    UiHarness h;
    auto* bar = MakeBar<BarController>(h, 30.0f, false);
    bar->ApplyNewPercent(20.0f);
    bar->SetPercent(50.0f);
    h.Frames(10);
    EXPECT_FLOAT_EQ(bar->percent(), 0.0f);
}

TEST(BarController, HudBarsPublishThemselves) {
    UiHarness h;
    auto* health = MakeBar<UIHealth>(h);
    auto* armor = MakeBar<UIArmor>(h);
    EXPECT_EQ(UIHealth::active, health);
    EXPECT_EQ(UIArmor::active, armor);
    h.world.Destroy(&health->object());
    // The pointer is checked only after a frame has followed Destroy; nothing here promises that
    // it is cleared any sooner.
    h.Frame();
    EXPECT_EQ(UIHealth::active, nullptr);
}

// --- timed actions -------------------------------------------------------------------------

class LoadingTest : public ::testing::Test {
protected:
    // The four children are made before the bar component and keep the names text, time, icon and
    // indicator, because the bar finds them by itself; the tests read them through its fields
    // without assigning them.
    void SetUp() override {
        engine::SceneObject* o = h.Ui("Loading", nullptr, {300, 40});
        o->AddComponent<engine::Canvas>();
        o->AddComponent<engine::Image>();
        h.Ui("text", o)->AddComponent<engine::Text>();
        h.Ui("time", o)->AddComponent<engine::Text>();
        h.Ui("icon", o)->AddComponent<engine::Image>();
        h.Ui("indicator", o)->AddComponent<engine::Image>();
        o->SetActive(false);
        bar = o->AddComponent<UILoading>();
        // Five distinct colours and icon paths, so a test can tell which index an action picked:
        // Repair is expected at 1 and Timer at 0.
        for (int i = 0; i < 5; ++i) {
            bar->colors.emplace_back(0.1f * static_cast<float>(i), 0.5f, 0.5f, 1.0f);
            bar->icons.emplace_back("Sprites/icons#" + std::to_string(i));
        }
        o->SetActive(true);
        h.Frame();  // starts: the HUD's action bar hides itself
    }
    // Makes a callback that stores each outcome in the fixture. It captures the fixture by
    // pointer, so it is only good for loads that end within the test.
    LoadingController::Callback Record() {
        return [this](LoadingStatus s, LoadingAction a) {
            results.push_back({s, a, h.world.tasks().count()});
        };
    }
    struct Result {
        LoadingStatus status;
        LoadingAction action;
        std::size_t tasks;
    };
    UiHarness h;
    UILoading* bar = nullptr;
    std::vector<Result> results;
};

// Hidden isn't the same as absent: the bar is still published as active, so a timed action can be
// started through that pointer.
TEST_F(LoadingTest, HidesItselfWhenItStarts) {
    EXPECT_EQ(UILoading::active, bar);
    EXPECT_FALSE(bar->visibility());
    EXPECT_FALSE(bar->IsActive());
}

TEST_F(LoadingTest, ARunReportsDoneWithItsActionAfterItsDuration) {
    bar->StartLoading(5.0f, "Repair", LoadingAction::Repair, Record());
    EXPECT_TRUE(bar->IsActive());
    EXPECT_TRUE(bar->IsActive(LoadingAction::Repair));
    // The list form is true when one of the listed actions is running, even though ReloadGun alone
    // is not.
    EXPECT_TRUE(bar->IsActive({LoadingAction::ReloadGun, LoadingAction::Repair}));
    EXPECT_FALSE(bar->IsActive(LoadingAction::ReloadGun));
    EXPECT_EQ(Must(bar->text).text, "Repair");
    EXPECT_EQ(Must(bar->indicator).color, bar->colors[1]);
    EXPECT_EQ(Must(bar->icon).sprite.path(), "Sprites/icons#1");
    // The seconds text is kept for timers; a repair shows only its caption, icon and bar.
    EXPECT_FALSE(Must(bar->time).object().activeSelf());
    int frames = 0;
    while (results.empty() && frames < 600) {
        h.Frame();
        ++frames;
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, LoadingStatus::Done);
    EXPECT_EQ(results[0].action, LoadingAction::Repair);
    // Five seconds are 300 frames; the check allows two and a half frames for starting and
    // finishing.
    EXPECT_NEAR(frames * kDt, 5.0f, 2.5f * kDt);
    EXPECT_FALSE(bar->visibility());
    EXPECT_FALSE(bar->IsActive());
    EXPECT_EQ(bar->lastAction(), LoadingAction::Repair);
}

TEST_F(LoadingTest, ACancelledRunReportsCancelAtTheNextFrame) {
    bar->StartLoading(5.0f, "Repair", LoadingAction::Repair, Record());
    h.Frames(120);
    // 120 frames are 2 s of the 5 s run, which is 40 percent.
    EXPECT_NEAR(bar->percent(), 40.0f, 1.0f);
    bar->CancelLoading();
    // Cancelling ends the activity at once but leaves the callback for the next frame, so a caller
    // must not expect its result inside CancelLoading.
    EXPECT_FALSE(bar->IsActive());
    EXPECT_TRUE(results.empty());
    h.Frame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, LoadingStatus::Cancel);
    EXPECT_EQ(results[0].action, LoadingAction::Repair);
    // 400 more frames pass the moment the run would have finished, which shows that no late Done
    // follows the Cancel.
    h.Frames(400);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(LoadingTest, ATimerCountsDownInWholeSecondsWithPictureAndColourZero) {
    std::vector<std::string> shown;
    bar->StartLoading(10.0f, "Respawn", LoadingAction::Timer, Record());
    EXPECT_TRUE(Must(bar->time).object().activeSelf());
    EXPECT_EQ(Must(bar->indicator).color, bar->colors[0]);
    EXPECT_EQ(Must(bar->icon).sprite.path(), "Sprites/icons#0");
    while (results.empty() && shown.size() < 2000) {
        h.Frame();
        // Only changes of the text are stored, so the list shows each number once, in order,
        // however many frames it stayed up. A skipped or repeated number would fail the
        // comparison.
        if (shown.empty() || shown.back() != Must(bar->time).text) {
            shown.push_back(Must(bar->time).text);
        }
    }
    const std::vector<std::string> expected = {"10", "9", "8", "7", "6", "5",
                                               "4",  "3", "2", "1", "0"};
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, LoadingStatus::Done);
}

TEST_F(LoadingTest, TwoRunsShareTheBarAndTheFirstToEndCancelsTheOther) {
    bar->StartLoading(1.0f, "Reload", LoadingAction::ReloadGun, Record());
    bar->StartLoading(3.0f, "Reload", LoadingAction::ReloadRocket, Record());
    // Four seconds, longer than either run. The gun's finishes after one second and takes the
    // rocket's down with it, which therefore reports Cancel instead of a Done at three.
    h.Frames(240);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, LoadingStatus::Done);
    EXPECT_EQ(results[0].action, LoadingAction::ReloadGun);
    EXPECT_EQ(results[1].status, LoadingStatus::Cancel);
    EXPECT_EQ(results[1].action, LoadingAction::ReloadRocket);
}

TEST_F(LoadingTest, GetIconFallsBackToTheFirstPicture) {
    bar->icons.resize(2);
    EXPECT_EQ(bar->GetIcon(LoadingAction::Repair).path(), "Sprites/icons#1");
    EXPECT_EQ(bar->GetIcon(LoadingAction::Timer).path(), "Sprites/icons#0");
}

TEST(LoadingControllerParts, MissingChildrenAreSkipped) {
    UiHarness h;
    engine::SceneObject* o = h.Ui("Bare", nullptr, {300, 40});
    auto* bar = o->AddComponent<LoadingController>();
    int calls = 0;
    // 0.1 s is about 6 frames, so 20 are plenty. The timing and the callback have to work with no
    // children at all, and the callback must come exactly once; the percentage stays 0 for lack of
    // an indicator.
    bar->StartLoading(0.1f, "x", LoadingAction::Timer,
                      [&](LoadingStatus, LoadingAction) { ++calls; });
    h.Frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(bar->percent(), 0.0f);
}

}  // namespace
}  // namespace game
