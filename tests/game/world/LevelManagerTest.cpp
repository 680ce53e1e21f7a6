// The run's level manager: the level table's rows by level, the distance that raises the level
// (flat distance only, counted from the first tick, no jump counted after a respawn, the surplus
// of the last second dropped), the score and kills by what was destroyed, the hearts with their
// respawns and the death menu, the continue, the high score, and the forward flight's speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../data/DataTestSupport.h"
#include "../objects/ObjectsHarness.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/input/InputManager.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Targets.h"
#include "game/world/BoardPoster.h"
#include "game/world/LevelManager.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

LevelData Row(int maxLevel, float length, float speed = 30.0f) {
    LevelData r;
    r.maxLevel = maxLevel;
    r.length = length;
    r.botHealth = 100.0f + static_cast<float>(maxLevel);
    r.characterSpeed = speed;
    return r;
}

class LevelManagerTest : public ::testing::Test {
protected:
    LevelManagerTest() {
        Game::gameMode() = GameMode::HeliRun;
        Game::isUIReady() = true;
        profile.stats = UserStats::Create();
        InputManager::Initialize();
    }
    ~LevelManagerTest() override { Game::isUIReady() = false; }

    LevelManager& Run(std::vector<LevelData> levels, int hearts = 3) {
        SceneObject& o = Deref(h.world.CreateObject("LevelManager"));
        o.SetActive(false);
        auto* m = o.AddComponent<LevelManager>();
        m->maxLevel = 30;
        m->maxHearts = hearts;
        m->pointsBlock = 10;
        m->pointsAntiAircraft = 50;
        m->pointsAircraft = 100;
        m->levels = std::move(levels);
        o.SetActive(true);
        h.Frame();
        return *m;
    }
    Character& Me() { return Deref(h.Spawn(true, "u-1", "Me")); }

    test::ScratchDirectory _dir;
    testing::ObjectsHarness h;
    test::WorldProfile profile{h.world};
};

TEST_F(LevelManagerTest, EachLevelTakesTheFirstRowThatReachesItAndTheLastRowAboveThem) {
    LevelManager& run = Run({Row(2, 500), Row(5, 800), Row(9, 1200)});
    const struct {
        int level;
        float length;
    } cases[] = {{0, 500},  {2, 500},  {3, 800},   {5, 800},
                 {6, 1200}, {9, 1200}, {10, 1200}, {250, 1200}};
    for (const auto& c : cases) {
        EXPECT_EQ(run.GetLevelData(c.level).length, c.length) << "level " << c.level;
    }
    EXPECT_EQ(run.levelData.length, 500.0f) << "the run starts on level 0's row";
    EXPECT_EQ(run.hearts, 3);

    LevelManager& empty = Run({});
    EXPECT_EQ(empty.GetLevelData(4).length, 0.0f) << "an empty table gives a zero row";
    // With no length to finish, the run flies on at level 0 and keeps the helicopter's speed.
    Character& me = Me();
    me.sch.maxSpeed = 50.0f;
    empty.Tick({0, 20, 0}, true);
    empty.Tick({0, 20, 5000}, true);
    EXPECT_EQ(empty.level, 0);
    EXPECT_EQ(empty.runState().levelPercent, 0.0f);
    EXPECT_EQ(me.sch.maxSpeed, 50.0f);
}

TEST_F(LevelManagerTest, FlatDistanceRaisesTheLevelOnlyPastTheRowsLengthAndDropsTheSurplus) {
    LevelManager& run = Run({Row(2, 500, 30.0f), Row(5, 800, 33.0f)});
    Character& me = Me();
    // The first tick only notes where the flight begins, however far from the origin.
    run.Tick({0, 20, 1000}, true);
    EXPECT_EQ(run.traveledDistance, 0.0f);
    EXPECT_EQ(me.sch.maxSpeed, 30.0f) << "the row's speed";
    // Climbing and diving add nothing.
    run.Tick({0, 220, 1000}, true);
    EXPECT_EQ(run.traveledDistance, 0.0f);
    run.Tick({300, 50, 1400}, true);
    EXPECT_FLOAT_EQ(run.traveledDistance, 500.0f);
    EXPECT_EQ(run.level, 0) << "exactly the length does not finish the level";
    EXPECT_FLOAT_EQ(run.runState().levelPercent, 100.0f);
    run.Tick({300, 50, 1401}, true);
    EXPECT_EQ(run.level, 1);
    EXPECT_EQ(run.traveledDistance, 0.0f) << "the surplus is dropped";
    for (int i = 0; i < 2; ++i) {
        run.Tick({300, 50, 1402.0f + 501.0f * static_cast<float>(i + 1)}, true);
    }
    EXPECT_EQ(run.level, 3);
    EXPECT_EQ(run.levelData.length, 800.0f);
    run.Tick({300, 50, 3000}, true);
    EXPECT_EQ(me.sch.maxSpeed, 33.0f) << "level 3's row";
}

TEST_F(LevelManagerTest, ARespawnIsNoFlightAndTheUpdateTicksOncePerSecond) {
    LevelManager& run = Run({Row(2, 500)});
    Character& me = Me();
    run.Tick({0, 20, 0}, true);
    run.Tick({0, 20, 100}, true);
    ASSERT_FLOAT_EQ(run.traveledDistance, 100.0f);
    // Dead, the wreck may fall and drift; back at a respawn point far away, nothing counts.
    run.Tick({50, 0, 150}, false);
    run.Tick({-900, 20, -900}, true);
    EXPECT_FLOAT_EQ(run.traveledDistance, 100.0f);
    run.Tick({-900, 20, -850}, true);
    EXPECT_FLOAT_EQ(run.traveledDistance, 150.0f);

    // In the frame loop the tick comes once a second with the player's position.
    LevelManager& fresh = Run({Row(2, 500)});
    me.transform().SetPosition({0, 20, 0});
    h.Run(1.5f);
    me.transform().SetPosition({0, 20, 40});
    h.Run(1.0f);
    EXPECT_FLOAT_EQ(fresh.traveledDistance, 40.0f);
}

TEST_F(LevelManagerTest, KillsAndScoreFollowWhatWasDestroyed) {
    LevelManager& run = Run({Row(2, 500)});
    SceneObject& heli = Deref(h.world.CreateObject("bot"));
    heli.SetActive(false);
    SceneObject& aa = Deref(h.world.CreateObject("aa"));
    aa.SetActive(false);
    SceneObject& block = Deref(h.world.CreateObject("block"));
    block.SetActive(false);
    SceneObject& other = Deref(h.world.CreateObject("build"));
    other.SetActive(false);
    const struct {
        const BaseObject* victim;
        int kills;
        int score;
    } cases[] = {
        {heli.AddComponent<BaseAircraft>(), 1, 100},
        {aa.AddComponent<AntiAircraft>(), 2, 150},
        {block.AddComponent<Block>(), 2, 160},
        {other.AddComponent<Build>(), 2, 160},
    };
    for (const auto& c : cases) {
        run.OnEnemyDestroyed(*c.victim);
        EXPECT_EQ(run.kills, c.kills);
        EXPECT_EQ(run.score, c.score);
    }
}

// The run reads what the local player destroyed from the match's events; a victim already gone
// (destroyed at the end of the frame it died in) is scored by the type the event carries.
TEST_F(LevelManagerTest, TheRunScoresTheMatchsDestroyedEventsEvenOfVictimsGone) {
    LevelManager& run = Run({Row(2, 500)});
    const struct {
        bool character;
        ObjectType type;
        int kills;
        int score;
    } cases[] = {
        {true, ObjectType::Heli, 1, 100},
        {true, ObjectType::AntiAircraft, 2, 150},
        {false, ObjectType::Block, 2, 160},
        {false, ObjectType::Build, 2, 160},
    };
    MatchEvents& events = MatchEvents::In(h.world.context());
    for (const auto& c : cases) {
        const int before = run.score;
        events.Add({.kind = MatchEventKind::EnemyDestroyed,
                    .flag = c.character,
                    .number = static_cast<std::int32_t>(c.type)});
        EXPECT_EQ(run.score, before) << "nothing is scored before the run looks";
        h.Frame();
        EXPECT_EQ(run.kills, c.kills);
        EXPECT_EQ(run.score, c.score);
    }
    // A live victim is scored by what it is.
    SceneObject& heli = Deref(h.world.CreateObject("bot"));
    heli.SetActive(false);
    events.Add({.kind = MatchEventKind::EnemyDestroyed,
                .subject = engine::Ref<engine::Component>(heli.AddComponent<BaseAircraft>())});
    h.Frame();
    EXPECT_EQ(run.kills, 3);
    EXPECT_EQ(run.score, 260);
}

TEST_F(LevelManagerTest, TwoDeathsRespawnAfterFourSecondsAndTheThirdBringsTheMenuOnce) {
    LevelManager& run = Run({Row(2, 500)});
    Character& me = Me();
    for (int death = 1; death <= 2; ++death) {
        me.Dead();
        run.OnPlayerDead();
        EXPECT_EQ(run.hearts, 3 - death);
        h.Run(3.8f);
        EXPECT_FALSE(me.isAlive()) << "death " << death << ": not before 4 s";
        h.Run(0.4f);
        EXPECT_TRUE(me.isAlive()) << "death " << death;
    }
    me.Dead();
    run.OnPlayerDead();
    EXPECT_EQ(run.hearts, 0);
    EXPECT_TRUE(run.isOver());
    EXPECT_TRUE(run.IsInvoking("ShowDeadMenu"));
    EXPECT_FALSE(run.IsInvoking("Respawn"));
    h.Run(6.0f);
    EXPECT_FALSE(me.isAlive()) << "no heart, no respawn";

    // A continue gives every heart back, not one, and the helicopter at once.
    run.OnGameContinue();
    EXPECT_EQ(run.hearts, 3);
    EXPECT_TRUE(me.isAlive());
}

TEST_F(LevelManagerTest, TheHighScoreIsWrittenAndPostedWhenTheRunReachesTheOldOne) {
    profile.stats->highScore = HighScoreData{4, 9, 300};
    struct Poster : BoardPoster {
        std::vector<std::int32_t> scores;
        void PostScore(GameMode mode, std::int32_t score) override {
            EXPECT_EQ(mode, GameMode::HeliRun);
            scores.push_back(score);
        }
    } poster;
    LevelManager& run = Run({Row(2, 500)});
    h.world.Set<BoardPoster>(&poster);
    EXPECT_EQ(run.oldScore, 300);
    const struct {
        int score;
        int stored;
    } cases[] = {{290, 300}, {300, 300}, {450, 450}};
    for (const auto& c : cases) {
        run.score = c.score;
        run.level = 7;
        run.SaveStats();
        EXPECT_EQ(profile.stats->highScore->score, c.stored) << c.score;
    }
    EXPECT_EQ(profile.stats->highScore->level, 7);
    EXPECT_EQ(poster.scores, (std::vector<std::int32_t>{300, 450})) << "not the one below";
    h.world.Set<BoardPoster>(nullptr);
    const std::unique_ptr<UserStats> saved = UserStats::Load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->highScore->score, 450) << "saved";
}

TEST_F(LevelManagerTest, TheForwardFlightGoesSlowWhileTheRouteAheadIsOutOfView) {
    Run({Row(2, 500)});
    Me();
    h.Frame();
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Speed), LevelManager::kSlowSpeed)
        << "no route and no camera: a quarter";
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Vertical), 1.0f);
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Horizontal), 0.0f);
}

}  // namespace
}  // namespace game
