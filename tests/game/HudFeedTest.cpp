// The HUD's bridge with real characters: kill board names with the friend mark, the zone
// death line, the alive and team counts, and the registry's objects on both maps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/HudFeed.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/objects/Team.h"
#include "game/services/Board.h"
#include "objects/ObjectsHarness.h"

namespace game {
namespace {

using testing::Deref;
using testing::ObjectsHarness;

// Goes from a Ref to the object through its raw pointer and the harness's Deref, so calls can be
// nested: Must(Must(board->controls.back()).dying) reaches the text of the newest message in one
// expression.
template <class T>
T& Must(const engine::Ref<T>& ref) {
    return Deref(ref.get());
}

// A canvas with the feed, a kill board and a minimap, plus three live player characters: Maverick
// and Goose on team 1, Viper on team 2. The tests below rely on these numbers, so another
// character in the constructor would change the alive count of 3 and the map's object count of 2.
class HudFeedTest : public ::testing::Test {
protected:
    HudFeedTest() {
        h.AddTeam(1, engine::Color::blue());
        h.AddTeam(2, engine::Color::red());
        engine::SceneObject* canvas = h.world.CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        feed = canvas->AddComponent<HudFeed>();
        engine::SceneObject* b = h.world.CreateObject("KillBoard", &canvas->transform());
        b->AddComponent<engine::RectTransform>();
        board = b->AddComponent<UIKillBoard>();
        board->messageTemplate = "UI/KillMessage";
        engine::SceneObject* m = h.world.CreateObject("Map", &canvas->transform());
        m->AddComponent<engine::RectTransform>()->sizeDelta = {200, 200};
        m->AddComponent<engine::Image>();
        engine::SceneObject* p = h.world.CreateObject("player", &m->transform());
        p->AddComponent<engine::RectTransform>();
        p->AddComponent<engine::Image>();
        mini = m->AddComponent<UIMapMini>();
        mini->prefMapObj = "UI/MapIcon";
        // The id is what the combat feed is given and the name is what the board shows, so "p3"
        // must come out as "Viper".
        me = h.Spawn(true, "p1", "Maverick", 1, {0, 0, 0});
        mate = h.Spawn(true, "p2", "Goose", 1, {30, 0, 0});
        enemy = h.Spawn(true, "p3", "Viper", 2, {200, 0, 80});
        // The active character decides which side is the player's own. With Maverick active, team
        // 1 is the friendly one.
        Character::active.Set(me);
    }

    ObjectsHarness h;
    HudFeed* feed = nullptr;
    UIKillBoard* board = nullptr;
    UIMapMini* mini = nullptr;
    Character* me = nullptr;
    Character* mate = nullptr;
    Character* enemy = nullptr;
};

// The first id passed to OnKillEntry is the killer, the second the victim. Goose shares team 1
// with the active character and gets the star; Viper of team 2 gets none. A zone death has no
// killer, so "Play Zone" stands in that place.
TEST_F(HudFeedTest, KillBoardNamesMarkFriendsAndZoneDeaths) {
    ASSERT_NE(me, nullptr);
    ASSERT_NE(enemy, nullptr);
    CombatFeed& combat = Deref(h.world.Get<CombatFeed>());
    // The service looked up in the world must be the component on the canvas, otherwise the
    // entries below would go to another object than the one under test.
    EXPECT_EQ(&combat, static_cast<CombatFeed*>(feed));
    combat.OnKillEntry("p3", "p2", DamageType::Rocket);
    ASSERT_EQ(board->controls.size(), 1u);
    // This reference stays on the first message. The zone death is therefore read through
    // controls.back() again.
    UIKillMessage& msg = Must(board->controls.back());
    EXPECT_EQ(Must(msg.killed).text, "Viper");
    EXPECT_EQ(Must(msg.dying).text, "Goose*");
    combat.OnZoneDeathEntry("p3");
    EXPECT_EQ(Must(Must(board->controls.back()).killed).text, "Play Zone");
    EXPECT_EQ(Must(Must(board->controls.back()).dying).text, "Viper");
}

// The alive count spans both teams, which gives 3. Resetting the active character removes nobody
// from the world; it only takes away the link through which the feed finds the local player, the
// kills and the own team.
TEST_F(HudFeedTest, CountsAndTeamsComeFromTheRegistry) {
    EXPECT_EQ(feed->alivePlayerCount(), 3);
    EXPECT_EQ(feed->localPlayer(), me);
    EXPECT_TRUE(feed->myTeam().exists);
    // After the local player's death and before a respawn nothing reads a missing character.
    Character::active.Reset();
    EXPECT_EQ(feed->localPlayer(), nullptr);
    EXPECT_EQ(feed->localKills(), 0);
    EXPECT_FALSE(feed->myTeam().exists);
}

// The object list and the balance bar count what each team fields besides its players; the
// three player helicopters of the fixture count in neither.
TEST_F(HudFeedTest, TeamFiguresCountTheTeamsObjectsOnly) {
    struct Unit {
        const char* id;
        ObjectType type;
        int team;
        bool alive;
    };
    // Team 1 fields one living object. Team 2 fields three, of which t2 is dead, so its alive
    // figure is 2.
    const Unit units[] = {{"aa1", ObjectType::AntiAircraft, 1, true},
                          {"t1", ObjectType::Tank, 2, true},
                          {"t2", ObjectType::Tank, 2, false},
                          {"aa2", ObjectType::AntiAircraft, 2, true}};
    for (const Unit& u : units) {
        // Spawned as a non-player with team 0; AddObject below is what puts it in the team under
        // test.
        Character& c = Deref(h.Spawn(false, u.id, u.id, 0, {500, 0, 0}));
        c.type = u.type;
        c.SetAlive(u.alive);
        Deref(Team::Find(u.team).get()).AddObject(c);
    }
    const HudTeam mine = feed->myTeam();
    const HudTeam rival = feed->rivalTeam();
    EXPECT_EQ(mine.alive, 1);
    EXPECT_EQ(rival.alive, 2);
    ASSERT_EQ(mine.types.size(), 1u);
    EXPECT_EQ(mine.types[0].name, "antiaircraft");
    // Three objects make two entries because they are grouped by type. The tank entry covers t1
    // and t2 but reports 1 alive, since t2 is dead.
    ASSERT_EQ(rival.types.size(), 2u);
    EXPECT_EQ(rival.types[0].name, "tank");
    EXPECT_EQ(rival.types[0].alive, 1);
    EXPECT_EQ(rival.types[1].name, "antiaircraft");
    EXPECT_EQ(rival.types[1].alive, 1);
}

// The map's player icon goes by object type, so a bot helicopter shows as one.
TEST_F(HudFeedTest, TheMapsPlayerIconGoesByObjectType) {
    // Two empty sprites are enough: the check at the end compares pointers, so the icons only have
    // to be different objects.
    mini->iconPlayer.Set("player", std::make_shared<engine::Sprite>());
    mini->iconTarget.Set("target", std::make_shared<engine::Sprite>());
    Character& bot = Deref(h.Spawn(false, "bot", "Bot", 2, {100, 0, 100}));
    Character& tank = Deref(h.Spawn(false, "tank", "Tank", 2, {100, 0, -100}));
    // The type is changed after the spawn, so an icon chosen earlier could still be the one for a
    // helicopter. Removing the object from the map makes the next frame choose again.
    tank.type = ObjectType::Tank;
    const struct {
        Character* who;
        const engine::Asset<engine::Sprite>* icon;
    } cases[] = {{enemy, &mini->iconPlayer}, {&bot, &mini->iconPlayer}, {&tank, &mini->iconTarget}};
    // Each was put on the map by the frame it started in; the next frame shows them afresh.
    for (const auto& c : cases) {
        mini->RemoveObject(c.who);
    }
    h.Frame();
    for (const auto& c : cases) {
        const MapObject* shown = mini->FindObject(c.who);
        ASSERT_NE(shown, nullptr) << c.who->playerName;
        EXPECT_EQ(Must(shown->image).sprite.get(), c.icon->get()) << c.who->playerName;
    }
}

TEST_F(HudFeedTest, TheMapsTrackTheRegistrysObjects) {
    h.Frame();
    EXPECT_EQ(mini->player.obj.get(), me);
    // Goose and Viper. The local player is held apart in mini->player and is not counted among the
    // objects.
    EXPECT_EQ(mini->objects.size(), 2u);
    EXPECT_NE(mini->FindObject(enemy), nullptr);
    // A second frame goes over the same registry, which would show up as 4 objects if known ones
    // were added again.
    h.Frame();
    EXPECT_EQ(mini->objects.size(), 2u) << "each object once";
}

// A credited score reaches the mode's board only while the player is signed in.
TEST(HudFeedBoards, ACreditedScoreGoesToTheModesBoardOnlyWhenSignedIn) {
    struct Client : BoardClient {
        bool signedIn = false;
        std::vector<std::pair<std::string, std::int32_t>> reports;
        bool isAuthenticated() const override { return signedIn; }
        void Authenticate() override { signedIn = true; }
        void ReportScore(std::string_view boardId, std::int32_t score,
                         std::function<void(bool)> done) override {
            // The id is copied into a string because a string_view does not own its characters and
            // may not outlast the call.
            reports.emplace_back(std::string(boardId), score);
            done(true);
        }
        void ShowBoard(std::string_view /*boardId*/) override {}
    } client;
    // The board keeps using this local object until it is told otherwise, so the client has to be
    // taken out again before the test returns.
    Board::SetClient(&client);
    HudFeed feed;
    feed.PostScore(GameMode::Solo, 275);
    EXPECT_TRUE(client.reports.empty()) << "not signed in: nothing queued";
    Board::SignIn();
    feed.PostScore(GameMode::Solo, 275);
    feed.PostScore(GameMode::HeliRun, 4100);
    Board::SetClient(nullptr);
    // A single 275 proves that the post made before signing in was dropped: had it been kept and
    // sent later, the list would hold three entries.
    EXPECT_EQ(client.reports, (std::vector<std::pair<std::string, std::int32_t>>{
                                  {std::string(LeaderboardIds::leaderboard_solo_war), 275},
                                  {std::string(LeaderboardIds::leaderboard_heli_run), 4100}}));
}

}  // namespace
}  // namespace game
