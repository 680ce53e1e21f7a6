// The match controller offline: the scoring table and the difficulty's scaling, the ranking of
// the players, the start in the first frame the HUD is ready, the clock that ends every mode
// but a run, the local character's hooks, the player's character at the first free pad, and
// the results written to the save files at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../data/DataTestSupport.h"
#include "../objects/ObjectsHarness.h"
#include "game/core/MatchEvents.h"
#include "game/objects/Item.h"
#include "game/objects/Team.h"
#include "game/ui/DialogBox.h"
#include "game/world/BoardPoster.h"
#include "game/world/BotSpawner.h"
#include "game/world/ItemSpawner.h"
#include "game/world/NetworkGame.h"
#include "game/world/PlayerSpawner.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

// A local character that counts the match's calls.
class Pilot : public Character {
public:
    // Both counters only go up, so a test can tell a hook that ran once from one that ran again.
    int started = 0;
    int ended = 0;
    void OnStartGame() override { ++started; }
    void OnEndGame() override { ++ended; }
};

class NetworkGameTest : public ::testing::Test {
protected:
    // The pilot template is the shared test character's JSON with its component type swapped. The
    // swap needs the exact text in `from` to occur there: if find returned npos, replace would
    // throw std::out_of_range.
    NetworkGameTest() {
        // The name registered here must equal the type written into the JSON below, because that
        // is how the template reaches the Pilot class.
        engine::ComponentRegistry::Global().Add<Pilot>("MatchTestPilot");
        std::string text = testing::kTestCharacter;
        const std::string from = "\"type\": \"Character\"";
        text.replace(text.find(from), from.size(), "\"type\": \"MatchTestPilot\"");
        _pilotTemplate = h.db.ParseTemplate(text, "tests/MatchTestPilot.json");
        profile.settings = Settings::Create();  // Easy
    }
    // The template is released from its unique_ptr and handed to DeleteDetached, so the pointer's
    // own deleter never runs on it. The null check covers a parse that gave no template. This body
    // runs before the members are destroyed, so the harness is still alive.
    ~NetworkGameTest() override {
        if (_pilotTemplate) {
            SceneObject::DeleteDetached(_pilotTemplate.release());
        }
    }

    // The map's controller with the data sheet's authored rates, started in `mode`.
    NetworkGame& Match(GameMode mode, int gameTime = 300, std::vector<std::int32_t> teams = {}) {
        // The mode is a global selection, so it is set before the controller exists and stays set
        // for whatever the test does next.
        Game::gameMode() = mode;
        SceneObject& o = Deref(h.world.CreateObject("NetworkGame"));
        // The object stays inactive while its fields are filled, so the controller first runs with
        // the values below and not with its defaults.
        o.SetActive(false);
        auto* g = o.AddComponent<NetworkGame>();
        for (const std::int32_t id : teams) {
            Team t;
            t.id = id;
            g->teams.push_back(t);
        }
        g->playerTypes = {ObjectType::Heli};
        // With these rates a score is easy to work out by hand: one per hit, 100 per kill, 50 per
        // crate and 1000 divided by the rank.
        g->hitPoints = 1;
        g->killPoints = 100;
        g->cratePoints = 50;
        g->maxRankPoints = 1000;
        // All three timed modes get the same length, so a test can pick any mode and pass a single
        // game time.
        g->soloGameTime = gameTime;
        g->teamGameTime = gameTime;
        g->trainingGameTime = gameTime;
        o.SetActive(true);
        h.Frame();
        return *g;
    }
    // The id doubles as the player's name. The default "u-1" is the local player, whose character
    // becomes Character::active; other ids stand for bots or remote players. One frame runs before
    // the component is returned.
    Pilot& SpawnPilot(const std::string& id = "u-1", Vector3 at = {}, std::int32_t team = 0) {
        SceneObject* o =
            h.world.Instantiate(*_pilotTemplate, at, engine::Quaternion::identity(), nullptr,
                                Character::CreateData(true, id, id, 0, 0, team));
        h.Frame();
        return Deref(Deref(o).GetComponent<Pilot>());
    }
    // A standing building of the team: what the team match counts.
    SceneObject& Building(std::int32_t team) {
        // The team is looked up by id, so it has to be registered first: call Match with its team
        // ids before this. The building counts as standing because it is set alive here.
        SceneObject& o = Deref(h.world.CreateObject("Building"));
        auto* b = o.AddComponent<BaseObject>();
        b->type = ObjectType::Build;
        b->SetAlive(true);
        Deref(Team::Find(team).get()).AddObject(*b);
        return o;
    }
    // Like the controller, the pad is set up while inactive, so its id, group and position are in
    // place when it is switched on.
    PlayerSpawner& Pad(int id, int group, Vector3 at) {
        SceneObject& o = Deref(h.world.CreateObject("Pad " + std::to_string(id)));
        o.SetActive(false);
        o.transform().SetPosition(at);
        auto* p = o.AddComponent<PlayerSpawner>();
        p->id = id;
        p->groupId = group;
        p->grounded = false;
        o.SetActive(true);
        return *p;
    }
    // Runs whole seconds of match time at the fixed step.
    void Seconds(float s) { h.Run(s); }

    // Members are built in this order and destroyed in reverse, so the scratch directory is there
    // before the harness and the profile and outlives both.
    test::ScratchDirectory _dir;
    testing::ObjectsHarness h;
    test::WorldProfile profile{h.world};
    std::unique_ptr<SceneObject> _pilotTemplate;
};

TEST_F(NetworkGameTest, TheScoreAddsHitsKillsCratesAndRankPointsAtTheScaledRates) {
    NetworkGame& g = Match(GameMode::Training);
    g.hitPoints = 10;
    g.killPoints = 100;
    g.cratePoints = 20;
    g.maxRankPoints = 300;
    // Each rate is scaled in place and stored as a whole number, so the scores below use 11, 110,
    // 22 and 330.
    g.UpdatePoints(1.1f);  // Normal
    EXPECT_EQ(g.hitPoints, 11);
    EXPECT_EQ(g.killPoints, 110);
    EXPECT_EQ(g.cratePoints, 22);
    EXPECT_EQ(g.maxRankPoints, 330);
    PlayerStats stats;
    stats.hits = 12;
    stats.kills = 3;
    stats.crates = 2;
    struct Case {
        int rank;
        int score;
    };
    // Hits, kills and crates give 12*11 + 3*110 + 2*22 = 506. Rank 2 adds 330/2 = 165, rank 4 adds
    // 82 (from 82.5) and rank 1 adds the full 330. Rank 0 adds nothing, so it must not reach the
    // division.
    for (const Case c : {Case{2, 671}, Case{4, 588}, Case{0, 506}, Case{1, 836}}) {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(g.CalcScore(stats, c.rank), c.score);
    }
    // The war score leaves out crates and rank: 132 + 330 = 462.
    EXPECT_EQ(g.CalcWarScore(stats), 462);
    // Exact halves go to the even neighbour.
    g.hitPoints = 5;
    g.killPoints = 3;
    g.cratePoints = -5;
    g.maxRankPoints = 7;
    // 1.5 is exact in binary, so the products are true halves and really test the tie rule.
    // Rounding halves away from zero would give 5 and 11 for the second and fourth rate instead of
    // 4 and 10.
    g.UpdatePoints(1.5f);
    EXPECT_EQ(g.hitPoints, 8);       // 7.5
    EXPECT_EQ(g.killPoints, 4);      // 4.5
    EXPECT_EQ(g.cratePoints, -8);    // -7.5
    EXPECT_EQ(g.maxRankPoints, 10);  // 10.5
}

TEST_F(NetworkGameTest, TheChosenDifficultyScalesTheRatesOnceAtTheStart) {
    struct Case {
        Difficulty difficulty;
        int kill, crate, rank;
    };
    const Case cases[] = {{Difficulty::Easy, 100, 50, 1000},
                          {Difficulty::Normal, 110, 55, 1100},
                          {Difficulty::Hard, 120, 60, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.difficulty));
        // The difficulty has to be chosen before Match, which already runs the controller's first
        // frame.
        profile.settings->difficulty = c.difficulty;
        NetworkGame& g = Match(GameMode::Training);
        // Two seconds leave time for a repeated scaling to show: on Hard a second pass would turn
        // 120 kill points into 144. The hit rate stays 1 throughout, since 1.1 and 1.2 both round
        // to 1.
        Seconds(2.0f);
        EXPECT_EQ(g.hitPoints, 1);
        EXPECT_EQ(g.killPoints, c.kill);
        EXPECT_EQ(g.cratePoints, c.crate);
        EXPECT_EQ(g.maxRankPoints, c.rank);
        // The old controller is destroyed and a frame run before the next case, so that two
        // controllers never share the world.
        h.world.Destroy(&g.object());
        h.Frame();
    }
}

TEST_F(NetworkGameTest, PlayersRankByKillsThenHitsThenFewerDeaths) {
    NetworkGame& g = Match(GameMode::Solo);
    Character& a = SpawnPilot("a");
    Character& b = SpawnPilot("b");
    Character& c = SpawnPilot("c");
    // Kills are equal for all three, so the later keys decide: c leads with 5 hits against 4, then
    // a beats b with 0 deaths against 2. The expected order c, a, b also differs from the spawn
    // order.
    c.stats.kills = 3, c.stats.hits = 5, c.stats.deaths = 1;
    a.stats.kills = 3, a.stats.hits = 4, a.stats.deaths = 0;
    b.stats.kills = 3, b.stats.hits = 4, b.stats.deaths = 2;
    const std::vector<PlayerStats*> ranked = g.GetPlayersStats();
    ASSERT_EQ(ranked.size(), 3u);
    // The ranking holds pointers to the characters' own stats, so the entries are compared by
    // address; equal numbers in a copy would not pass.
    EXPECT_EQ(ranked[0], &c.stats);
    EXPECT_EQ(ranked[1], &a.stats);
    EXPECT_EQ(ranked[2], &b.stats);
    // Ranks count from 1, which lets the score divide by them.
    EXPECT_EQ(g.GetPlayerRank(c), 1);
    EXPECT_EQ(g.GetPlayerRank(b), 3);
    EXPECT_EQ(g.GetAlivePlayerCount(), 3);
    // Only the match's player types count.
    g.playerTypes = {ObjectType::Plane};
    EXPECT_TRUE(g.GetPlayers().empty());
    EXPECT_EQ(g.GetPlayerRank(c), 0) << "not among the players: the number of players";
}

TEST_F(NetworkGameTest, OfflineTheMatchStartsWhenTheHudIsReadyAndTheClockTicksASecondLater) {
    test::LogCapture log;
    // This is set before Match, because the match could otherwise start in its first frame.
    Game::isUIReady() = false;
    NetworkGame& g = Match(GameMode::Training, 5);
    Pilot& me = SpawnPilot();
    ASSERT_EQ(Character::active.get(), &me);
    // Offline there is no lobby time to wait out: the countdown flag is already up with 0
    // remaining, so only the HUD holds the start back.
    EXPECT_TRUE(g.isCountdown);
    EXPECT_EQ(g.remainingTime, 0);
    EXPECT_EQ(g.remainingGameTime, 5);
    Seconds(3.0f);
    EXPECT_FALSE(g.isGameStarting) << "waits for the HUD";
    // The aircraft read the same through the world's match clock.
    const MatchClock* clock = h.world.Get<MatchClock>();
    // The clock is fetched through the world by its interface, and the same pointer is asked again
    // after the start to show that it follows the controller's state.
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->isGameStarting());

    Game::isUIReady() = true;
    h.Frame();
    EXPECT_TRUE(g.isGameStarting);
    EXPECT_TRUE(clock->isGameStarting());
    EXPECT_FLOAT_EQ(g.gameStartTime, engine::Clock::time());
    EXPECT_TRUE(log.Has("info OnStartGame()"));
    // The pilot's hook is checked one frame after the controller's flag goes up.
    h.Frame();
    EXPECT_EQ(me.started, 1) << "the helicopter takes off";
    EXPECT_EQ(g.remainingGameTime, 5);
    Seconds(1.0f);
    EXPECT_EQ(g.remainingGameTime, 4);

    // With the second already run this makes about 4.5 s of a 5 s match, so it must still be
    // going; the next second takes it past the end.
    Seconds(3.5f);
    EXPECT_FALSE(g.isGameCompleted);
    Seconds(1.0f);
    EXPECT_TRUE(g.isGameCompleted);
    EXPECT_EQ(g.remainingGameTime, 0);
    EXPECT_EQ(me.ended, 1);
    EXPECT_TRUE(log.Has("info OnEndGame()"));
    // A repeated start or end changes nothing.
    g.OnStartGame();
    // Both handlers are called directly on a finished match, and the pilot's counters must stay at
    // 1.
    g.OnEndGame();
    Seconds(2.0f);
    EXPECT_EQ(me.started, 1);
    EXPECT_EQ(me.ended, 1);
}

TEST_F(NetworkGameTest, AMapLoadedFirstThingStartsItsMatchAtOnceToo) {
    // The way in from the command line loads the map before the clock has run a second.
    engine::Clock::Reset();
    Game::isUIReady() = true;
    NetworkGame& g = Match(GameMode::Training, 5);
    h.Frame();
    // Only a few frames have passed since the reset, which shows that the start does not wait for
    // the clock to reach a full second.
    EXPECT_LT(engine::Clock::time(), 0.1f);
    EXPECT_TRUE(g.isGameStarting);
    EXPECT_EQ(g.remainingGameTime, 5);
}

// Online only the master decides, announcing each step to every client.
TEST_F(NetworkGameTest, OnlineTheMasterClosesTheRoomThenStartsFiveTicksLater) {
    test::LogCapture log;
    // The room puts the world online for this test. It is a local, so it goes away before the
    // fixture's harness does.
    testing::RoomNetwork room{h.world};
    Game::isUIReady() = true;
    // This partner records only the names of the commands and delivers none of them, so an
    // announced start never comes back to the controller.
    struct Announcer : MatchPartners {
        std::vector<std::string> sent;
        void SendToAll(std::string_view name, NetValues) override { sent.emplace_back(name); }
    } partners;
    h.world.Set<MatchPartners>(&partners);
    std::vector<std::string>& sent = partners.sent;
    SceneObject& o = Deref(h.world.CreateObject("NetworkGame"));
    o.SetActive(false);
    auto* g = o.AddComponent<NetworkGame>();
    // The controller is set up by hand because Match does not set the lobby fields: a countdown of
    // 10, the room closing at 5 and at least two players.
    g->playerTypes = {ObjectType::Heli};
    g->remainingTime = 10;
    g->roomCloseTime = 5;
    g->minPlayerCount = 2;
    Game::gameMode() = GameMode::Solo;
    o.SetActive(true);
    h.Frame();
    EXPECT_EQ(room.roomObjects.size(), 0u);
    SpawnPilot("u-1");
    Seconds(3.0f);
    EXPECT_FALSE(g->isCountdown) << "waiting for a second player";
    EXPECT_TRUE(sent.empty());
    SpawnPilot("p2");
    Seconds(1.0f);
    ASSERT_TRUE(g->isCountdown);
    int closedAt = -1;
    int startedAt = -1;
    // Each pass is one second of match time, and the limit of 15 ends the loop even if no start is
    // announced. Only the distance between the two ticks is compared, so it does not matter how
    // much of the countdown the second before the loop used up.
    for (int tick = 0; tick < 15 && startedAt < 0; ++tick) {
        Seconds(1.0f);
        if (closedAt < 0 && log.Has("info CloseRoom()")) {
            closedAt = tick;
            EXPECT_EQ(g->remainingTime, 5);
        }
        if (std::find(sent.begin(), sent.end(), "CmdStartGame") != sent.end()) {
            startedAt = tick;
        }
    }
    ASSERT_GE(closedAt, 0);
    // The room closes with 5 left on the countdown, so the start is due exactly five ticks later.
    EXPECT_EQ(startedAt - closedAt, 5) << "the closing tick does not also start the match";
    EXPECT_FALSE(g->isGameStarting) << "the start arrives as a command";
    // A client that is not the master leaves the decisions alone.
    room.master = 2;
    const std::size_t before = sent.size();
    Seconds(3.0f);
    EXPECT_EQ(sent.size(), before);
    // The world holds a plain pointer to the local `partners`, so it is cleared before that object
    // goes out of scope.
    h.world.Set<MatchPartners>(nullptr);
}

TEST_F(NetworkGameTest, OfTwoRequestsForOneFreeItemTheFirstWins) {
    test::LogCapture log;
    testing::RoomNetwork room{h.world};
    NetworkGame& g = Match(GameMode::Solo);
    // "p2" is the player at index 1 of the room list and has actor number 2; "p3" is at index 2
    // with number 3.
    Character& two = SpawnPilot("p2");
    SpawnPilot("p3");
    SceneObject& box = Deref(h.world.Instantiate(Deref(h.db.LoadTemplate("Items/ammo_m260")),
                                                 Vector3{0, 5, 0}, engine::Quaternion::identity()));
    h.Frame();
    Item& item = Deref(box.GetComponent<Item>());
    NetworkView& view = Deref(item.networkView());
    // Both requests arrive with no frame between them, so the first has to take effect at once for
    // the second to be refused.
    g.OnOwnershipRequest(view, room.room[1]);
    g.OnOwnershipRequest(view, room.room[2]);
    // A granted request changes two things that must agree: the character holding the item and the
    // actor owning its network view.
    EXPECT_EQ(item.owner(), &two);
    EXPECT_EQ(view.ownerActor(), 2);
    EXPECT_TRUE(log.Has("info ownership request for view " + std::to_string(view.viewId()) +
                        " from player 3 refused: the item is held"));
    // Anything else (a bot, a ground unit, a building, the zone) stays the room's.
    auto tpl = h.db.ParseTemplate(
        R"({"name": "Other", "components": [{"type": "NetworkView", "fields": {"viewId": 7}}]})",
        "tests/Other.json");
    // The object has a network view but no Item component, which is what gets the request refused.
    // Its template is freed right after the copy is made.
    SceneObject& other = Deref(h.world.Instantiate(*tpl));
    SceneObject::DeleteDetached(tpl.release());
    NetworkView& free = Deref(other.GetComponent<NetworkView>());
    h.Frame();
    ASSERT_TRUE(free.isRoomObject());
    g.OnOwnershipRequest(free, room.room[2]);
    EXPECT_TRUE(free.isRoomObject());
    EXPECT_EQ(free.ownerActor(), 0);
    EXPECT_TRUE(log.Has("warning ownership request for view 7 from player 3 refused: not an item"));
}

// A room that records which objects were destroyed on every client.
class DestroyingRoom : public testing::RoomNetwork {
public:
    using RoomNetwork::RoomNetwork;
    std::vector<std::int32_t> destroyed;
    // The call is only recorded and not passed on to the base class, so the object itself stays in
    // the world.
    void Destroy(NetworkView& view) override { destroyed.push_back(view.viewId()); }
};

TEST_F(NetworkGameTest, ALeaverBeforeTheStartLosesItsHelicopterAndALostConnectionStopsTheLoop) {
    test::LogCapture log;
    DestroyingRoom room{h.world};
    NetworkGame& g = Match(GameMode::Solo);
    Character& two = SpawnPilot("p2");
    g.OnPlayerLeftRoom(room.room[1]);
    EXPECT_EQ(room.destroyed, std::vector<std::int32_t>{two.viewId()});
    EXPECT_TRUE(log.Has("info OnPlayerLeftRoom()->Two"));
    // After the start the leaver's helicopter stays.
    Character& three = SpawnPilot("p3");
    // The flag is set directly, which spares the test a whole countdown.
    g.isGameStarting = true;
    g.OnPlayerLeftRoom(room.room[2]);
    EXPECT_EQ(room.destroyed.size(), 1u);
    EXPECT_EQ(Character::FindByPlayerId("p3"), &three);

    SceneObject& ui = Deref(h.world.CreateObject("Dialog"));
    auto* dialog = ui.AddComponent<DialogBox>();
    h.Frame();
    g.OnDisconnected("Timeout");
    EXPECT_FALSE(g.isConnected);
    EXPECT_TRUE(log.Has("warning Connection error! Timeout"));
    // Its one button asks the HUD to leave the match for the lobby.
    ASSERT_EQ(DialogBox::active(), dialog);
    const MatchEvents& events = MatchEvents::In(h.world.context());
    // The cursor is taken at the end of the event list before the click, so only events raised by
    // the button are counted.
    std::uint64_t cursor = events.end();
    DialogBox::Button1_OnClick();
    int leaves = 0;
    events.Read(cursor, [&leaves](const MatchEvent& e) {
        leaves += e.kind == MatchEventKind::LeaveMatch ? 1 : 0;
    });
    EXPECT_EQ(leaves, 1);
}

TEST_F(NetworkGameTest, TheClockEndsEveryModeButARun) {
    Game::isUIReady() = true;
    struct Case {
        GameMode mode;
        bool ends;
    };
    const Case cases[] = {{GameMode::Training, true},
                          {GameMode::Solo, true},
                          {GameMode::Team, true},
                          {GameMode::HeliRun, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        NetworkGame& g = Match(c.mode, 3);
        // Six seconds are twice the match length, enough for the start and the full clock; the run
        // must still be open after that.
        Seconds(6.0f);
        EXPECT_TRUE(g.isGameStarting);
        EXPECT_EQ(g.isGameCompleted, c.ends);
        EXPECT_EQ(g.CheckGameCompleted(c.mode), c.ends);
        h.world.Destroy(&g.object());
        h.Frame();
    }
}

TEST_F(NetworkGameTest, TeamEndsAsSoonAsOneSideLosesItsLastObject) {
    // At 480 s the clock cannot run out here, so any end comes from the teams' objects.
    NetworkGame& g = Match(GameMode::Team, 480);
    auto red = h.AddTeam(1);
    auto blue = h.AddTeam(2);
    SceneObject& hq = Deref(h.world.CreateObject("HQ"));
    auto* building = hq.AddComponent<BaseObject>();
    building->type = ObjectType::Build;
    building->SetAlive(true);
    // One building stands in both teams' lists, so a single SetAlive(false) leaves both sides
    // without a living object. It stays listed, which shows that the check goes by the alive state
    // and not by the list's length.
    red->objects.emplace_back(building);
    blue->objects.emplace_back(building);
    EXPECT_FALSE(g.CheckGameCompleted(GameMode::Team));
    EXPECT_FALSE(g.CheckGameCompleted(GameMode::Solo)) << "Solo ends by the clock only";
    building->SetAlive(false);
    EXPECT_TRUE(g.CheckGameCompleted(GameMode::Team));
    EXPECT_FALSE(g.CheckGameCompleted(GameMode::Solo));
}

TEST_F(NetworkGameTest, ThePlayersCharacterAppearsAtTheFirstFreePadWithItsCreationData) {
    Game::heliName() = "test_heli";
    Game::heliSkinId() = 0;
    // Pad 2 is created before pad 1 and is the one expected, because pad 1 is taken by the other
    // character below. Its group is 2, the team id that the last check refers to.
    Pad(2, 2, {40, 3, 0});
    Pad(1, 1, {-40, 3, 0});
    // Someone already stands on pad 1.
    Character& other = Deref(h.Spawn(true, "p2", "Two", 0, {-40, 3, 0}));
    NetworkGame& g = Match(GameMode::Team);
    (void)g;
    h.Frame();
    Character* me = Character::active;
    ASSERT_NE(me, nullptr);
    EXPECT_NE(me, &other);
    EXPECT_EQ(me->playerId, "u-1");
    EXPECT_TRUE(me->isLocalPlayer);
    EXPECT_LT(Vector3::Distance(me->position(), {40, 3, 0}), 0.01f);
    EXPECT_EQ(me->team(), nullptr) << "no team of id 2 registered by this map";
}

TEST_F(NetworkGameTest, AMapWithoutAChosenAircraftMakesNoCharacter) {
    Game::heliName().clear();
    Pad(1, 0, {0, 3, 0});
    Match(GameMode::None);
    h.Frame();
    EXPECT_EQ(Character::active.get(), nullptr);
    EXPECT_TRUE(h.db.errors().empty());
}

TEST_F(NetworkGameTest, TheEndPaysRecordsAndDamagesOnlyInTheOnlineModes) {
    // This is the largest 32-bit coin count; one more coin would overflow it.
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        GameMode mode;
        int rankWanted;   // Solo: the local player's place among five
        int ownStanding;  // Team: buildings left on each side
        int rivalStanding;
        std::int32_t coins;
        bool win;
        bool paid;  // coins, level points and the statistics
        bool damaged;
    };
    // In Solo the first three places keep the aircraft whole and the fourth damages it, while only
    // the first counts as a win. A team tie is treated like a loss: paid as rank 2, no win,
    // aircraft damaged.
    const Case cases[] = {
        // Training ends with its own dialog and leaves the profile as it was.
        {"training", GameMode::Training, 1, 0, 0, 1000, false, false, false},
        {"solo first", GameMode::Solo, 1, 0, 0, 1000, true, true, false},
        {"solo third", GameMode::Solo, 3, 0, 0, 1000, false, true, false},
        {"solo fourth", GameMode::Solo, 4, 0, 0, 1000, false, true, true},
        {"team won", GameMode::Team, 0, 2, 1, 1000, true, true, false},
        {"team lost", GameMode::Team, 0, 1, 2, 1000, false, true, true},
        {"team tie", GameMode::Team, 0, 2, 2, 1000, false, true, true},
        // A profile at the top keeps its coins instead of wrapping to a negative count.
        {"coins at the top", GameMode::Solo, 1, 0, 0, kTop, true, true, false},
    };
    // The leaderboards get each credited score, once.
    struct Poster : BoardPoster {
        std::vector<std::pair<GameMode, std::int32_t>> posts;
        void PostScore(GameMode mode, std::int32_t score) override {
            posts.emplace_back(mode, score);
        }
    } poster;
    h.world.Set<BoardPoster>(&poster);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        poster.posts.clear();
        // Each case starts from a new user, empty statistics and an undamaged aircraft, so the
        // numbers below come from one match only.
        profile.user = User::Create("Me", "none", c.coins, 1);
        profile.stats = UserStats::Create();
        profile.inventory = UserInventory::Create({"heli_test"});
        Game::isUIReady() = true;
        // The teams are registered here, before the pilot joins team 1 and before Building looks
        // them up.
        NetworkGame& g = Match(c.mode, 2, {1, 2});
        Pilot& me = SpawnPilot("u-1", {}, c.mode == GameMode::Team ? 1 : 0);
        me.stats.hits = 20;
        me.stats.kills = 2;
        me.stats.crates = 1;
        // Players ahead of the local one by kills.
        std::vector<SceneObject*> others;
        // The local player has 2 kills, so rivals with 10 rank ahead and those with 0 behind. For
        // a wanted rank of 3, k = 0 and 1 get 10 kills, which puts the local player third of five.
        for (int k = 0; c.mode != GameMode::Team && k < 4; ++k) {
            Character& o = SpawnPilot("bot" + std::to_string(k));
            o.stats.kills = k < c.rankWanted - 1 ? 10 : 0;
            others.push_back(&o.object());
        }
        // The first ownStanding buildings go to team 1 and the rest to team 2: with 2 and 1, k = 0
        // and 1 are the pilot's side and k = 2 the rival's.
        for (int k = 0; k < c.ownStanding + c.rivalStanding; ++k) {
            others.push_back(&Building(k < c.ownStanding ? 1 : 2));
        }
        Seconds(4.0f);
        ASSERT_TRUE(g.isGameCompleted);
        const MatchResult* result = g.result();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->credited, c.paid);
        EXPECT_EQ(result->recorded, c.paid);
        if (c.paid) {
            const int rank = c.mode == GameMode::Team ? (c.win ? 1 : 2) : c.rankWanted;
            EXPECT_EQ(result->rank, rank);
            EXPECT_EQ(me.stats.rank, rank);
            EXPECT_EQ(me.stats.isWin, c.win);
            // The rates are unscaled because the fixture's difficulty is Easy. Rank 1 gives 1270,
            // rank 2 gives 770, rank 3 gives 603 (1000/3 cut to 333) and rank 4 gives 520.
            const int score = 20 + 200 + 50 + 1000 / rank;
            EXPECT_EQ(result->score, score);
            // The sum is made in 64 bits and then capped, since kTop + 1270 would overflow a
            // 32-bit addition.
            const std::int64_t coins = std::min<std::int64_t>(std::int64_t{c.coins} + score, kTop);
            EXPECT_EQ(profile.user->coin, coins);
            EXPECT_EQ(profile.user->levelPoints, score);
            EXPECT_EQ(poster.posts,
                      (std::vector<std::pair<GameMode, std::int32_t>>{{c.mode, score}}));
        } else {
            EXPECT_EQ(profile.user->coin, c.coins);
            EXPECT_EQ(profile.user->levelPoints, 0);
            EXPECT_TRUE(poster.posts.empty());
        }

        // What the files hold now.
        profile.stats = UserStats::Load();
        // The statistics were just reloaded from disk, so this checks what was written and not the
        // object in memory. An unpaid match may leave no file at all, hence the null check.
        const GameStatsData* played = profile.stats ? profile.stats->GetGame(c.mode) : nullptr;
        if (c.paid) {
            ASSERT_NE(played, nullptr);
            EXPECT_EQ(played->matchCount, 1);
            EXPECT_EQ(played->winCount, c.win ? 1 : 0);
            EXPECT_EQ(played->killCount, 2);
            EXPECT_EQ(played->points, result->score);
        } else {
            EXPECT_EQ(played, nullptr);
        }
        profile.inventory = UserInventory::Load();
        const AircraftData* heli =
            profile.inventory ? profile.inventory->GetData("heli_test") : nullptr;
        EXPECT_EQ(heli != nullptr && heli->damaged, c.damaged);
        // Once per match.
        g.SaveResults();
        profile.stats = UserStats::Load();
        if (c.paid) {
            EXPECT_EQ(Deref(profile.stats->GetGame(c.mode)).matchCount, 1);
        }
        EXPECT_LE(poster.posts.size(), 1u);

        h.world.Destroy(&g.object());
        h.world.Destroy(&me.object());
        for (SceneObject* o : others) {
            h.world.Destroy(o);
        }
        h.Frame();
        // These registries are static and outlive the destroyed objects, so they are emptied by
        // hand; otherwise the next case could count this one's characters, buildings or teams.
        Character::active.Reset();
        BaseObject::objects().clear();
        BaseObject::builds().clear();
        BaseObject::characters().clear();
        Team::teams().clear();
        // The save files go too and the empty directory is made again, so the next case cannot
        // load this one's results.
        std::filesystem::remove_all(_dir.engine());
        std::filesystem::create_directories(_dir.engine());
    }
    // The poster is a local of this test, so the world's pointer to it is cleared before it goes
    // out of scope.
    h.world.Set<BoardPoster>(nullptr);
}

}  // namespace
}  // namespace game
