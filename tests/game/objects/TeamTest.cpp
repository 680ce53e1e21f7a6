// Teams, their members and the ranking of player statistics.
#include <gtest/gtest.h>

#include <algorithm>

#include "ObjectsHarness.h"

namespace game {
namespace {

using testing::ObjectsHarness;

// Checks how player statistics are ordered, how the local player's team and its rival are found,
// and how a team counts its players apart from its other objects. The ordering checks build plain
// values through a small helper whose crates default to zero. The team checks each start from a
// fresh harness world, add teams and spawn characters into them by team number. The rival depends
// on the character held in Character::active, so the order of adding teams, spawning and changing
// team matters.
PlayerStats Stats(int kills, int hits, int deaths, int crates = 0) {
    PlayerStats s;
    s.kills = kills;
    s.hits = hits;
    s.deaths = deaths;
    s.crates = crates;
    return s;
}

TEST(PlayerStatsTest, MoreKillsThenMoreHitsThenFewerDeathsRankFirst) {
    struct Case {
        const char* what;
        PlayerStats a;
        PlayerStats b;
        int expected;
    };
    // An expected value of -1 means that a ranks ahead of b, and 0 that they tie.
    const Case cases[] = {
        {"more kills", Stats(5, 0, 9), Stats(3, 12, 5), -1},
        {"fewer kills", Stats(3, 12, 5), Stats(5, 0, 9), 1},
        {"equal kills, more hits", Stats(3, 12, 5), Stats(3, 10, 2), -1},
        {"equal kills and hits, fewer deaths", Stats(2, 7, 1), Stats(2, 7, 4), -1},
        {"equal kills and hits, more deaths", Stats(2, 7, 4), Stats(2, 7, 1), 1},
        {"crates play no part", Stats(2, 7, 1, 9), Stats(2, 7, 1, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.CompareTo(c.b), c.expected);
    }

    // The three kills tie between the first two entries is broken by 12 hits over 10, although the
    // entry with 12 hits has more deaths.
    std::vector<PlayerStats> list = {Stats(3, 10, 2), Stats(3, 12, 5), Stats(5, 0, 9)};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].kills, 5);
    EXPECT_EQ(list[1].hits, 12);
    EXPECT_EQ(list[2].hits, 10);
}

class TeamTest : public ::testing::Test {
protected:
    ObjectsHarness h;
};

TEST_F(TeamTest, FindByIdAndTheRivalOfTheLocalPlayer) {
    auto a = h.AddTeam(1);
    auto b = h.AddTeam(2);
    EXPECT_EQ(Team::Find(2), b);
    EXPECT_EQ(Team::Find(0), nullptr);

    // With no local player the rival is the first team.
    EXPECT_EQ(Team::rivalTeam(), a.get());
    Character* me = h.Spawn(true, "u-1", "Me", 1);
    ASSERT_EQ(Character::active.get(), me);
    EXPECT_EQ(Team::myTeam(), a.get());
    EXPECT_EQ(Team::rivalTeam(), b.get());
    me->SetTeam(b);
    EXPECT_EQ(Team::rivalTeam(), a.get());
    // The local player still exists here but has no team, and the rival falls back to the first
    // team just as with no local player.
    me->SetTeam(nullptr);
    EXPECT_EQ(Team::myTeam(), nullptr);
    EXPECT_EQ(Team::rivalTeam(), a.get());
}

TEST_F(TeamTest, PlayersAndOtherObjectsAreCountedApart) {
    auto red = h.AddTeam(1);
    Character* pilot = h.Spawn(true, "p1", "Pilot", 1);
    Character* bot = h.Spawn(false, "bot1", "Bot", 1);
    ASSERT_NE(pilot, nullptr);
    ASSERT_NE(bot, nullptr);
    // A ground unit is not of a player type: it counts with the buildings.
    h.rules.playerTypes = {ObjectType::Heli};
    // This object does not come from Spawn, so its type, alive state and team membership are set
    // by hand.
    auto* gun = h.world.CreateObject("AA")->AddComponent<BaseObject>();
    gun->type = ObjectType::AntiAircraft;
    gun->SetAlive(true);
    gun->SetTeam(red);
    red->AddObject(*gun);

    EXPECT_EQ(red->players.size(), 2u);
    EXPECT_EQ(red->objects.size(), 1u);
    EXPECT_EQ(red->GetAlivePlayerCount(), 2);
    EXPECT_EQ(red->GetAliveObjectCount(), 1);
    bot->Dead();
    gun->SetAlive(false);
    EXPECT_EQ(red->GetAlivePlayerCount(), 1);
    EXPECT_EQ(red->GetAliveObjectCount(), 0);

    // The member left afterwards is the dead bot: death lowers the alive count but keeps the
    // entry, while a destroyed character leaves the list.
    h.world.Destroy(&pilot->object());
    h.Frame();
    EXPECT_EQ(red->players.size(), 1u);
}

TEST_F(TeamTest, PlayersStatsComeBestFirst) {
    h.AddTeam(1);
    Character* a = h.Spawn(true, "a", "A", 1);
    Character* b = h.Spawn(true, "b", "B", 1);
    Character* c = h.Spawn(true, "c", "C", 1);
    ASSERT_TRUE(a && b && c);
    a->stats.kills = 1;
    b->stats.kills = 4;
    c->stats.kills = 1;
    c->stats.hits = 3;
    // With 4 kills b leads; a and c tie on 1 kill, and c's 3 hits put it ahead of a.
    const auto ranked = Team::Find(1)->GetPlayersStats();
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0]->player.get(), b);
    EXPECT_EQ(ranked[1]->player.get(), c);
    EXPECT_EQ(ranked[2]->player.get(), a);
}

}  // namespace
}  // namespace game
