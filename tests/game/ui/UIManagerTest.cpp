/*
 * Drives UIManager's static tweens and timers through a headless scene and checks where each ends,
 * how long it takes and whether its callback runs. A call such as Fade or Scale starts the work,
 * and each h.Frame() moves it on by a sixtieth of a second, so times are checked by counting
 * frames or reading the game clock. Where a callback must not come, frames are still run before
 * the count is compared with zero. The last two tests cover the direction tables and UIElement's
 * visibility.
 */
#include <gtest/gtest.h>

#include <set>

#include "UiHarness.h"
#include "game/core/UIElement.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::Vector2;
using testing::Deref;
using testing::kDt;
using testing::UiHarness;

// gtest builds a fresh fixture for each test, so calls starts at zero every time. The three
// pointers are borrowed from the harness's world and must not be used once a test has destroyed
// obj.
class UIManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        obj = h.Ui("Panel");
        g = obj->AddComponent<engine::Image>();
        rect = obj->GetComponent<engine::RectTransform>();
    }
    UiHarness h;
    engine::SceneObject* obj = nullptr;
    engine::Image* g = nullptr;
    engine::RectTransform* rect = nullptr;
    int calls = 0;
    UIManager::Callback Count() {
        return [this] { ++calls; };
    }
};

TEST_F(UIManagerTest, ScaleToTheCurrentScaleDoesNothingAndNeverCallsBack) {
    UIManager::Scale(g, 6.0f, 1.0f, Count());
    h.Frames(30);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(UIManager::GetScale(g), 1.0f);
}

TEST_F(UIManagerTest, FadeOutTakesAboutHalfASecondAndEndsExactlyAtZero) {
    // Started from a per-frame handler's point of view: the first step runs in this frame.
    UIManager::Fade(g, 2.0f, 0.0f, Count());
    int frames = 0;
    // From alpha 1 at 2 per second the fade needs 0.5 s, about 30 frames. The cap of 120 ends the
    // loop if the callback never comes.
    while (calls == 0 && frames < 120) {
        h.Frame();
        ++frames;
        if (calls == 0) {
            // Alpha may reach zero only in the frame that also calls back, not in an earlier one.
            EXPECT_GT(g->color.a, 0.0f);
        }
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(frames * kDt, 0.5f, 2.5f * kDt);
    EXPECT_EQ(g->color.a, 0.0f);
    h.Frames(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIManagerTest, FadeActsOnTheGroupFaderWhenThereIsOne) {
    auto* group = obj->AddComponent<engine::CanvasGroup>();
    // With two values given, the first is the start: 1 to 0.25 at 4 per second takes about 0.19 s,
    // well inside the 30 frames.
    UIManager::Fade(g, 4.0f, 1.0f, 0.25f, Count());
    h.Frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
    EXPECT_FLOAT_EQ(g->color.a, 1.0f);
}

TEST_F(UIManagerTest, ScaleFromAStartOvershootsThenSettles) {
    // Only the inner tween counts its end, so one call proves that the first leg finished and that
    // a callback may start another tween on the same graphic.
    UIManager::Scale(g, 6.0f, 0.2f, 1.2f, [this] { UIManager::Scale(g, 6.0f, 1.0f, Count()); });
    // The start value applies at the call itself, before a frame has run.
    EXPECT_FLOAT_EQ(UIManager::GetScale(g), 0.2f);
    float peak = 0.0f;
    for (int i = 0; i < 60; ++i) {
        h.Frame();
        peak = std::max(peak, UIManager::GetScale(g));
    }
    EXPECT_FLOAT_EQ(peak, 1.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(UIManager::GetScale(g), 1.0f);
    EXPECT_EQ(obj->transform().localScale(), engine::Vector3(1, 1, 1));
}

TEST_F(UIManagerTest, MoveInADirectionDriftsForItsDurationAndStays) {
    rect->SetAnchoredPosition({100.0f, 20.0f});
    UIManager::Move(g, 100.0f, Directions::Left, 0.5f, Count());
    h.Frames(60);
    EXPECT_EQ(calls, 1);
    // 100 units per second for 0.5 s covers 50 units, from 100 to 50. The tolerance is one frame's
    // travel, about 1.67 units.
    EXPECT_NEAR(rect->anchoredPosition.x, 50.0f, 100.0f * kDt + 0.01f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 20.0f);
}

TEST_F(UIManagerTest, MoveToATargetSnapsOntoItOnceClose) {
    UIManager::Move(g, 300.0f, Vector2(0, 0), Vector2(200, 0), Count());
    EXPECT_EQ(rect->anchoredPosition, Vector2(0, 0));
    // 200 units at 300 per second take about 40 frames, so frame 20 is still on the way and frame
    // 60 is past the end.
    h.Frames(20);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(rect->anchoredPosition.x, 200.0f);
    h.Frames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rect->anchoredPosition, Vector2(200, 0));
}

TEST_F(UIManagerTest, TurnRotatesAboutTheDirectionsAxis) {
    UIManager::Turn(g, 90.0f, Directions::Left, 0.5f, Count());
    h.Frames(40);
    EXPECT_EQ(calls, 1);
    const float z = obj->transform().localEulerAngles().z;
    // 90 degrees per second for 0.5 s gives 45, within one frame's turn of 1.5 degrees. Left turns
    // about +z, so the angle reads as 45 and not 315.
    EXPECT_NEAR(z, 45.0f, 90.0f * kDt + 0.01f);
}

TEST_F(UIManagerTest, TweenOfADestroyedGraphicNeverCallsBack) {
    UIManager::Fade(g, 1.0f, 0.0f, Count());
    UIManager::Scale(g, 1.0f, 3.0f, Count());
    h.Frames(10);
    h.world.Destroy(obj);
    // The fade alone would have ended after about 60 frames, so a callback that survived the
    // graphic would show up here.
    h.Frames(90);
    EXPECT_EQ(calls, 0);
}

TEST_F(UIManagerTest, NoTweenStartsWithoutAManager) {
    h.world.Destroy(h.manager);
    h.Frame();
    UIManager::Fade(g, 2.0f, 0.0f, Count());
    UIManager::Trigger(obj, 0.1f, Count());
    h.Frames(60);
    EXPECT_EQ(calls, 0);
}

// A scene that brings its own manager (the match HUD over the persistent overlay) runs the
// tweens while it is up; once it goes, the one before it runs them again.
TEST_F(UIManagerTest, AManagerThatGoesHandsTheTweensBackToTheOneBeforeIt) {
    engine::SceneObject* hud = h.world.CreateObject("HudManager");
    auto* second = Deref(hud).AddComponent<UIManager>();
    h.Frame();
    EXPECT_EQ(UIManager::active(), second);
    h.world.Destroy(hud);
    h.Frame();
    EXPECT_EQ(UIManager::active(), h.manager);
    UIManager::Trigger(obj, 0.1f, Count());
    h.Frames(20);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIManagerTest, ConditionsThatStartNothing) {
    // Zero or negative speed, zero duration and a target equal to the present value each start
    // nothing. The callback is dropped too, so a caller can't count on it to continue a sequence.
    UIManager::Move(g, 0.0f, Directions::Left, 1.0f, Count());
    UIManager::Move(g, 10.0f, Directions::Left, 0.0f, Count());
    UIManager::Turn(g, 0.0f, Directions::Up, 1.0f, Count());
    UIManager::Scale(g, 0.0f, 2.0f, Count());
    UIManager::Fade(g, -1.0f, 0.0f, Count());
    UIManager::Fade(g, 1.0f, 1.0f, Count());
    h.Frames(90);
    EXPECT_EQ(calls, 0);
}

TEST_F(UIManagerTest, TriggerCallsBackAfterItsGameTime) {
    float at = -1.0f;
    // The harness resets the clock, so the time read here is also the time waited. The initial -1
    // fails the lower bound if the callback never runs.
    UIManager::Trigger(obj, 0.5f, [&] { at = engine::Clock::time(); });
    h.Frames(40);
    EXPECT_GE(at, 0.5f);
    EXPECT_LT(at, 0.5f + 2 * kDt);
}

TEST_F(UIManagerTest, RandomWaitWaitsWholeTenthsBelowTheMaximum) {
    std::set<int> seen;
    for (int run = 0; run < 40; ++run) {
        const float start = engine::Clock::time();
        float waited = -1.0f;
        UIManager::RandomWait(obj, 0.5f, 1.0f, [&] { waited = engine::Clock::time() - start; });
        // 70 frames are about 1.17 s, longer than the longest wait, so the callback has written to
        // this pass's local before it goes out of scope.
        for (int i = 0; i < 70 && waited < 0.0f; ++i) {
            h.Frame();
        }
        ASSERT_GE(waited, 0.5f - 1e-4f);
        ASSERT_LT(waited, 0.9f + 2 * kDt);
        // The small addend keeps a wait of 0.49999 in tenth 5, while a frame of lateness changes
        // nothing: 0.717 still gives 7.
        seen.insert(static_cast<int>((waited + 1e-4f) * 10.0f));
    }
    for (int tenth : seen) {
        EXPECT_GE(tenth, 5);
        EXPECT_LE(tenth, 9);
    }
    EXPECT_GT(seen.size(), 2u);
}

TEST(UIManagerDirections, MapToVectorsAndAxes) {
    struct Case {
        Directions d;
        Vector2 move;
        engine::Vector3 turn;
    };
    // Forward and Back turn about the y axis but move nothing in the plane. The value 42 lies
    // outside the listed directions and must give zero vectors.
    const Case cases[] = {
        {Directions::None, {0, 0}, {0, 0, 0}},   {Directions::Left, {-1, 0}, {0, 0, 1}},
        {Directions::Right, {1, 0}, {0, 0, -1}}, {Directions::Up, {0, 1}, {1, 0, 0}},
        {Directions::Down, {0, -1}, {-1, 0, 0}}, {Directions::Forward, {0, 0}, {0, 1, 0}},
        {Directions::Back, {0, 0}, {0, -1, 0}},  {static_cast<Directions>(42), {0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIManager::GetMoveDirection(c.d), c.move) << static_cast<int>(c.d);
        EXPECT_EQ(UIManager::GetTurnDirection(c.d), c.turn) << static_cast<int>(c.d);
    }
}

TEST(UIElementTest, VisibleMeansActiveWithAnEnabledCanvas) {
    UiHarness h;
    engine::SceneObject* panel = h.Ui("Panel");
    auto* e = panel->AddComponent<UIElement>();
    EXPECT_TRUE(e->visibility());
    EXPECT_EQ(e->canvas.get(), h.canvas->GetComponent<engine::Canvas>());
    e->SetVisibility(false);
    EXPECT_FALSE(e->visibility());
    h.canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
    e->SetVisibility(true);
    // Being active is not enough: with its canvas disabled the panel stays invisible, though its
    // own active flag is set.
    EXPECT_FALSE(e->visibility());
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
}  // namespace game
