// The run's scoreboard as the HUD's template makes it: the level out of the goal, kills and the
// score with its thousands, hearts tinted by those left, the level bar, and the first look at a
// run that already exists.
#include <gtest/gtest.h>

#include "../objects/ObjectsHarness.h"
#include "game/hud/UIScoreboard.h"
#include "game/ui/BarController.h"

namespace game {
namespace {

using engine::SceneObject;
using testing::Deref;

std::string TextOf(const UIScoreboard& board, const char* child) {
    const SceneObject* o = board.object().FindChild(child);
    const auto* t = o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
    return t != nullptr ? t->text : std::string("(none)");
}

struct FixedRun : HudRun {
    HudRunState state;
    HudRunState runState() const override { return state; }
};

class UIScoreboardTest : public ::testing::Test {
protected:
    UIScoreboard& Board() {
        SceneObject& canvas = Deref(h.world.CreateObject("Canvas"));
        canvas.AddComponent<engine::RectTransform>();
        canvas.AddComponent<engine::Canvas>();
        SceneObject& o = Deref(h.world.Instantiate(
            Deref(h.db.LoadTemplate(UIScoreboard::kTemplate)), &canvas.transform()));
        h.Frame();
        EXPECT_TRUE(h.db.errors().empty());
        return Deref(o.GetComponent<UIScoreboard>());
    }

    testing::ObjectsHarness h;
};

TEST_F(UIScoreboardTest, ShowsTheLevelKillsScoreAndTheHeartsLeft) {
    UIScoreboard& board = Board();
    ASSERT_EQ(board.hearts.size(), 3u);
    board.UpdateLevel(3, 30);
    EXPECT_EQ(TextOf(board, "level"), "Level\n3 / 30");
    board.UpdateStats(4, 12345);
    EXPECT_EQ(TextOf(board, "kills"), "Kills\n4");
    EXPECT_EQ(TextOf(board, "score"), "Score\n12,345");
    board.SetLevelPercent(40.0f);
    EXPECT_FLOAT_EQ(Deref(board.levelBar.get()).percent(), 40.0f);

    // Five hearts, three left: the first three lit, the last two passive.
    for (int i = 0; i < 2; ++i) {
        SceneObject& extra = Deref(h.world.CreateObject("extra", &board.transform()));
        extra.AddComponent<engine::RectTransform>();
        board.hearts.emplace_back(extra.AddComponent<engine::Image>());
    }
    board.UpdateHearts(3, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Deref(board.hearts[i].get()).color,
                  i < 3 ? board.colorHeart : board.colorPassiveHeart)
            << i;
    }
}

TEST_F(UIScoreboardTest, ABoardMadeDuringARunShowsItAtOnce) {
    FixedRun run;
    run.state = {7, 30, 2, 480, 1, 3, 25.0f};
    h.world.Set<HudRun>(&run);
    UIScoreboard& board = Board();
    EXPECT_EQ(TextOf(board, "level"), "Level\n7 / 30");
    EXPECT_EQ(TextOf(board, "score"), "Score\n480");
    EXPECT_EQ(Deref(board.hearts[0].get()).color, board.colorHeart);
    EXPECT_EQ(Deref(board.hearts[1].get()).color, board.colorPassiveHeart);
    EXPECT_FLOAT_EQ(Deref(board.levelBar.get()).percent(), 25.0f);
    h.world.Set<HudRun>(nullptr);
}

// The run never calls the board: the board reads the run each frame and redraws what changed
// (a kill's score, a lost heart, a new level and its bar).
TEST_F(UIScoreboardTest, FollowsTheRunsFiguresFrameByFrame) {
    FixedRun run;
    run.state = {1, 30, 0, 0, 3, 3, 0.0f};
    h.world.Set<HudRun>(&run);
    UIScoreboard& board = Board();
    EXPECT_EQ(TextOf(board, "score"), "Score\n0");
    run.state.kills = 1;
    run.state.score = 1250;
    run.state.hearts = 2;
    run.state.level = 2;
    run.state.levelPercent = 40.0f;
    h.Frame();
    EXPECT_EQ(TextOf(board, "kills"), "Kills\n1");
    EXPECT_EQ(TextOf(board, "score"), "Score\n1,250");
    EXPECT_EQ(TextOf(board, "level"), "Level\n2 / 30");
    EXPECT_EQ(Deref(board.hearts[2].get()).color, board.colorPassiveHeart);
    EXPECT_EQ(Deref(board.hearts[1].get()).color, board.colorHeart);
    EXPECT_FLOAT_EQ(Deref(board.levelBar.get()).percent(), 40.0f);
    h.world.Set<HudRun>(nullptr);
}

}  // namespace
}  // namespace game
