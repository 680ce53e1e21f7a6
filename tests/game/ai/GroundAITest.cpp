// The ground units under their bot behaviour: an anti-aircraft gun that sees, turns to and
// shoots a helicopter in view but not one behind a wall, a vehicle that drives round a wall to
// its point on the navigation mesh, and the faults a bot must survive (a remembered enemy
// destroyed, a burst's target destroyed between shots, no weapon, no roster).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../objects/WeaponsHarness.h"
#include "engine/nav/Nav.h"
#include "engine/time/Time.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotManager.h"
#include "game/ai/Navigation.h"
#include "game/objects/GroundUnits.h"
#include "game/world/BotSpawner.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// Runs ground bots in a live world and checks what they see, shoot at and drive to. The fixture
// fills a roster with fixed values, and its helpers place spawners, turn them into bots, and add
// helicopters and walls; a test then steps the simulation and reads the behaviour's enemy, action
// and firing state. A bot loads its data in the first frame after spawning, so changes to the
// roster have to come before SpawnBot, while changes to a single bot's data come after it.
// VehicleTest adds a small navigation mesh for the driving tests.
class GroundAITest : public ::testing::Test {
protected:
    GroundAITest() {
        engine::RegisterNavigationComponents();
        h.MakeCamera({0, 30, -80}, {0, 5, 60});
        SceneObject& m = Deref(h.world.CreateObject("BotManager"));
        // Kept inactive until the whole roster is filled in, so it never starts on partial data.
        m.SetActive(false);
        manager = m.AddComponent<BotManager>();
        // The data sheet's Easy roster, aim made perfect (0.4 rounds to no spread) where a test
        // counts hits.
        manager->hitRate = 0.4f;
        manager->minFireCount = 3;
        manager->maxFireCount = 6;
        manager->damagePlayer = 14.0f;
        manager->damageAircraft = 16.0f;
        manager->damageAntiAircraft = 12.0f;
        manager->damageRobot = 12.0f;
        manager->damageShip = 12.0f;
        manager->damageBuild = 5.0f;
        BotData& aa = manager->antiAircraft;
        aa.health = 300;
        aa.armor = 100;
        aa.weapon = h.db.LoadTemplate("Weapons/wpn_aa_twin23");
        aa.characters = {h.db.LoadTemplate("Characters/aa_twin23")};
        aa.viewDistance = 650;
        aa.fireDistance = 550;
        aa.searchTime = 4;
        BotData& ugv = manager->robot;
        ugv.health = 420;
        ugv.armor = 140;
        ugv.weapon = h.db.LoadTemplate("Weapons/wpn_ugv_mg");
        ugv.navigation = h.db.LoadTemplate("Navigation/nav_ugv");
        ugv.characters = {h.db.LoadTemplate("Characters/ugv_jackal")};
        ugv.viewDistance = 450;
        ugv.fireDistance = 350;
        ugv.patrolRadius = 150;
        ugv.searchTime = 5;
        m.SetActive(true);
        // A template that fails to load is reported here, and not later as a bot that puzzlingly
        // does nothing.
        EXPECT_TRUE(h.db.errors().empty());
    }

    // The spawner wakes only once its id, type and position are set. It is also entered in the
    // harness's lookup, where a reused id replaces the earlier entry.
    BotSpawner& Spawner(int id, BotType type, Vector3 at) {
        SceneObject& o = Deref(h.world.CreateObject("Spawner " + std::to_string(id)));
        o.SetActive(false);
        o.transform().SetPosition(at);
        auto& s = Deref(o.AddComponent<BotSpawner>());
        s.id = id;
        s.type = type;
        s.grounded = false;
        s.destroying = false;
        o.SetActive(true);
        h.spawners.bots[id] = &o;
        return s;
    }
    // Spawns a bot and returns its behaviour of the type asked for. The frame in between matters:
    // before it, the behaviour has not yet taken its weapon and navigation. The type must suit the
    // spawner's kind, or the component is not found.
    template <class AI>
    AI& SpawnBot(BotSpawner& s) {
        SceneObject& o = Deref(BotManager::Spawn(s));
        h.Frame();  // its start: it loads as a bot
        return Deref(o.GetComponent<AI>());
    }
    // The local player's helicopter at `at`, its health and armour full.
    Character& Heli(Vector3 at) {
        Character& c = Deref(h.Spawn(true, "u-1", "Me", 0, at));
        c.MakeFullHealth();
        c.MakeFullArmor();
        return c;
    }
    // An eye-blocking wall (the terrain's layer) of `size` at `at`.
    void Wall(Vector3 at, Vector3 size) {
        SceneObject& o = Deref(h.world.CreateObject("Wall"));
        // The collider gets its size before the wall becomes active.
        o.SetActive(false);
        o.SetLayer(CollisionLayer::ObjCamBullet);
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>()->size = size;
        o.SetActive(true);
    }

    WeaponsHarness h;
    BotManager* manager = nullptr;
};

TEST_F(GroundAITest, AGunSpotsTurnsToAndShootsAHelicopterInView) {
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    Character& gun = Deref(ai.owner());
    EXPECT_FLOAT_EQ(gun.maxHealth, 300.0f) << "vitals from the roster";
    EXPECT_FLOAT_EQ(gun.armorValue(), 100.0f);
    auto& weapon = Deref(dynamic_cast<WeaponAntiAircraft*>(ai.weapon()));
    EXPECT_EQ(&weapon.object().transform().parent()->object(), &gun.object())
        << "the gun is mounted on the unit itself";
    // About 209 units from the gun, well inside its fire distance of 550.
    Character& heli = Heli({0, 60, 200});
    // Health and armour are added up throughout, so the checks do not depend on how a hit is
    // divided between the two.
    const float before = heli.healthValue() + heli.armorValue();
    h.Run(6.0f);
    EXPECT_EQ(ai.enemy.get(), &heli);
    EXPECT_EQ(ai.action, AIAction::Attack);
    EXPECT_TRUE(ai.isEnemySeen);
    const Vector3 toHeli = heli.centerPosition() - Deref(weapon.head).transform().position();
    EXPECT_LT(Vector3::Angle(Deref(weapon.head).transform().forward(), toHeli), 3.0f);
    // The margin is 14 times 2.5, or 35. Two hits take 28 and fall short of it; three take 42 and
    // pass.
    EXPECT_LT(heli.healthValue() + heli.armorValue(), before - 14.0f * 2.5f)
        << "at least three rounds hit at the local player's rate";
    h.world.Destroy(&heli.object());
}

TEST_F(GroundAITest, AGunNeverSeesAHelicopterBehindAWall) {
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    // The wall spans x from -30 to 30 and y from 0 to 40 at z 40. A line from the gun's base to
    // the helicopter at height 10 and z 120 crosses it at a height of about 3.3, well inside.
    Wall({0, 20, 40}, {60, 40, 2});
    Character& heli = Heli({0, 10, 120});
    const float before = heli.healthValue() + heli.armorValue();
    h.Run(6.0f);
    EXPECT_EQ(ai.enemy.get(), nullptr);
    EXPECT_EQ(ai.action, AIAction::Idle);
    EXPECT_FALSE(ai.isFiring);
    EXPECT_FLOAT_EQ(heli.healthValue() + heli.armorValue(), before);
}

TEST_F(GroundAITest, AnEnemyGoingBehindAWallStaysRememberedForTheSearchTime) {
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    Wall({0, 20, 40}, {60, 40, 2});
    // Starts in clear view: the line from the gun passes z 40 at x of about 33, just beyond the
    // wall's edge at 30.
    Character& heli = Heli({100, 10, 120});
    h.Run(2.0f);
    ASSERT_EQ(ai.enemy.get(), &heli);
    heli.transform().SetPosition({0, 10, 120});  // behind the wall
    // Out of sight for 1.5 s here and 2.5 s after the next run, both under the search time of 4 s.
    // The last run brings it to 6.5 s, past the limit.
    h.Run(1.5f);
    EXPECT_FALSE(ai.isEnemySeen);
    // Taken after sight is lost. The helicopter then moves again, so a behaviour that still
    // followed its real position would change this value.
    const Vector3 seen = ai.enemySeenPosition;
    heli.transform().SetPosition({10, 10, 120});  // moving on out of sight
    h.Run(1.0f);
    EXPECT_EQ(ai.enemy.get(), &heli) << "remembered within the search time";
    EXPECT_EQ(ai.enemySeenPosition, seen) << "where it was last seen";
    h.Run(4.0f);
    EXPECT_EQ(ai.enemy.get(), nullptr) << "forgotten after the search time";
    EXPECT_EQ(ai.action, AIAction::Idle);
}

TEST_F(GroundAITest, ADestroyedEnemyIsForgottenAndABurstStopsWhenItsTargetGoes) {
    manager->minFireCount = 20;  // a long burst, so the target goes in the middle of it
    manager->maxFireCount = 21;
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    Character& heli = Heli({0, 60, 200});
    // Waits for the burst to begin instead of assuming a moment, since the gun has to find the
    // target and turn first.
    for (int i = 0; i < 400 && !ai.isFiring; ++i) {
        h.Frame();
    }
    ASSERT_TRUE(ai.isFiring);
    h.world.Destroy(&heli.object());
    h.Run(1.5f);
    EXPECT_FALSE(ai.isFiring) << "the burst ended at its next shot";
    EXPECT_EQ(ai.enemy.get(), nullptr);
    EXPECT_EQ(ai.action, AIAction::Idle);
}

TEST_F(GroundAITest, AnEnemyBeyondFireDistanceIsTrackedButNotFiredAt) {
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    // About 605 units away: inside the view distance of 650 but beyond the fire distance of 550.
    Character& heli = Heli({0, 80, 600});
    const float before = heli.healthValue() + heli.armorValue();
    h.Run(5.0f);
    EXPECT_EQ(ai.action, AIAction::Attack);
    EXPECT_FALSE(ai.isFiring);
    EXPECT_TRUE(h.Bullets().empty());
    EXPECT_FLOAT_EQ(heli.healthValue() + heli.armorValue(), before);
    h.world.Destroy(&heli.object());
}

TEST_F(GroundAITest, WithoutAWeaponOrARosterAGunWatchesButNeverFires) {
    // Cleared before the spawn, because the bot takes its weapon from the roster when it starts.
    manager->antiAircraft.weapon = nullptr;
    AIAntiAircraft& unarmed =
        SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    EXPECT_EQ(unarmed.weapon(), nullptr);
    Character& heli = Heli({0, 60, 200});
    h.Run(4.0f);
    EXPECT_EQ(unarmed.action, AIAction::Attack);
    EXPECT_TRUE(h.Bullets().empty());
    // The roster goes: the next bursts are empty.
    manager->antiAircraft.weapon = h.db.LoadTemplate("Weapons/wpn_aa_twin23");
    // This gun is spawned while the roster still exists, so it does have its weapon. What it loses
    // afterwards is the roster its bursts depend on.
    AIAntiAircraft& armed = SpawnBot<AIAntiAircraft>(Spawner(2, BotType::AntiAircraft, {20, 0, 0}));
    h.world.Destroy(&manager->object());
    h.Run(4.0f);
    EXPECT_EQ(armed.action, AIAction::Attack);
    EXPECT_FALSE(armed.isFiring);
    EXPECT_TRUE(h.Bullets().empty());
    h.world.Destroy(&heli.object());
}

TEST_F(GroundAITest, NothingHappensOnceTheMatchIsCompleted) {
    // Set before the gun exists, so there is no moment in which it could pick up the helicopter.
    h.rules.completed = true;
    AIAntiAircraft& ai = SpawnBot<AIAntiAircraft>(Spawner(1, BotType::AntiAircraft, {0, 0, 0}));
    Character& heli = Heli({0, 60, 200});
    h.Run(4.0f);
    EXPECT_EQ(ai.enemy.get(), nullptr);
    EXPECT_TRUE(h.Bullets().empty());
    h.rules.completed = false;
    h.world.Destroy(&heli.object());
}

// A small map of its own for driving: walkable ground, a wall across the way and the mesh.
class VehicleTest : public GroundAITest {
protected:
    // The base fixture has already run, so the roster and the navigation component types are
    // ready. The ground's top lies at y 0, and the block covers x from -30 to 30 and z from -2 to
    // 2. The surface is activated last, when both boxes are there for it to build from.
    VehicleTest() {
        Box("Ground", {0, -0.5f, 0}, {160, 1, 160}, engine::NavContribution::Walkable);
        Box("Block", {0, 3, 0}, {60, 6, 4}, engine::NavContribution::Obstacle);
        SceneObject& map = Deref(h.world.CreateObject("NavMap"));
        map.SetActive(false);
        auto* surface = map.AddComponent<engine::NavMeshSurface>();
        surface->cellSize = 0.5f;
        // The mesh keeps this distance from obstacles, so a path round the block passes its ends
        // at about x 32 or more.
        surface->agentRadius = 2.0f;
        surface->agentHeight = 2.5f;
        map.SetActive(true);
        h.Frame();
    }
    void Box(const char* name, Vector3 at, Vector3 size, engine::NavContribution use) {
        SceneObject& o = Deref(h.world.CreateObject(name));
        o.SetActive(false);
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>()->size = size;
        o.AddComponent<engine::NavContributor>()->contribution = use;
        o.SetActive(true);
    }
};

TEST_F(VehicleTest, AVehicleDrivesRoundAWallToItsPatrolPoint) {
    // The straight line from z -40 to the goal at z 40 runs through the middle of the block, so
    // arriving requires a detour.
    AIVehicle& ai = SpawnBot<AIVehicle>(Spawner(1, BotType::Robot, {0, 0, -40}));
    Character& car = Deref(ai.owner());
    ASSERT_NE(ai.navigation.get(), nullptr);
    ASSERT_NE(ai.weapon(), nullptr);
    auto& vehicle = Deref(dynamic_cast<Vehicle*>(&car));
    EXPECT_EQ(ai.weapon()->object().transform().parent(), &Deref(vehicle.weaponMount).transform())
        << "the gun sits on the weapon mount";
    // Its home on the far side of the wall, patrolled at no radius: the point is the home.
    const Vector3 goal{0, 0, 40};
    // Set after the spawn, since spawning makes the spawner's own position the mission point.
    ai.data.missionPoint = goal;
    ai.data.patrolRadius = 0.0f;
    float nearest = 1e9f;
    bool crossedWall = false;
    // At 50 frames per second, 60 times 50 frames is one minute. The loop ends early once the
    // vehicle is within 1.5 units, measured on the ground plane.
    for (int i = 0; i < 60 * 50 && nearest > 1.5f; ++i) {
        h.Frame();
        const Vector3 p = car.position();
        nearest = std::hypot(p.x - goal.x, p.z - goal.z);
        // The same half sizes as the block, 30 and 2, so a single frame with the vehicle's centre
        // inside the footprint is remembered.
        crossedWall = crossedWall || (std::fabs(p.x) < 30.0f && std::fabs(p.z) < 2.0f);
    }
    EXPECT_LT(nearest, 1.5f) << "arrived within a minute";
    EXPECT_FALSE(crossedWall) << "drove round the wall, not through it";
    EXPECT_LT(car.sch.speed(), 3.0f) << "braked at the point";
}

// Asked for full speed, a vehicle whose body points more than 60 degrees off its path holds
// 0.75 of it; a body that never turns (turn rate 0) keeps the cap for the whole drive.
TEST_F(VehicleTest, ABodyTurnedAwayFromThePathCapsTheSpeed) {
    struct Case {
        float yaw;  // the body's heading; the path runs along +x
        float maxSpeed;
    };
    const float full = 14.0f;  // the Jackal's top speed
    // A heading of 0 faces +z, 90 degrees off the path and so beyond the limit of 60, which gives
    // 0.75 times 14, or 10.5. A heading of 90 faces along the path and allows the full 14.
    const Case cases[] = {{0.0f, 0.75f * full}, {90.0f, full}};
    int id = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yaw);
        // The route along z -40 stays clear of the block and is 120 units long. Even at 14 the
        // vehicle covers at most 56 in the 4 seconds, so it never brakes for the goal while being
        // measured.
        BotSpawner& s = Spawner(id++, BotType::Robot, {-60, 0, -40});
        s.transform().SetRotation(engine::Quaternion::Euler(0, k.yaw, 0));
        AIVehicle& ai = SpawnBot<AIVehicle>(s);
        Character& car = Deref(ai.owner());
        const Vector3 goal{60, 0, -40};
        ai.data.missionPoint = goal;
        ai.data.patrolRadius = 0.0f;
        // The action has to be set before UpdateNavParams, which takes the pace from it: an idle
        // vehicle would be held to half speed.
        ai.action = AIAction::Attack;
        ai.UpdateNavParams(goal);
        Navigation& nav = Deref(ai.navigation.get());
        nav.turnSpeed = 0.0f;
        float top = 0.0f;
        for (int i = 0; i < 50 * 4; ++i) {  // the first patrol choice comes after 5 s
            h.Frame();
            top = std::max(top, car.sch.speed());
        }
        EXPECT_FLOAT_EQ(nav.speedRate, 1.0f);
        EXPECT_LE(top, k.maxSpeed + 0.2f);
        // Without a lower bound, a vehicle that never moved would pass. The peak must reach 10.0
        // in the capped case and 13.5 in the other.
        EXPECT_GE(top, std::min(k.maxSpeed, 4.0f * 3.5f) - 0.5f) << "it did speed up";
        h.world.Destroy(&car.object());
        h.Frame();
    }
}

// Watches the navigation's target point from outside. A change of the point is a pick; the time
// between arriving and the next pick is the wait. While the vehicle is driving, the arrival time
// holds the huge value 1e9, which marks it as not yet known.
TEST_F(VehicleTest, AnIdleVehicleWaitsAtEachPatrolPointThenPicksOneAroundHome) {
    manager->robot.patrolRadius = 20.0f;
    const Vector3 home{0, 0, -40};
    AIVehicle& ai = SpawnBot<AIVehicle>(Spawner(1, BotType::Robot, home));
    Navigation& nav = Deref(ai.navigation.get());
    const float start = engine::Clock::time();
    struct Pick {
        float time;
        Vector3 point;
    };
    std::vector<Pick> picks;
    float reached = start;  // the first wait counts from the start: no path yet
    Vector3 last = nav.targetPoint();
    // Ends after four picks or 60 simulated seconds, whichever comes first.
    while (engine::Clock::time() - start < 60.0f && picks.size() < 4) {
        h.Frame();
        const Vector3 p = nav.targetPoint();
        if (!(p == last)) {
            picks.push_back({engine::Clock::time(), p});
            EXPECT_NEAR(picks.back().time - reached, AIVehicle::kPatrolWait, 0.1f)
                << "waits at the point it reached";
            reached = 1e9f;
            last = p;
        }
        // Records only the first frame of arrival. Afterwards the time is an ordinary value and
        // this branch stays closed until the next pick puts 1e9 back, so the wait is measured from
        // reaching the point.
        if (reached > 1e8f && !picks.empty() && nav.AgentDone(AIVehicle::kPatrolReach)) {
            reached = engine::Clock::time();
        }
    }
    ASSERT_EQ(picks.size(), 4u);
    for (const Pick& k : picks) {
        const float d = std::hypot(k.point.x - home.x, k.point.z - home.z);
        // Distances from home are whole numbers from 4 to 19 with a patrol radius of 20: the upper
        // end is left out.
        EXPECT_NEAR(d, std::round(d), 1e-3f) << "whole units from home";
        EXPECT_GE(d, 4.0f - 1e-3f);
        EXPECT_LT(d, 20.0f);
        EXPECT_FLOAT_EQ(k.point.y, 0.0f);
    }
    EXPECT_FLOAT_EQ(nav.speedRate, 0.5f) << "idle pace";
    EXPECT_FLOAT_EQ(nav.stoppingDistance, 10.0f);
}

TEST_F(VehicleTest, AVehicleWithoutANavigationTemplateStandsButStillFights) {
    // No template at all, or one without the navigation behaviour (its copy is thrown away).
    const char* templates[] = {nullptr, "Maps/fence"};
    for (const char* path : templates) {
        SCOPED_TRACE(path != nullptr ? path : "none");
        manager->robot.navigation = path != nullptr ? h.db.LoadTemplate(path) : nullptr;
        AIVehicle& ai = SpawnBot<AIVehicle>(Spawner(1, BotType::Robot, {0, 0, -40}));
        EXPECT_EQ(ai.navigation.get(), nullptr);
        Character& car = Deref(ai.owner());
        const Vector3 start = car.position();
        // 50 units away in a straight line, within the vehicle's fire distance of 350, so it can
        // fight without moving.
        Character& heli = Heli({40, 30, -40});
        const float before = heli.healthValue() + heli.armorValue();
        // Longer than the 5 s before a first patrol choice, so a vehicle able to drive would have
        // had time to choose a point.
        h.Run(7.0f);
        EXPECT_EQ(car.position(), start);
        EXPECT_EQ(ai.action, AIAction::Attack);
        EXPECT_LT(heli.healthValue() + heli.armorValue(), before);
        if (path != nullptr) {
            EXPECT_EQ(h.world.activeScene().FindRoot("Fence"), nullptr) << "no stray copy";
        }
        h.world.Destroy(&heli.object());
        h.world.Destroy(&car.object());
        // The active character and the list of spawners are static and would carry over into the
        // next round, which uses spawner id 1 again.
        Character::active.Reset();
        BotSpawner::spawners().clear();
        h.Frame();
    }
}

// A bot thinks only on the client that controls it: here the room's master is another client.
TEST_F(VehicleTest, ABotControlledElsewhereNeitherThinksNorDrivesHere) {
    testing::RoomNetwork net{h.world};
    // The bot is spawned offline, where this client controls it. The room state is switched on
    // afterwards, to hand it to another client.
    net.offline = true;
    AIVehicle& ai = SpawnBot<AIVehicle>(Spawner(1, BotType::Robot, {0, 0, -40}));
    Character& car = Deref(ai.owner());
    net.offline = false;
    net.SetOwnerOf(car, 0);  // a room object, as the master creates bots
    net.master = 2;
    // The rest of the test means nothing if this client still controls the bot.
    ASSERT_FALSE(car.isMine());
    Heli({20, 20, -40});
    h.Run(7.0f);
    EXPECT_EQ(ai.enemy.get(), nullptr);
    EXPECT_TRUE(h.Bullets().empty());
    Navigation& nav = Deref(ai.navigation.get());
    // With the agent off, the navigation object does not drive. It stays under the vehicle at
    // ground height, ready to take over from there.
    EXPECT_FALSE(Deref(nav.agent).enabled());
    EXPECT_EQ(nav.transform().position(), Vector3(car.position().x, 0, car.position().z));
    // Nothing is spawned again: the same bot starts thinking and driving here once control
    // arrives, and finds the helicopter within 2 s.
    net.master = 1;  // the master's role comes here
    h.Run(2.0f);
    EXPECT_TRUE(Deref(nav.agent).enabled());
    EXPECT_NE(ai.enemy.get(), nullptr);
}

}  // namespace
}  // namespace game
