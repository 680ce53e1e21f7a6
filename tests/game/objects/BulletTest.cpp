// Projectiles: a character fires each weapon at another and the damage arrives through
// armour; the fall-off over distance; team-mates, remote copies and broken inputs deal
// nothing; hits on scenery make their effects; a projectile goes away once however often it
// is told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "WeaponsHarness.h"
#include "game/data/DataTestSupport.h"
#include "game/effects/Effect.h"
#include "game/effects/Impact.h"
#include "game/effects/SoundManager.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// The tests share one pattern: spawn a shooter and perhaps a target, mount a weapon, fire, and
// step frames until the projectiles are gone. Damage is then read from the target's vitals and
// from the shooter's statistics.
class BulletTest : public ::testing::Test {
protected:
    // Shooter and target 100 m apart at 20 m height, facing each other.
    Character& Shooter(bool isPlayer = true, int team = 0) {
        // The id "u-1" is that of the local user, so a player shooter is this client's own
        // character.
        return Deref(h.Spawn(isPlayer, isPlayer ? "u-1" : "bot-1", "Shooter", team, {0, 20, 0}));
    }
    // A player with another id than the shooter's. Health and armour are filled here, so the tests
    // can measure damage from the maximums.
    Character& Target(int team = 0) {
        Character& t = Deref(h.Spawn(true, "p2", "Target", team, {0, 20, 100}));
        t.MakeFullHealth();
        t.MakeFullArmor();
        return t;
    }
    // Armour takes a part of each hit and health the rest, so the sum shows the whole damage
    // however it was split.
    static float Vitals(const Character& c) { return c.healthValue() + c.armorValue(); }
    // Flies until every projectile is gone (at most five seconds).
    void Fly() {
        // Stops at the first frame without projectiles. The cap of 250 frames of 20 ms keeps a
        // projectile that never goes away from hanging the test; the expectations after the call
        // then show what went wrong.
        for (int i = 0; i < 250 && !h.Bullets().empty(); ++i) {
            h.Frame();
        }
    }
    Vector3 Aim(const Character& target) const { return target.centerPosition(); }

    WeaponsHarness h;
};

// The player's rows expect the rates of the weapon templates, 12 and 84. The bots' rows all expect
// 9, the bot rate set below, whatever weapon is mounted.
TEST_F(BulletTest, EachWeaponHitsAnotherCharacterThroughItsArmour) {
    struct Case {
        const char* path;
        bool player;  // else a bot of this client, paid by the bot rates
        float expectedDamage;
        DamageType type;
    };
    const Case cases[] = {
        {"Weapons/wpn_mg_m30", true, 12.0f, DamageType::Bullet},
        {"Weapons/wpn_rl_hydra", true, 84.0f, DamageType::Rocket},
        {"Weapons/wpn_rl_viper", true, 84.0f, DamageType::Rocket},
        {"Weapons/wpn_bot_m30", false, 9.0f, DamageType::Bullet},
        {"Weapons/wpn_aa_twin23", false, 9.0f, DamageType::Bullet},
        {"Weapons/wpn_ugv_mg", false, 9.0f, DamageType::Bullet},
        {"Weapons/wpn_ugv_rockets", false, 9.0f, DamageType::Rocket},
        {"Weapons/wpn_boat_cannon", false, 9.0f, DamageType::Bullet},
    };
    h.botRates.rate = 9.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        Character& shooter = Shooter(k.player);
        Character& target = Target();
        WeaponBase& w = h.Mount(shooter, k.path);
        // Takes the shooter's own body out of the way for 0.1 s, so that the round does not strike
        // the one who fires it.
        shooter.DisableCollider(0.1f);
        const float before = Vitals(target);
        // Baselines are taken after the spawn and before the shot, so the checks measure this
        // round alone.
        const float armourBefore = target.armorValue();
        const int hitsBefore = shooter.stats.hits;
        if (auto* heli = dynamic_cast<WeaponHeli*>(&w)) {
            // One round in the magazine means one projectile, which the size check below relies
            // on.
            heli->magazineAmmoCount = 1;
            heli->FireSingle(Aim(target));
        } else {
            Deref(dynamic_cast<WeaponAntiAircraft*>(&w)).Fire(Aim(target));
        }
        // Checked before any frame runs, while the projectile is sure to be there for its type to
        // be read.
        ASSERT_EQ(h.Bullets().size(), 1u);
        EXPECT_EQ(h.Bullets().front()->GetDamageType(), k.type);
        Fly();
        EXPECT_NEAR(before - Vitals(target), k.expectedDamage, 1e-3f);
        // Armour takes half of a round, a quarter of a rocket.
        const float share = k.type == DamageType::Rocket ? 0.25f : 0.5f;
        // A rocket of 84 takes 21 from the armour and 63 from the health; a bullet of 12 takes 6
        // from each.
        EXPECT_NEAR(armourBefore - target.armorValue(), k.expectedDamage * share, 1e-3f);
        EXPECT_EQ(shooter.stats.hits, hitsBefore + 1);
        // The next row spawns characters with the same ids, so this pair is destroyed and a frame
        // run before it starts.
        h.world.Destroy(&shooter.object());
        h.world.Destroy(&target.object());
        h.Frame();
    }
}

TEST_F(BulletTest, RepeatedHitsKillOnceAndTheKillIsCounted) {
    Character& shooter = Shooter();
    Character& target = Target();
    // Without armour the full 100 of each rocket reaches the health, which makes the number of
    // hits needed exact.
    target.SetArmorValue(0.0f);
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_rl_hydra");
    w.damageRate = 100.0f;
    w.magazineAmmoCount = 12;
    // The loop ends with the target's life; six rounds of fire are only an upper limit, so a
    // target that cannot be killed fails the test instead of hanging it.
    for (int i = 0; i < 6 && target.isAlive(); ++i) {
        // Repeated for every salvo, because the collider comes back after 0.1 s.
        shooter.DisableCollider(0.1f);
        w.FireMulti(Aim(target) + Vector3(-1, 0, 0), Aim(target) + Vector3(1, 0, 0));
        Fly();
    }
    EXPECT_TRUE(target.isDead());
    EXPECT_EQ(shooter.stats.kills, 1);
    EXPECT_EQ(shooter.stats.hits, 4);  // 400 health: four rockets
    // Shots at the wreck deal nothing more.
    shooter.DisableCollider(0.1f);
    w.FireMulti(Aim(target), Aim(target));
    Fly();
    EXPECT_EQ(shooter.stats.hits, 4);
    EXPECT_EQ(shooter.stats.kills, 1);
}

// Within the effective range a machine gun deals its full rate; beyond it the rate shrinks as
// range over distance, down to a quarter. For 20 with range 100: at 160 m 20 x 100 / 160 = 12.5,
// while at 1000 m the quotient gives 2 and the floor holds it at 5. A range that is zero, negative
// or NaN means no fall-off, a rocket has none, and a rate that is negative or NaN deals 0.
TEST_F(BulletTest, MachineGunDamageFallsOffPastItsRangeAndNeverGoesNaN) {
    Character& shooter = Shooter();
    Character& target = Target();
    WeaponBase& w = h.Mount(shooter, "Weapons/wpn_mg_m30");
    // The bullet is not fired. Its fields are filled by hand and GetDamageRate is called directly,
    // so no flight or collision disturbs the distances.
    engine::SceneObject* o = h.world.CreateObject("Probe");
    auto& b = Deref(o->AddComponent<Bullet>());
    b.owner = &shooter;
    b.weapon = &w;
    // The distance flown is measured from here, so the z position given to the probe below is the
    // distance itself.
    b.start = Vector3::zero();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        WeaponType type;
        float base, range, distance, expected;
    };
    const Case cases[] = {
        {WeaponType::MachineGun, 20, 100, 80, 20},
        {WeaponType::MachineGun, 20, 100, 160, 12.5f},
        {WeaponType::MachineGun, 20, 100, 1000, 5},
        {WeaponType::MachineGun, 20, 100, 0, 20},
        {WeaponType::MachineGun, 20, 0, 1000, 20},
        {WeaponType::MachineGun, 20, -5, 1000, 20},
        {WeaponType::MachineGun, 20, nan, 1000, 20},
        {WeaponType::RocketLauncher, 20, 100, 1000, 20},
        {WeaponType::MachineGun, nan, 100, 50, 0},
        {WeaponType::MachineGun, -3, 100, 50, 0},
        {WeaponType::MachineGun, 12, 250, 500, 6},
    };
    for (const Case& k : cases) {
        // The row overwrites the mounted weapon's own values; the bullet reads them through its
        // weapon at the moment of the call.
        w.type = k.type;
        w.damageRate = k.base;
        w.effectiveRange = k.range;
        o->transform().SetPosition({0, 0, k.distance});
        const float rate = b.GetDamageRate(target);
        EXPECT_FALSE(std::isnan(rate));
        EXPECT_NEAR(rate, k.expected, 1e-4f) << k.base << " " << k.range << " at " << k.distance;
    }
    // A bot's rate comes from the bot rates, with the same fall-off; none set: nothing.
    Character& bot = Shooter(false);
    b.owner = &bot;
    w.type = WeaponType::MachineGun;
    w.effectiveRange = 100;
    o->transform().SetPosition({0, 0, 200});
    h.botRates.rate = 16.0f;
    // 200 m is twice the range, so 16 becomes 8. The weapon still holds 12 from the last row,
    // which would give 6; the result shows that the bot rate replaces it.
    EXPECT_NEAR(b.GetDamageRate(target), 8.0f, 1e-4f);
    h.world.Set<BotDamageRates>(nullptr);
    EXPECT_EQ(b.GetDamageRate(target), 0.0f);
    // Without an owner or a weapon there is nothing to deal either.
    b.weapon.Reset();
    EXPECT_EQ(b.GetDamageRate(target), 0.0f);
}

TEST_F(BulletTest, TeamMatesAreNotDamagedButTheGroundStillShowsTheHit) {
    // The team is made first, as the characters look it up by number when they spawn.
    h.AddTeam(1);
    Character& shooter = Shooter(true, 1);
    Character& mate = Target(1);
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_mg_m30");
    // One round for the mate and one for the ground.
    w.magazineAmmoCount = 2;
    shooter.DisableCollider(0.1f);
    w.FireSingle(Aim(mate));
    Fly();
    // Target() filled the vitals, so any damage at all would show as a health below the maximum.
    EXPECT_EQ(mate.healthValue(), mate.maxHealth);
    EXPECT_EQ(shooter.stats.hits, 0);
    // A round into the ground makes the soil impact.
    h.MakeCamera({0, 30, -20}, {0, 0, 60});
    w.FireSingle({0, 0, 60});
    Fly();
    EXPECT_EQ(h.world.FindObjectsOfType<Impact>().size(), 1u);
}

// Limit 2 suppresses the impact and limit 1 allows it. The second shot repeats the first with the
// same gun, so the setting is the only difference.
TEST_F(BulletTest, LowestTextureQualityMakesNoImpacts) {
    // Puts settings of the test's own into the world; it has to outlive both shots.
    test::WorldProfile profile(h.world);
    profile.settings = std::make_unique<Settings>();
    profile.settings->masterTextureLimit = 2;
    Character& shooter = Shooter();
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_mg_m30");
    w.magazineAmmoCount = 2;
    h.MakeCamera({0, 30, -20}, {0, 0, 60});
    w.FireSingle({0, 0, 60});
    Fly();
    EXPECT_TRUE(h.world.FindObjectsOfType<Impact>().empty());
    // Changed between two shots in one scene, so the limit must be looked up while the match runs
    // and not kept from its start.
    profile.settings->masterTextureLimit = 1;
    w.FireSingle({0, 0, 60});
    Fly();
    EXPECT_EQ(h.world.FindObjectsOfType<Impact>().size(), 1u);
}

TEST_F(BulletTest, RocketsExplodeOnScenery) {
    Character& shooter = Shooter();
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_rl_viper");
    w.magazineAmmoCount = 1;
    h.MakeCamera({0, 30, -20}, {0, 0, 60});
    w.FireSingle({0, 0, 60});
    Fly();
    const auto effects = h.world.FindObjectsOfType<Effect>();
    ASSERT_EQ(effects.size(), 1u);
    // The size sets the rocket's explosion apart from an effect left at some other scale, and the
    // count before it shows that one hit makes one explosion.
    EXPECT_FLOAT_EQ(effects.front()->size, 1.4f);
}

TEST_F(BulletTest, ARemoteCopyNeverDealsDamage) {
    // Another client's player fires at our character: the copy here is only a visual.
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 100}));
    me.MakeFullHealth();
    Character& remote = Deref(h.Spawn(true, "p2", "Two", 0, {0, 20, 0}));
    auto& w = h.Mount<WeaponHeli>(remote, "Weapons/wpn_mg_m30");
    h.MakeCamera({0, 25, 90}, {0, 20, 0});
    // The second argument is the aim of the right muzzle. A zero vector means no round from that
    // side, so the call makes a single projectile, as checked next.
    w.SpawnBullet(Vector3::zero(), me.centerPosition());
    ASSERT_EQ(h.Bullets().size(), 1u);
    h.Frame();
    EXPECT_FALSE(h.Bullets().front()->isLocal);
    Fly();
    // The shot was aimed at the centre of this character, so its full health comes from the copy
    // being harmless and not from a miss.
    EXPECT_EQ(me.healthValue(), me.maxHealth);
    EXPECT_EQ(remote.stats.hits, 0);
}

TEST_F(BulletTest, DestroyingTwiceIsHarmlessAndTheTrailStaysBehind) {
    Character& shooter = Shooter();
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_rl_hydra");
    h.MakeCamera({0, 30, -20}, {0, 20, 100});
    // Aimed 300 m out with nobody in the way, so the rocket is still flying after the five frames
    // below.
    w.SpawnBullet({0, 20, 300}, Vector3::zero());
    h.Frames(5);
    Bullet& b = Deref(h.Bullets().front());
    // The trail is looked up while it is still a child of the rocket. The handle is safe to ask
    // later, since it reads null once the object is gone.
    engine::ObjectRef smoke = b.object().FindChild("smoke");
    ASSERT_NE(smoke.get(), nullptr);
    b.Destroy();
    // Comes before the frame on purpose: the object still exists, and the second call must neither
    // fail nor hand off the trail again.
    b.Destroy();
    h.Frame();
    EXPECT_TRUE(h.Bullets().empty());
    // The trail was handed off: it lives a moment on its own, then goes.
    ASSERT_NE(smoke.get(), nullptr);
    // Without a parent the trail is not taken down together with the rocket.
    EXPECT_EQ(Deref(smoke.get()).parent(), nullptr);
    h.Run(1.2f);
    EXPECT_EQ(smoke.get(), nullptr);
}

TEST_F(BulletTest, ShotsWithoutSpeedOrTargetStayPutAndExpire) {
    Character& shooter = Shooter();
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_mg_m30");
    // A speed of zero and, further down, one of NaN: neither may turn into a movement or a broken
    // position.
    w.bulletSpeed = 0.0f;
    // Read before firing, as the place where both rounds must stay.
    const Vector3 exit = Deref(w.bulletExitR.get()).transform().position();
    w.SpawnBullet(Vector3::zero(), {0, 20, 100});
    w.bulletSpeed = std::numeric_limits<float>::quiet_NaN();
    w.SpawnBullet(Vector3::zero(), exit);  // a target at the muzzle: no direction
    h.Frames(10);
    for (Bullet* b : h.Bullets()) {
        EXPECT_FALSE(std::isnan(b->position().x));
        // A tolerance of one millimetre: a round that moved at any real speed would be far outside
        // it after ten frames.
        EXPECT_LT(Vector3::Distance(b->position(), exit), 1e-3f);
    }
    // Resting rounds hit nothing, so only their lifetime can remove them. It must be over within
    // these two seconds.
    h.Run(2.0f);
    EXPECT_TRUE(h.Bullets().empty());
}

TEST_F(BulletTest, AHitAfterTheShooterIsGoneDealsNothing) {
    Character& shooter = Shooter();
    Character& target = Target();
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_rl_hydra");
    shooter.DisableCollider(0.1f);
    w.SpawnBullet(Aim(target), Vector3::zero());
    // Lets the rocket start its flight before the shooter goes; with 100 m to cover it is still on
    // its way.
    h.Frame();
    h.world.Destroy(&shooter.object());
    Fly();
    EXPECT_EQ(target.healthValue(), target.maxHealth);
    // Checked along with the health, because armour would take a quarter of a rocket's damage.
    EXPECT_EQ(target.armorValue(), target.maxArmor);
}

// The same shot is fired twice, at a round trip of 600 and then of 500. The slow one is neither
// sent nor counted for the shooter; the other is both, so 500 is still accepted.
TEST_F(BulletTest, ALaggingConnectionDealsNoDamageOnline) {
    struct SlowRoom : testing::RoomNetwork {
        using RoomNetwork::RoomNetwork;
        int rtt = 600;
        int roundTripTime() const override { return rtt; }
    };
    SlowRoom net(h.world);
    Character& shooter = Shooter();
    Character& target = Target();
    // The target belongs to another client, so damage has to leave as a command, which the network
    // records in its list of sent messages.
    net.SetOwnerOf(target, 2);
    auto& w = h.Mount<WeaponHeli>(shooter, "Weapons/wpn_mg_m30");
    // Counts afresh at each call, over everything sent so far; the 1 expected at the end therefore
    // includes the first shot's 0.
    auto damageSent = [&] {
        return std::count_if(net.sent.begin(), net.sent.end(),
                             [](const auto& m) { return m.name == "CmdApplyDamage"; });
    };
    shooter.DisableCollider(0.1f);
    w.SpawnBullet(Aim(target), Vector3::zero());
    Fly();
    EXPECT_EQ(damageSent(), 0);
    EXPECT_EQ(shooter.stats.hits, 0);
    net.rtt = 500;
    shooter.DisableCollider(0.1f);
    w.SpawnBullet(Aim(target), Vector3::zero());
    Fly();
    EXPECT_EQ(damageSent(), 1);
    EXPECT_EQ(shooter.stats.hits, 1);
}

TEST_F(BulletTest, ABotRoundPassingCloseWhooshesOnceAndOurOwnNever) {
    // The round flies along x = 0 at a height of 20, so it passes the camera at a distance of 5 m.
    h.MakeCamera({5, 20, 50}, {0, 20, 0});
    engine::SceneObject& manager = Deref(h.world.CreateObject("SoundManager"));
    // Inactive while it is put together, so that the manager wakes with its sound template already
    // set.
    manager.SetActive(false);
    manager.AddComponent<SoundManager>()->soundObject = h.db.LoadTemplate("Showcase/OneShot");
    manager.SetActive(true);
    auto countSounds = [&] { return h.world.FindObjectsOfType<SoundObject>().size(); };
    Character& bot = Shooter(false);
    auto& botGun = h.Mount<WeaponHeli>(bot, "Weapons/wpn_bot_m30");
    // The gun's own sound is removed, which leaves the passing round as the one source of sounds
    // to count.
    botGun.soundFire = {};
    botGun.SpawnBullet({0, 20, 300}, Vector3::zero());
    h.Frames(10);
    EXPECT_EQ(countSounds(), 1u);
    // The round may already be gone. If it still flies, its flag must be set, as that is what
    // keeps it from sounding again.
    EXPECT_TRUE(h.world.FindObjectsOfType<Bullet>().empty() ||
                h.world.FindObjectsOfType<Bullet>().front()->soundWaveCreated);
    // Time for the bot's round and its sound to end before the second half.
    h.Run(3.0f);
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 0}));
    auto& myGun = h.Mount<WeaponHeli>(me, "Weapons/wpn_mg_m30");
    myGun.soundFire = {};
    // Compared with a baseline instead of zero, so a sound still left from the first half does no
    // harm.
    const std::size_t before = countSounds();
    myGun.SpawnBullet({0, 20, 300}, Vector3::zero());
    h.Frames(10);
    EXPECT_EQ(countSounds(), before);
}

TEST_F(BulletTest, TheCapsuleShotHitsAtItsTargetPoint) {
    Character& shooter = Shooter();
    Character& target = Target();
    WeaponBase& w = h.Mount(shooter, "Weapons/wpn_mg_m30");
    engine::SceneObject* o = h.world.CreateObject("Shot2");
    // The object stays inactive until every field is filled, so the projectile does not start with
    // its owner, target or direction missing.
    o->SetActive(false);
    auto& b = Deref(o->AddComponent<Bullet2>());
    b.owner = &shooter;
    b.weapon = &w;
    b.speed = 400.0f;
    b.start = {0, 21, 2};
    // The aim point is inside the target's hull: the capsule there finds it.
    b.target = target.centerPosition();
    // Normalized, because the speed is held in a field of its own and a longer vector would
    // distort it.
    b.direction = (b.target - b.start).normalized();
    o->SetActive(true);
    Fly();
    // 12 is the rate of this gun, seen in full on health and armour together.
    EXPECT_NEAR(Vitals(target), target.maxHealth + target.maxArmor - 12.0f, 1e-3f);
    EXPECT_EQ(shooter.stats.hits, 1);
}

}  // namespace
}  // namespace game
