// Bots in a run: whatever their kind's record says, they take health and armour from the run's
// level when they spawn, and their shots deal the level's damage to every target.
#include <gtest/gtest.h>

#include "../objects/WeaponsHarness.h"
#include "game/ai/BotManager.h"
#include "game/core/Game.h"
#include "game/data/DataTestSupport.h"
#include "game/objects/GroundUnits.h"
#include "game/world/BotSpawner.h"
#include "game/world/LevelManager.h"

namespace game {
namespace {

using engine::SceneObject;
using testing::Deref;

// Sets up a HeliRun world whose roster has its own anti-aircraft figures, then adds a LevelManager
// with two levels and spawns a gun from one spawn point under each. After each spawn, health and
// armour are read back from the spawner's data, maximum health from the gun itself and the damage
// rate from the roster. The roster's figures differ from those of both levels, so a value taken
// from the roster by mistake fails the comparison.
TEST(RunBots, BotsTakeTheLevelsVitalsAndTheirShotsItsDamage) {
    testing::WeaponsHarness h;
    Game::gameMode() = GameMode::HeliRun;
    test::WorldProfile profile(h.world);
    profile.stats = UserStats::Create();
    SceneObject& m = Deref(h.world.CreateObject("BotManager"));
    // The fields are filled in while the object is inactive, so activation meets a complete
    // roster. The level manager and the spawner below are built the same way.
    m.SetActive(false);
    auto* roster = m.AddComponent<BotManager>();
    roster->damagePlayer = 10.0f;
    roster->damageAntiAircraft = 12.0f;
    roster->antiAircraft.health = 300;
    roster->antiAircraft.armor = 100;
    roster->antiAircraft.weapon = h.db.LoadTemplate("Weapons/wpn_aa_twin23");
    roster->antiAircraft.characters = {h.db.LoadTemplate("Characters/aa_twin23")};
    m.SetActive(true);
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 0}));

    // Without a run the roster's own rates apply.
    EXPECT_FLOAT_EQ(roster->GetDamageRate(me), 10.0f);

    SceneObject& o = Deref(h.world.CreateObject("LevelManager"));
    o.SetActive(false);
    auto* run = o.AddComponent<LevelManager>();
    LevelData first;
    first.maxLevel = 2;
    first.length = 600;
    first.botHealth = 100;
    first.botArmor = 0;
    first.botDamage = 4;
    LevelData second = first;
    // With limits of 2 and 5, level 0 belongs to the first record and level 3 to the second.
    second.maxLevel = 5;
    second.botHealth = 140;
    second.botArmor = 20;
    second.botDamage = 5;
    run->levels = {first, second};
    o.SetActive(true);
    h.Frame();

    SceneObject& point = Deref(h.world.CreateObject("AA 1"));
    point.SetActive(false);
    auto& spawner = Deref(point.AddComponent<BotSpawner>());
    spawner.id = 1;
    spawner.type = BotType::AntiAircraft;
    spawner.grounded = false;
    point.SetActive(true);
    // The key matches the id given to the spawner above.
    h.spawners.bots[1] = &point;
    h.Frame();

    const struct {
        int level;
        float health, armor, damage;
    } cases[] = {{0, 100, 0, 4}, {3, 140, 20, 5}};
    for (const auto& c : cases) {
        run->level = c.level;
        // The level and its record are set together by hand, so they agree without the run having
        // to advance.
        run->levelData = run->GetLevelData(c.level);
        SceneObject& gun = Deref(BotManager::Spawn(spawner));
        h.Frames(2);
        EXPECT_FLOAT_EQ(spawner.data.health, c.health) << c.level;
        EXPECT_FLOAT_EQ(spawner.data.armor, c.armor) << c.level;
        const auto& unit = Deref(gun.GetComponent<AntiAircraft>());
        EXPECT_FLOAT_EQ(unit.maxHealth, c.health) << c.level;
        EXPECT_FLOAT_EQ(roster->GetDamageRate(me), c.damage) << "the player, level " << c.level;
        // The roster's own rates are 10 for players and 12 for guns; in a run both targets must
        // give the same figure.
        EXPECT_FLOAT_EQ(roster->GetDamageRate(unit), c.damage) << "a gun, level " << c.level;
    }
}

}  // namespace
}  // namespace game
