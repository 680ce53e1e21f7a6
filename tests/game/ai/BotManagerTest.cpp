// The bot roster: what difficulty changes, what a bot's shot deals to each kind of target, and
// how spawners hand out their data and spawn (or refuse to).
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "../objects/WeaponsHarness.h"
#include "engine/nav/Nav.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotManager.h"
#include "game/ai/BotMatch.h"
#include "game/aircraft/Aircraft.h"
#include "game/core/Game.h"
#include "game/data/DataTestSupport.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Targets.h"
#include "game/world/BotSpawner.h"
#include "game/world/SpawnPoints.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// Checks the roster that turns spawners into bots, working on one BotManager filled with known
// values. The tests build spawners, hand them to BotManager::Spawn or to the match's SpawnBot, let
// a frame run so that the new bots start, and then read the bots back from the world. The harness,
// its world and the manager are shared by the fixture's tests, and the game mode is global. The
// last test stands apart from the fixture and reads the roster template straight from the data.
class BotManagerTest : public ::testing::Test {
protected:
    BotManagerTest() {
        h.MakeCamera({0, 30, -80}, {0, 5, 60});
        SceneObject& m = Deref(h.world.CreateObject("BotManager"));
        // The object stays inactive until its fields are filled, so the roster never runs with
        // half of its values.
        m.SetActive(false);
        manager = m.AddComponent<BotManager>();
        manager->hitRate = 5.0f;
        manager->minFireCount = 3;
        manager->maxFireCount = 6;
        // The six damage rates all differ, so a rate looked up for the wrong kind of target shows
        // up as a wrong number.
        manager->damagePlayer = 10.0f;
        manager->damageAircraft = 16.0f;
        manager->damageAntiAircraft = 12.0f;
        manager->damageRobot = 13.0f;
        manager->damageShip = 14.0f;
        manager->damageBuild = 5.0f;
        manager->antiAircraft.health = 300;
        manager->antiAircraft.armor = 100;
        manager->antiAircraft.viewDistance = 650;
        manager->antiAircraft.weapon = h.db.LoadTemplate("Weapons/wpn_aa_twin23");
        manager->antiAircraft.characters = {h.db.LoadTemplate("Characters/aa_twin23")};
        manager->robot.health = 420;
        manager->robot.characters = {h.db.LoadTemplate("Characters/ugv_jackal")};
        m.SetActive(true);
    }
    // The game mode is a global that outlives the fixture, and one test switches it to Team.
    // Without this reset the mode would leak into the next test in the process.
    ~BotManagerTest() override { Game::gameMode() = GameMode::None; }
    // Builds a spawner while inactive, so that id, type and position are in place when it wakes,
    // and enters it in the harness's lookup. The lookup is keyed by id: a second spawner with the
    // same id replaces the first there, though both objects stay in the world.
    BotSpawner& Spawner(int id, BotType type, Vector3 at = {}) {
        SceneObject& o = Deref(h.world.CreateObject("Spawner"));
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
    WeaponsHarness h;
    BotManager* manager = nullptr;
};

// The base values are the Easy ones. Normal multiplies the spread by 0.9 and the player damage by
// 1.1 (5 to 4.5, 10 to 11); Hard uses 0.8 and 1.2 (5 to 4, 10 to 12). A smaller spread means
// better aim, so both changes make the bots harder.
TEST_F(BotManagerTest, DifficultyScalesOnlyTheSpreadAndTheDamageToThePlayer) {
    struct Case {
        Difficulty difficulty;
        float hitRate, damagePlayer;
    };
    const Case cases[] = {
        {Difficulty::Easy, 5.0f, 10.0f},
        {Difficulty::Normal, 4.5f, 11.0f},
        {Difficulty::Hard, 4.0f, 12.0f},
    };
    test::WorldProfile profile(h.world);
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.difficulty));
        // The settings have to be in place before the roster's first frame, because the roster
        // scales its values when it starts.
        profile.settings = std::make_unique<Settings>();
        profile.settings->difficulty = k.difficulty;
        SceneObject& o = Deref(h.world.CreateObject("Roster"));
        auto& m = Deref(o.AddComponent<BotManager>());
        // This roster is created active, unlike the fixture's, so its values must be set between
        // AddComponent and the frame that starts it.
        m.hitRate = 5.0f;
        m.damagePlayer = 10.0f;
        m.damageAircraft = 16.0f;
        m.damageBuild = 5.0f;
        h.Frame();  // its start
        EXPECT_FLOAT_EQ(m.hitRate, k.hitRate);
        EXPECT_FLOAT_EQ(m.damagePlayer, k.damagePlayer);
        EXPECT_FLOAT_EQ(m.damageAircraft, 16.0f);
        EXPECT_FLOAT_EQ(m.damageBuild, 5.0f);
        // Each case builds a fresh roster. One that has started already holds scaled values and
        // could not serve as the base for the next difficulty.
        h.world.Destroy(&o);
        h.Frame();
    }
}

// GetDamageRate picks the rate from the kind of object hit. Helicopters are the one kind split
// further, by whether the target is the local player's own.
TEST_F(BotManagerTest, ABotShotDealsTheRateOfItsTargetsKind) {
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 0}));
    Character& other = Deref(h.Spawn(true, "p2", "Two", 0, {30, 20, 0}));
    auto& gun = Deref(BotManager::Spawn(Spawner(1, BotType::AntiAircraft)));
    auto& car = Deref(BotManager::Spawn(Spawner(2, BotType::Robot, {40, 0, 0})));
    const SceneObject& hangar = Deref(h.db.LoadTemplate("Targets/bld_hangar"));
    auto& build = Deref(Deref(h.world.Instantiate(hangar, {0, 0, 90}, {})).GetComponent<Build>());
    const SceneObject& barrier = Deref(h.db.LoadTemplate("Targets/blk_barrier"));
    auto& block = Deref(Deref(h.world.Instantiate(barrier, {0, 0, 50}, {})).GetComponent<Block>());
    h.Frame();
    // The next two expectations rest on this: both targets are player helicopters, and only being
    // the active character sets the first one apart.
    ASSERT_EQ(Character::active.get(), &me);
    EXPECT_FLOAT_EQ(manager->GetDamageRate(me), 10.0f) << "the local player";
    EXPECT_FLOAT_EQ(manager->GetDamageRate(other), 16.0f) << "another player's helicopter";
    EXPECT_FLOAT_EQ(manager->GetDamageRate(Deref(gun.GetComponent<AntiAircraft>())), 12.0f);
    EXPECT_FLOAT_EQ(manager->GetDamageRate(Deref(car.GetComponent<Vehicle>())), 13.0f);
    EXPECT_FLOAT_EQ(manager->GetDamageRate(build), 5.0f);
    // A block belongs to none of the rated kinds, so it gets 0 and not some default rate.
    EXPECT_FLOAT_EQ(manager->GetDamageRate(block), 0.0f) << "anything else";
    EXPECT_EQ(h.world.Get<BotDamageRates>(), manager) << "the roster is the world's rates";
}

// Spawns two guns from spawners with the same pair of team numbers, solo team 2 and group 1, and
// changes only the game mode in between. The differing teams can therefore come only from the
// mode.
TEST_F(BotManagerTest, ASpawnedBotTakesItsSpawnersDataIdAndTeam) {
    h.AddTeam(1);
    h.AddTeam(2);
    BotSpawner& s = Spawner(12, BotType::AntiAircraft, {5, 0, 7});
    s.soloTeamId = 2;
    s.groupId = 1;
    s.characters = {};  // an empty override keeps the kind's templates
    auto& gun = Deref(Deref(BotManager::Spawn(s)).GetComponent<AntiAircraft>());
    h.Frame();
    // The roster's template supplies "aa_gun" and the spawner supplies 12, which join to
    // "aa_gun12".
    EXPECT_EQ(gun.playerId, "aa_gun12") << "template id and spawner id, no separator";
    EXPECT_EQ(gun.playerName, "AA Gun");
    EXPECT_TRUE(gun.isBot());
    EXPECT_EQ(Deref(gun.team()).id, 2) << "the solo team outside Team matches";
    // Spawn writes into the spawner's own data too: the mission point becomes the place where the
    // spawner stands.
    EXPECT_EQ(s.data.missionPoint, Vector3(5, 0, 7));
    EXPECT_FLOAT_EQ(gun.maxHealth, 300.0f);
    EXPECT_NE(gun.weapon(), nullptr);

    // The mode is read when a bot is spawned or starts, so it must change before the second Spawn
    // call.
    Game::gameMode() = GameMode::Team;
    BotSpawner& t = Spawner(13, BotType::AntiAircraft, {25, 0, 7});
    t.soloTeamId = 2;
    t.groupId = 1;
    auto& teamGun = Deref(Deref(BotManager::Spawn(t)).GetComponent<AntiAircraft>());
    h.Frame();
    EXPECT_EQ(Deref(teamGun.team()).id, 1) << "the group in Team matches";
}

// Goes through three refusals: a spawner of no kind, a kind whose character list is empty, and a
// world without a roster. In each, Spawn returns null, so callers must be ready for that.
TEST_F(BotManagerTest, SpawnersOfNoKindOrWithoutARosterSpawnNothing) {
    BotSpawner& none = Spawner(1, BotType::None);
    EXPECT_EQ(BotManager::Spawn(none), nullptr);
    // GetData still answers for a spawner of no kind, with empty data: zero health and no
    // characters.
    EXPECT_FLOAT_EQ(BotManager::GetData(none).health, 0.0f);
    EXPECT_TRUE(BotManager::GetData(none).characters.empty());
    manager->ship = {};  // a kind with no templates
    EXPECT_EQ(BotManager::Spawn(Spawner(2, BotType::Ship)), nullptr);
    // Spawn is static and takes only the spawner, so it has to find the roster by itself. With the
    // roster destroyed there is nothing to find.
    h.world.Destroy(&manager->object());
    h.Frame();
    EXPECT_EQ(BotManager::Spawn(Spawner(3, BotType::AntiAircraft)), nullptr);
    EXPECT_EQ(h.world.Get<BotDamageRates>(), nullptr) << "the roster took its rates with it";
    EXPECT_TRUE(h.world.FindObjectsOfType<AntiAircraft>().empty());
}

TEST_F(BotManagerTest, SpawningAllMakesDuplicateSpawnerIdsUnique) {
    // The map's own spawner lookup, which finds spawners by their (now unique) ids.
    h.world.Set<SpawnerLookup>(nullptr);
    // The harness's own lookup could not serve here: it keeps one spawner per id, so the second
    // spawner 3 has already pushed out the first by the time bots look for theirs.
    SpawnPoints::Install(h.world);
    Spawner(3, BotType::AntiAircraft, {0, 0, 0});
    Spawner(3, BotType::AntiAircraft, {30, 0, 0});
    Spawner(5, BotType::None, {60, 0, 0});
    // Three spawners stand in the world, but the count covers bots made: the one of no kind adds
    // nothing.
    EXPECT_EQ(BotManager::SpawnBots(h.world), 2);
    h.Frame();
    std::set<std::string> ids;
    for (AntiAircraft* a : h.world.FindObjectsOfType<AntiAircraft>()) {
        ids.insert(a->playerId);
        // Each found its own spawner again.
        ASSERT_NE(a->spawner(), nullptr);
        // The spawners stand at different places, so equal positions prove the pairing. Had both
        // guns kept id 3, they would have resolved to one spawner and one of them would fail here.
        EXPECT_EQ(a->spawner()->transform().position(), a->position());
    }
    EXPECT_EQ(ids.size(), 2u);
}

// The match hands the roster one spawn point at a time: a spawner of no kind spawns nothing,
// ids shared by two spawners are made unique before the first bot, and a bots-only match's cap
// holds the helicopters (not the ground units) to its number.
TEST_F(BotManagerTest, TheMatchsOwnSpawningSkipsNoKindMakesIdsUniqueAndKeepsTheCap) {
    h.world.Set<SpawnerLookup>(nullptr);
    SpawnPoints::Install(h.world);
    // The fixture leaves the aircraft data empty, and a kind without characters spawns nothing, so
    // the helicopters need their data first.
    manager->aircraft.health = 240;
    manager->aircraft.weapon = h.db.LoadTemplate("Weapons/wpn_bot_m30");
    manager->aircraft.characters = {h.db.LoadTemplate("Characters/heli_wasp")};
    game::BotMatchOptions options;
    options.bots = 2;
    // The match is not added to the loop. It only has to exist while the bots spawn, as it carries
    // the limit of 2.
    BotMatch match(h.world, options, {});
    // Guns come from ids 3, 3 and 10, helicopters from 7, 8 and 9. The last gun is placed after
    // the third helicopter on purpose: it must still spawn once the limit is reached, giving 3
    // guns and 2 helicopters.
    std::vector<BotSpawner*> list = {&Spawner(3, BotType::AntiAircraft, {0, 0, 0}),
                                     &Spawner(3, BotType::AntiAircraft, {30, 0, 0}),
                                     &Spawner(5, BotType::None, {60, 0, 0}),
                                     &Spawner(7, BotType::Aircraft, {0, 80, 0}),
                                     &Spawner(8, BotType::Aircraft, {40, 80, 0}),
                                     &Spawner(9, BotType::Aircraft, {80, 80, 0}),
                                     &Spawner(10, BotType::AntiAircraft, {90, 0, 0})};
    // Goes through the interface the match uses, one spawner per call. SpawnBots is not called, so
    // the ids have to be made unique on this path as well.
    MatchPartners& partners = *manager;
    for (BotSpawner* s : list) {
        partners.SpawnBot(*s);
    }
    h.Frame();
    std::set<std::string> ids;
    for (AntiAircraft* a : h.world.FindObjectsOfType<AntiAircraft>()) {
        ids.insert(a->playerId);
        ASSERT_NE(a->spawner(), nullptr);
        EXPECT_EQ(a->spawner()->transform().position(), a->position());
    }
    EXPECT_EQ(ids.size(), 3u) << "every gun, each with its own id";
    const std::vector<AIAircraft*> helis = h.world.FindObjectsOfType<AIAircraft>();
    EXPECT_EQ(helis.size(), 2u) << "the cap";
    for (AIAircraft* ai : helis) {
        EXPECT_NE(Deref(ai->aircraft()).playerId.find("heli_wasp"), std::string::npos);
        EXPECT_NE(ai->motor.get(), nullptr);
        EXPECT_NE(ai->gun(), nullptr) << "the roster's gun on the wing";
    }
}

// The shipped roster holds the data sheet's Easy values and every template it names loads.
TEST(BotRosterTemplateTest, TheShippedRosterHoldsTheDataSheetsValues) {
    WeaponsHarness h;
    // The navigation component types must be known before the load, since the roster names
    // navigation templates for two of its kinds.
    engine::RegisterNavigationComponents();
    // The template is read without being instantiated, so no difficulty scaling has touched its
    // numbers.
    const SceneObject& tpl = Deref(h.db.LoadTemplate("Bots/bot_manager"));
    EXPECT_TRUE(h.db.errors().empty());
    const auto& m = Deref(tpl.GetComponent<BotManager>());
    EXPECT_FLOAT_EQ(m.hitRate, 9.0f);
    EXPECT_EQ(m.minFireCount, 3);
    EXPECT_EQ(m.maxFireCount, 6);
    EXPECT_FLOAT_EQ(m.damagePlayer, 14.0f);
    EXPECT_FLOAT_EQ(m.damageAircraft, 16.0f);
    EXPECT_FLOAT_EQ(m.damageBuild, 5.0f);
    struct Case {
        const BotData* data;
        float health, armor, view, fire, patrol, search;
        const char* weapon;
        bool navigates;
    };
    // The kinds with a navigation template are the ones with a patrol radius above 0; aircraft and
    // guns have neither.
    const Case cases[] = {
        {&m.aircraft, 240, 40, 550, 350, 0, 6, "wpn_bot_m30", false},
        {&m.antiAircraft, 300, 100, 650, 550, 0, 4, "wpn_aa_twin23", false},
        {&m.robot, 420, 140, 450, 350, 150, 5, "wpn_ugv_mg", true},
        {&m.ship, 500, 100, 550, 400, 250, 5, "wpn_boat_cannon", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.weapon);
        EXPECT_FLOAT_EQ(k.data->health, k.health);
        EXPECT_FLOAT_EQ(k.data->armor, k.armor);
        EXPECT_FLOAT_EQ(k.data->viewDistance, k.view);
        EXPECT_FLOAT_EQ(k.data->fireDistance, k.fire);
        EXPECT_FLOAT_EQ(k.data->patrolRadius, k.patrol);
        EXPECT_FLOAT_EQ(k.data->searchTime, k.search);
        EXPECT_EQ(Deref(k.data->weapon).name(), k.weapon);
        EXPECT_EQ(k.data->navigation.get() != nullptr, k.navigates);
        for (const auto& c : k.data->characters) {
            EXPECT_NE(c.get(), nullptr);
        }
    }
    // Two Wasps and two Falcons to one Bison and one Tempest.
    std::vector<std::string> helis;
    for (const auto& c : m.aircraft.characters) {
        helis.push_back(Deref(c.get()).name());
    }
    // The comparison covers order and repeats, so dropping one of the doubled entries fails as
    // well.
    EXPECT_EQ(helis, (std::vector<std::string>{"heli_wasp", "heli_wasp", "heli_falcon",
                                               "heli_falcon", "heli_bison", "heli_tempest"}));
}

}  // namespace
}  // namespace game
