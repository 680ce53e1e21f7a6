// Rewarded videos played as the game's own house clip: finished, skipped and failed, the
// callback exactly once; and the leaderboard offline.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "game/menus/LobbyHarness.h"
#include "game/services/Ads.h"
#include "game/services/Board.h"

namespace game {
namespace {

using testing::LobbyHarness;

// Keeps each result in the order it came, so a test can check both what was answered and that it
// was answered once. The callback holds `this`, so an Answers must stay alive and in place for as
// long as a video may still call it.
struct Answers {
    std::vector<ShowResult> results;
    std::function<void(ShowResult)> Callback() {
        return [this](ShowResult r) { results.push_back(r); };
    }
};

TEST(Ads, WithoutAWindowEveryVideoFailsAtOnce) {
    LobbyHarness h;
    h.Boot();
    ASSERT_NE(AdPlayer::active.get(), nullptr);
    Answers a;
    // No frame is stepped between the calls and the check, so three Failed entries mean that each
    // zone, `none` included, answered inside ShowVideo itself.
    for (AdsZone zone : {AdsZone::none, AdsZone::video, AdsZone::rewardedVideo}) {
        Ads::ShowVideo(zone, a.Callback());
    }
    EXPECT_EQ(a.results, std::vector<ShowResult>(3, ShowResult::Failed));
    EXPECT_FALSE(Ads::isInitialized());
    Ads::ShowVideo(AdsZone::video, {});  // no callback: nothing to call, nothing breaks
}

class AdsInAWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            // A skip inside SetUp leaves SetUp at once and the test body is not run, but TearDown
            // still is.
            GTEST_SKIP() << "no display (run under xvfb-run)";
        }
        engine::WindowOptions options;
        options.width = 640;
        options.height = 360;
        window = engine::Window::Open(options);
        if (!window) {
            GTEST_SKIP() << "no OpenGL window on this display";
        }
        // The window goes into the world before Boot, so it is already there when the lobby starts
        // up.
        h.world.Set<engine::Window>(window.get());
        h.Boot();
    }
    // The window sets the screen's size; the next test starts from the usual one.
    void TearDown() override { engine::Screen::SetSize(1280, 720); }
    // Declared before the harness so that it is destroyed after it: the world in `h` holds a plain
    // pointer to this window.
    std::unique_ptr<engine::Window> window;
    LobbyHarness h;
};

TEST_F(AdsInAWindow, TheHouseClipPlaysThroughAndReportsFinishedOnce) {
    AdPlayer& player = *AdPlayer::active.get();
    Answers a;
    Ads::ShowVideo(AdsZone::rewardedVideo, a.Callback());
    EXPECT_TRUE(Ads::isInitialized());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.visibility());
    // A second request while one plays is refused at once; the first is unaffected.
    Ads::ShowVideo(AdsZone::rewardedVideo, a.Callback());
    EXPECT_EQ(a.results, std::vector<ShowResult>{ShowResult::Failed});
    h.Seconds(3.0f);
    player.Click_Skip();  // the rewarded placement cannot be skipped
    EXPECT_TRUE(player.isPlaying());
    // 3.0 s and 3.1 s make 6.1 s of stepped time, by which the clip has ended. The first entry in
    // the results is still the refused second request.
    h.Seconds(3.1f);
    EXPECT_EQ(a.results, (std::vector<ShowResult>{ShowResult::Failed, ShowResult::Finished}));
    EXPECT_FALSE(player.visibility());
    // One more second shows that nothing is reported again after the end.
    h.Seconds(1.0f);
    EXPECT_EQ(a.results.size(), 2u);
}

TEST_F(AdsInAWindow, ThePlainVideoCanBeSkippedAfterAWhile) {
    AdPlayer& player = *AdPlayer::active.get();
    Answers a;
    Ads::ShowVideo(AdsZone::video, a.Callback());
    h.Seconds(1.0f);
    player.Click_Skip();  // too early
    EXPECT_TRUE(a.results.empty());
    // The skip was refused at 1.0 s and is taken at 1.0 + 1.2 = 2.2 s, so the moment it unlocks
    // lies between the two.
    h.Seconds(1.2f);
    player.Click_Skip();
    EXPECT_EQ(a.results, std::vector<ShowResult>{ShowResult::Skipped});
    // This runs on to 8.2 s, past the point where the clip would have ended by itself, so a late
    // Finished would show up as a second entry.
    h.Seconds(6.0f);
    EXPECT_EQ(a.results.size(), 1u);
}

TEST_F(AdsInAWindow, AdsTurnedOffFailAtOnce) {
    AdPlayer::active.get()->adsEnabled = false;
    Answers a;
    Ads::ShowVideo(AdsZone::rewardedVideo, a.Callback());
    EXPECT_EQ(a.results, std::vector<ShowResult>{ShowResult::Failed});
}

TEST(BoardTest, OfflineNothingIsPostedOrShown) {
    EXPECT_FALSE(Board::isConnected());
    EXPECT_EQ(Board::GetLeaderboardId(GameMode::Training), "");
    EXPECT_EQ(Board::GetLeaderboardId(GameMode::HeliRun), "RSLB-HELIRUN-00001");
    EXPECT_EQ(Board::GetLeaderboardId(GameMode::Solo), "RSLB-SOLOWAR-00002");
    EXPECT_EQ(Board::GetLeaderboardId(GameMode::Team), "RSLB-TEAMWAR-00003");
    bool called = false;
    // Offline, the callback is dropped rather than answered. This differs from the videos above,
    // which answer Failed.
    Board::PostScore(GameMode::Solo, 1200, [&] { called = true; });
    Board::ShowLeaderboard(GameMode::Solo);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace game
