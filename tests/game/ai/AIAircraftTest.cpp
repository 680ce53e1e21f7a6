// Bot helicopters on a small map: a 1000 m area over flat ground with a flight band of 60-160 m.
// A bot finds, chases and destroys a hovering helicopter (Hard clearly sooner than Easy), never
// sees through terrain, patrols, breaks away, keeps its firing cone, and survives the faults a
// match can hand it (an enemy destroyed under it, no weapon, a still projectile, no map area,
// no roster).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../objects/WeaponsHarness.h"
#include "engine/time/Time.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/BotManager.h"
#include "game/aircraft/Aircraft.h"
#include "game/aircraft/Rotor.h"
#include "game/core/GameMode.h"
#include "game/core/VectorXZ.h"
#include "game/world/BotSpawner.h"
#include "game/world/MapArea.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// The flight band is half open in the tests: a patrol height may be 60 but must stay below 160.
constexpr float kMinHeight = 60.0f;
constexpr float kMaxHeight = 160.0f;
constexpr float kAreaSize = 1000.0f;

// Builds a map area, a bot roster and two teams, and offers helpers to place bots, targets and
// hills. The world owns the objects behind area and manager, so a test that destroys one of them
// must not use that pointer afterwards.
class AIAircraftTest : public ::testing::Test {
protected:
    AIAircraftTest() {
        SceneObject& a = Deref(h.world.CreateObject("MapArea"));
        // Kept inactive while its fields are filled in, so that the area goes live with its size
        // and heights already set. The roster and the spawners are built the same way.
        a.SetActive(false);
        area = a.AddComponent<MapArea>();
        area->size = kAreaSize;
        area->minHeigth = kMinHeight;
        area->maxHeigth = kMaxHeight;
        a.SetActive(true);

        SceneObject& m = Deref(h.world.CreateObject("BotManager"));
        m.SetActive(false);
        manager = m.AddComponent<BotManager>();
        // The data sheet's Easy roster.
        manager->hitRate = 9.0f;
        manager->minFireCount = 3;
        manager->maxFireCount = 6;
        manager->damagePlayer = 14.0f;
        manager->damageAircraft = 16.0f;
        manager->damageAntiAircraft = 12.0f;
        manager->damageRobot = 12.0f;
        manager->damageShip = 12.0f;
        manager->damageBuild = 5.0f;
        // A reference into the roster, so the lines below change the manager's own entry and not a
        // copy.
        BotData& heli = manager->aircraft;
        heli.health = 240;
        heli.armor = 40;
        heli.weapon = h.db.LoadTemplate("Weapons/wpn_bot_m30");
        heli.characters = {h.db.LoadTemplate("Characters/heli_falcon")};
        heli.viewDistance = 550;
        heli.fireDistance = 350;
        heli.searchTime = 6;
        m.SetActive(true);
        h.AddTeam(1);
        h.AddTeam(2);
        EXPECT_TRUE(h.db.errors().empty());
    }
    // The active area is static and outlives the fixture. This body runs before the members are
    // destroyed, so the reference is dropped while the world still exists.
    ~AIAircraftTest() override { MapArea::active.Reset(); }

    // Registers the spawner under its id, so ids must be unique within a test: a second one with
    // the same id would replace the first in the table. SpawnBot counts up from 1, and the one
    // test that picks its own id uses 90.
    BotSpawner& Spawner(int id, Vector3 at, Vector3 forward = {0, 0, 1}, int team = 1) {
        SceneObject& o = Deref(h.world.CreateObject("Spawner " + std::to_string(id)));
        o.SetActive(false);
        o.transform().SetPosition(at);
        o.transform().SetForward(forward);
        auto& s = Deref(o.AddComponent<BotSpawner>());
        s.id = id;
        s.type = BotType::Aircraft;
        s.soloTeamId = team;
        s.grounded = false;
        s.destroying = false;
        o.SetActive(true);
        h.spawners.bots[id] = &o;
        return s;
    }
    // The spawner's position and heading become the bot's. The behaviour is looked up after one
    // frame, since the bot needs its start first.
    AIAircraft& SpawnBot(Vector3 at, Vector3 forward = {0, 0, 1}) {
        SceneObject& o = Deref(BotManager::Spawn(Spawner(++_spawnerId, at, forward)));
        h.Frame();  // its start: it loads as a bot
        return Deref(o.GetComponent<AIAircraft>());
    }
    // The local player's Wasp hovering at `at`: full health, no armour, as players spawn.
    Aircraft& Target(Vector3 at) {
        // The id is always "u-1", so tests with several cases destroy the old target and reset the
        // active character before they make another.
        SceneObject& o = Deref(h.world.Instantiate(
            Deref(h.db.LoadTemplate("Characters/heli_wasp")), at, engine::Quaternion::identity(),
            nullptr, Character::CreateData(true, "u-1", "Me", 0, 0, 0)));
        // This frame also moves any bot that is already flying. Tests that measure from the bot
        // remember its position and put it back after this call.
        h.Frame();
        return Deref(o.GetComponent<Aircraft>());
    }
    // A ground object (not a helicopter) of `team` at `at`.
    Character& Ground(Vector3 at, int team) {
        return Deref(h.Spawn(false, "ground" + std::to_string(++_groundId), "Ground", team, at));
    }
    // An eye-blocking hill (the terrain's layer) of `size` at `at`.
    void Hill(Vector3 at, Vector3 size) {
        SceneObject& o = Deref(h.world.CreateObject("Hill"));
        o.SetActive(false);
        o.SetLayer(CollisionLayer::ObjCamBullet);
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>()->size = size;
        o.SetActive(true);
    }
    // The bot attacks `enemy` seen at `seenAt` (its chase and fire ticks due).
    static void Engage(AIAircraft& ai, BaseObject& enemy, const Vector3& seenAt) {
        // Writes the state a search would have left and calls the attack step directly. The caller
        // has to let about half a second pass after the spawn, or the chase and fire ticks are not
        // yet due and nothing happens.
        ai.enemy = &enemy;
        ai.action = AIAction::Attack;
        ai.isEnemySeen = true;
        ai.enemySeenPosition = seenAt;
        ai.OnAttackAction();
    }
    // Seconds of play until `target` is destroyed, at most `limit`.
    float TimeToKill(Aircraft& target, float limit) {
        // Returns about `limit` when the target survives, so the result alone does not prove a
        // kill; the caller checks isDead as well. Time is read once per frame, so the figure can
        // be up to a frame too long.
        const float start = engine::Clock::time();
        while (target.isAlive() && engine::Clock::time() - start < limit) {
            h.Frame();
        }
        return engine::Clock::time() - start;
    }

    WeaponsHarness h;
    MapArea* area = nullptr;
    BotManager* manager = nullptr;

private:
    int _spawnerId = 0;
    int _groundId = 0;
};

// The data sheet's threat table: one bot helicopter kills a fresh Wasp in about 38 s on Hard and
// about 54 s on Easy. Over a few seeds, Hard's mean stays within a quarter of its figure and
// Easy takes markedly longer.
TEST_F(AIAircraftTest, AHardBotDestroysAHoveringHelicopterWellBeforeAnEasyOne) {
    constexpr int kSeeds = 5;
    struct Case {
        Difficulty difficulty;
        float meanSeconds = 0.0f;
    };
    Case cases[] = {{Difficulty::Hard}, {Difficulty::Easy}};
    // The roster's own figures are put back before each difficulty is applied, so that whatever
    // was set for Hard does not carry over into Easy.
    const float hitRate = manager->hitRate;
    const float damagePlayer = manager->damagePlayer;
    for (Case& c : cases) {
        manager->hitRate = hitRate;
        manager->damagePlayer = damagePlayer;
        manager->ApplyDifficulty(c.difficulty);
        for (int seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.difficulty)) + " seed " +
                         std::to_string(seed));
            // Seeded before anything is spawned, so each run draws the same random numbers every
            // time.
            engine::Random::Seed(static_cast<std::uint64_t>(seed));
            // The two start 500 m apart: inside the view distance of 550 but beyond the fire
            // distance of 350, so the bot has to find the target and then close in before it can
            // shoot.
            Aircraft& target = Target({0, 100, 250});
            AIAircraft& ai = SpawnBot({0, 100, -250});
            h.Run(1.5f);
            EXPECT_EQ(ai.enemy.get(), &target) << "found in view at 500 m";
            EXPECT_EQ(ai.action, AIAction::Attack);
            const float before = Vector3::Distance(ai.transform().position(), target.position());
            h.Run(3.0f);
            EXPECT_LT(Vector3::Distance(ai.transform().position(), target.position()),
                      before - 100.0f)
                << "chasing";
            // The 1.5 s and 3 s already flown are added to the time measured from here on.
            // Dividing each run by the number of seeds builds the mean as the loop goes.
            c.meanSeconds += (4.5f + TimeToKill(target, 150.0f)) / kSeeds;
            EXPECT_TRUE(target.isDead()) << "destroyed";
            EXPECT_EQ(Deref(ai.owner()).stats.kills, 1);
            EXPECT_GT(ai.shots, 0);
            // Both helicopters go and a frame passes before the next seed, so the next bot cannot
            // find the old target.
            h.world.Destroy(&ai.object());
            h.world.Destroy(&target.object());
            Character::active.Reset();
            h.Frame();
        }
    }
    // 1.25 times 38 s allows a Hard mean of up to 47.5 s. Easy is held against the measured Hard
    // mean: if that were 40 s, Easy would have to take more than 50 s.
    EXPECT_LT(cases[0].meanSeconds, 1.25f * 38.0f) << "Hard about the data sheet's time";
    EXPECT_GT(cases[1].meanSeconds, 1.25f * cases[0].meanSeconds) << "Easy markedly longer";
}

TEST_F(AIAircraftTest, ABotNeverSeesThroughTerrainAndPatrolsTheFlightBandInstead) {
    // The hill stands midway on the straight line between the two. They are 400 m apart, within
    // the view distance of 550, so the hill is what hides the target.
    Hill({0, 100, 0}, {400, 200, 20});
    Aircraft& target = Target({0, 100, 200});
    AIAircraft& ai = SpawnBot({0, 100, -200});
    for (int i = 0; i < 3; ++i) {
        h.Run(1.0f);
        EXPECT_EQ(ai.enemy.get(), nullptr) << "behind the hill";
        EXPECT_EQ(ai.action, AIAction::Idle);
        const AircraftMotor& motor = Deref(ai.motor);
        EXPECT_GE(motor.destination().y, kMinHeight);
        EXPECT_LT(motor.destination().y, kMaxHeight);
        EXPECT_FLOAT_EQ(motor.moveSpeed(), AIAircraft::kPatrolSpeed);
    }
    EXPECT_EQ(ai.shots, 0);
    EXPECT_FLOAT_EQ(target.healthValue(), target.maxHealth);
}

TEST_F(AIAircraftTest, PatrolPointsAreGroundTargetsOfOtherSidesElseTheMapArea) {
    struct Case {
        const char* what;
        int groundTeam;  // 0: no ground object
        bool onTarget;
    };
    // The ground object stands in the same place in both team cases, so its side is the only thing
    // that decides whether it is chosen.
    const Case cases[] = {
        {"no ground target", 0, false},
        {"a ground target of another side", 2, true},
        {"a ground target of its own side", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It stands at height 0 while the patrol height must be at least 60, so the point takes x
        // and z from the target and its height from the flight band.
        Character* ground = c.groundTeam != 0 ? &Ground({300, 0, -120}, c.groundTeam) : nullptr;
        Target({-300, 100, 300});  // a helicopter is never a patrol point
        AIAircraft& ai = SpawnBot({0, 100, -300});
        // Patrol points are drawn at random, so one pick would prove little.
        for (int i = 0; i < 20; ++i) {
            ai.SelectPatrolPoint();
            const Vector3 p = Deref(ai.motor).destination();
            EXPECT_GE(p.y, kMinHeight);
            EXPECT_LT(p.y, kMaxHeight);
            EXPECT_EQ(p.y, std::floor(p.y)) << "whole metres";
            if (c.onTarget) {
                EXPECT_FLOAT_EQ(p.x, 300.0f);
                EXPECT_FLOAT_EQ(p.z, -120.0f);
            } else {
                // The area is centred on the origin. Points must keep a tenth of the radius away
                // from the centre, with 1 cm of slack for rounding, and stay inside the radius.
                const float d = VectorXZ::Distance(p, Vector3());
                EXPECT_GE(d, 0.1f * area->radius() - 0.01f);
                EXPECT_LT(d, area->radius());
            }
        }
        h.world.Destroy(&ai.object());
        if (ground != nullptr) {
            h.world.Destroy(&ground->object());
        }
        if (Character* me = Character::active) {
            h.world.Destroy(&me->object());
            Character::active.Reset();
        }
        h.Frame();
    }
}

TEST_F(AIAircraftTest, AnIdleBotPicksItsNextPatrolPointWithin25Metres) {
    AIAircraft& ai = SpawnBot({0, 100, -300});
    AircraftMotor& motor = Deref(ai.motor);
    // Either side of the limit: at 24 m the point counts as reached and is replaced, at exactly 25
    // m it is kept.
    for (const float away : {24.0f, 25.0f}) {
        SCOPED_TRACE(away);
        const Vector3 old = ai.transform().position() + Vector3(away, 0, 0);
        motor.SetDestination(old);
        ai.OnIdleAction();
        EXPECT_EQ(motor.destination() == old, away >= 25.0f);
    }
}

TEST_F(AIAircraftTest, ABotBreaksAwayWhenTooCloseAndComesBackOnlyAfterFiveSeconds) {
    struct Case {
        const char* what;
        bool air;
        float distance;
        bool escapes;
    };
    // The limit depends on the kind of enemy. At 90 m a helicopter is too close while a ground
    // target is not, which a single shared distance could not give.
    const Case cases[] = {
        {"a helicopter at 90 m", true, 90.0f, true},
        {"a helicopter at 110 m", true, 110.0f, false},
        {"a ground target at 90 m", false, 90.0f, false},
        {"a ground target at 40 m", false, 40.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIAircraft& ai = SpawnBot({0, 100, -300});
        h.Run(0.6f);  // the half-second chase tick falls due
        const Vector3 me = ai.transform().position();
        const Vector3 at = me + Vector3(0, 0, c.distance);
        // Both branches are cast to the common base because the conditional operator needs one
        // type for its two results.
        BaseObject& enemy =
            c.air ? static_cast<BaseObject&>(Target(at)) : static_cast<BaseObject&>(Ground(at, 2));
        // Creating the enemy may have taken a frame in which the bot flew on; back at `me` the
        // distance is exactly that of the case.
        ai.transform().SetPosition(me);
        Engage(ai, enemy, at);
        EXPECT_EQ(ai.isEscaping, c.escapes);
        const AircraftMotor& motor = Deref(ai.motor);
        if (c.escapes) {
            // The way out leads to a point 1000 m off, measured flat. That is far enough for the
            // bot not to arrive during the five seconds.
            EXPECT_NEAR(VectorXZ::Distance(motor.destination(), me), 1000.0f, 0.5f);
            const Vector3 away = motor.destination();
            // The two runs straddle the limit: at 4.8 s the escape must still hold with its
            // destination unchanged, at 5.2 s it must be over.
            h.Run(4.8f);
            EXPECT_TRUE(ai.isEscaping) << "still flying away";
            EXPECT_EQ(motor.destination(), away);
            h.Run(0.4f);
            EXPECT_FALSE(ai.isEscaping);
            EXPECT_TRUE(ai.escapeCompleted);
        } else {
            EXPECT_EQ(motor.destination(), at);
            EXPECT_FLOAT_EQ(motor.moveSpeed(), AIAircraft::kAttackSpeed);
            EXPECT_FLOAT_EQ(motor.turnSpeed(), AIAircraft::kAttackTurn);
        }
        h.world.Destroy(&ai.object());
        h.world.Destroy(&enemy.object());
        Character::active.Reset();
        h.Frame();
    }
}

TEST_F(AIAircraftTest, AnEnemySeenBelowTheFlightFloorIsChasedAtTheFloor) {
    AIAircraft& ai = SpawnBot({0, 100, -300});
    h.Run(0.6f);
    // The enemy was seen at height 10. The chase keeps its x and z and raises y to the floor of
    // 60.
    Engage(ai, Ground({0, 0, 100}, 2), {0, 10, 100});
    EXPECT_EQ(Deref(ai.motor).destination(), Vector3(0, kMinHeight, 100));
}

TEST_F(AIAircraftTest, TheFiringConeIsNarrowerForHelicoptersThanForGroundTargets) {
    struct Case {
        const char* what;
        bool air;
        float angle;  // degrees off the nose
        bool fires;
    };
    // The 50 degree case appears twice with opposite results, which shows that the two cones
    // differ. The limit lies between 40 and 50 degrees for helicopters and between 50 and 70 for
    // ground targets.
    const Case cases[] = {
        {"a helicopter 40 degrees off", true, 40.0f, true},
        {"a helicopter 50 degrees off", true, 50.0f, false},
        {"a ground target 50 degrees off", false, 50.0f, true},
        {"a ground target 70 degrees off", false, 70.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIAircraft& ai = SpawnBot({0, 100, -300});
        h.Run(0.6f);
        const Vector3 me = ai.transform().position();
        const Vector3 nose = ai.transform().forward();
        // The nose is levelled first, so the turn about the vertical axis gives exactly the angle
        // of the case even if the bot is pitched.
        Vector3 flat = nose;
        flat.y = 0.0f;
        // 200 m is within the fire distance of 350 and too far to set off the break-away, so the
        // angle alone decides whether the bot fires.
        const Vector3 dir = engine::Quaternion::Euler(0, c.angle, 0) * flat.normalized();
        // The enemy's centre level with the bot's centre.
        const Vector3 at = me + dir * 200.0f;
        BaseObject& enemy =
            c.air ? static_cast<BaseObject&>(Target(at)) : static_cast<BaseObject&>(Ground(at, 2));
        ai.transform().SetPosition(me);
        // The heading is restored along with the position, as the bot may have turned during the
        // target's frame.
        ai.transform().SetForward(flat);
        Engage(ai, enemy, enemy.centerPosition());
        EXPECT_EQ(ai.isFiring, c.fires);
        h.world.Destroy(&ai.object());
        h.world.Destroy(&enemy.object());
        Character::active.Reset();
        h.Frame();
    }
}

TEST_F(AIAircraftTest, AnEnemyDestroyedUnderTheChaseOrTheBurstIsForgotten) {
    // The upper bound is exclusive, so each burst has exactly 20 shots.
    manager->minFireCount = 20;  // a long burst, so the target goes in the middle of it
    manager->maxFireCount = 21;
    Aircraft& target = Target({0, 100, 0});
    AIAircraft& ai = SpawnBot({0, 100, -300});
    // Waits for the first burst, but for no more than 600 frames, so a bot that does not fire
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 600 && !ai.isFiring; ++i) {
        h.Frame();
    }
    ASSERT_TRUE(ai.isFiring);
    ASSERT_EQ(ai.action, AIAction::Attack);
    h.world.Destroy(&target.object());
    Character::active.Reset();
    h.Frame();
    // Called by hand because the bot's state can still say Attack here while its enemy is already
    // gone; the step has to cope with an empty reference.
    ai.OnAttackAction();  // between ticks, with the remembered enemy gone
    h.Run(1.5f);
    EXPECT_FALSE(ai.isFiring) << "the burst ended at its next shot";
    EXPECT_EQ(ai.enemy.get(), nullptr);
    EXPECT_EQ(ai.action, AIAction::Idle);
    h.Run(2.0f);
    EXPECT_GE(Deref(ai.motor).destination().y, kMinHeight) << "patrolling again";
}

TEST_F(AIAircraftTest, WithoutAWeaponABotChasesButNeverFires) {
    // Cleared before the bot is spawned, since a bot takes its weapon from the roster when it
    // loads.
    manager->aircraft.weapon = nullptr;
    Aircraft& target = Target({0, 100, 0});
    AIAircraft& ai = SpawnBot({0, 100, -300});
    EXPECT_EQ(ai.weapon(), nullptr);
    // The target hovers 300 m away, inside the fire distance of 350, so range is not what keeps
    // the bot from shooting.
    h.Run(6.0f);
    EXPECT_EQ(ai.action, AIAction::Attack);
    EXPECT_EQ(ai.shots, 0);
    EXPECT_TRUE(h.Bullets().empty());
    EXPECT_FLOAT_EQ(target.healthValue(), target.maxHealth);
}

TEST_F(AIAircraftTest, AStillProjectileIsAimedAtTheTargetWithoutLead) {
    engine::Random::Seed(5);
    manager->hitRate = 0.4f;  // rounds to no spread
    Aircraft& target = Target({0, 100, 0});
    AIAircraft& ai = SpawnBot({0, 100, -200});
    // Lead is distance divided by projectile speed, so a speed of 0 would give an infinite or
    // undefined aim point. The aim must fall back to the target's centre.
    Deref(ai.weapon()).bulletSpeed = 0.0f;
    h.Frame();
    // The jump of 10 m gives the target a velocity to observe. With a target at rest the lead
    // would be zero anyway and the test would prove nothing.
    target.transform().SetPosition({10, 100, 0});  // observed moving
    h.Run(1.2f);
    const Vector3 aim = ai.GetFireTarget(target);
    EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z));
    EXPECT_EQ(aim, target.centerPosition());
    h.Run(5.0f);
    EXPECT_GT(ai.shots, 0) << "it still fires";
}

TEST_F(AIAircraftTest, WithoutAMapAreaABotPatrolsAroundItsHomeAtItsOwnHeight) {
    h.world.Destroy(&area->object());
    // Lets the destruction take effect, so that the bot starts with no active area.
    h.Frame();
    ASSERT_EQ(MapArea::active.get(), nullptr);
    AIAircraft& ai = SpawnBot({100, 90, -100});
    h.Run(1.0f);
    const Vector3 p = Deref(ai.motor).destination();
    // With no flight band to draw from, the height stays within 5 m of the bot's own, and the
    // point lies within 500 m of where it was spawned.
    EXPECT_NEAR(p.y, ai.transform().position().y, 5.0f);
    EXPECT_LE(VectorXZ::Distance(p, {100, 0, -100}), 500.0f);
    h.Run(3.0f);
    EXPECT_EQ(ai.action, AIAction::Idle);
}

TEST_F(AIAircraftTest, WithoutARosterABotHelicopterHangsIdleAndNothingBreaks) {
    BotSpawner& s = Spawner(90, {0, 100, 0});
    s.data = manager->aircraft;  // loaded while the roster was there
    // Fetched from the asset database, so the template does not depend on the roster that is about
    // to be destroyed.
    const SceneObject* tpl = h.db.LoadTemplate("Characters/heli_falcon");
    h.world.Destroy(&manager->object());
    h.Frame();
    ASSERT_EQ(BotManager::active.get(), nullptr);
    // Instantiated directly, because spawning through the manager gives nothing without a roster,
    // as the last check shows.
    SceneObject& o = Deref(
        h.world.Instantiate(Deref(tpl), {0, 100, 0}, engine::Quaternion::identity(), nullptr,
                            Character::CreateData(false, "heli_falcon90", "Falcon", 0, 90, 1)));
    h.Run(2.0f);
    // The helicopter exists and runs for two seconds, but without a roster it is given no
    // behaviour.
    EXPECT_EQ(o.GetComponent<AIAircraft>(), nullptr);
    EXPECT_EQ(BotManager::Spawn(s), nullptr) << "no templates without the roster";
}

}  // namespace
}  // namespace game
