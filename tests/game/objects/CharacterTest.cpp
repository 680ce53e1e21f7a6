// Characters: creation data, damage through armour, death, kills and their messages,
// respawn, the wreck and the state stream, in the headless match scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ObjectsHarness.h"
#include "engine/animation/Animation.h"
#include "engine/render/RenderComponents.h"
#include "game/effects/Effect.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

// An aircraft-like build that absorbs a share of every hit.
class DurableCharacter : public Character {
public:
    // In percent of the incoming damage.
    float durability = 20.0f;
    // Returns the amount to take off, not what is left: for a hit of 50 it gives 20 x 50 / 100 =
    // 10, and 40 goes through.
    float CalcDurabilityRate(float damageRate) override { return durability * damageRate / 100; }
};

// No network is set up in this fixture, so every character is controlled here, and damage, deaths
// and kills take effect at once.
class CharacterTest : public ::testing::Test {
protected:
    // Gives a reference, so the tests need no null checks of their own.
    Character& Spawned(bool isPlayer, const std::string& id, const std::string& name,
                       int team = 0) {
        Character* c = h.Spawn(isPlayer, id, name, team);
        if (c == nullptr) {
            ADD_FAILURE() << "no character";
            // There is nothing to refer to after a failed spawn, and the fatal assertions of
            // GoogleTest work only in functions that return void.
            std::abort();
        }
        return *c;
    }
    // An empty owner means that no shooter is named, so such a hit brings nobody a kill.
    static DamageCommand Hit(float rate, DamageType type, const std::string& owner = "") {
        DamageCommand c;
        c.damageOwnerId = owner;
        c.damageRate = rate;
        c.damageType = type;
        return c;
    }
    // The first body stands for all of them; death and respawn show themselves in this tint.
    static engine::Color BodyColor(Character& c) {
        return Deref(c.bodies.front()).material().mainColor;
    }
    ObjectsHarness h;
};

TEST_F(CharacterTest, StartsFromItsCreationData) {
    h.AddTeam(7);
    engine::SceneObject* pad = h.world.CreateObject("Pad");
    pad->transform().SetPosition({40, 0, 10});
    // The slot has to be filled before the character is made, because the creation data carries
    // only the index 3.
    h.spawners.players[3] = pad;
    engine::SceneObject* o =
        h.world.Instantiate(*h.characterTemplate, Vector3(0, 0, 0), engine::Quaternion::identity(),
                            nullptr, Character::CreateData(true, "p1", "Pilot", 2, 3, 7));
    h.Frame();
    Character* c = &Deref(o->GetComponent<Character>());
    EXPECT_TRUE(c->isPlayer);
    EXPECT_EQ(c->playerId, "p1");
    EXPECT_EQ(c->playerName, "Pilot");
    EXPECT_EQ(c->skinId(), 2);
    EXPECT_EQ(Deref(c->bodies.front()).material().mainTexture, c->skins[2].shared());
    EXPECT_EQ(c->spawner(), pad);
    ASSERT_NE(c->team(), nullptr);
    EXPECT_EQ(c->team()->id, 7);
    // Joining works both ways: the character knows its team and the team lists it among its
    // players.
    EXPECT_EQ(c->team()->players.size(), 1u);
    // Layers: the capsule on Controller, the body that projectiles hit on Body.
    EXPECT_EQ(o->layer(), CollisionLayer::Controller);
    EXPECT_EQ(Deref(c->root).layer(), CollisionLayer::Body);
    EXPECT_EQ(Deref(c->root).name(), "root");
    EXPECT_NE(c->rootCollider.get(), nullptr);
    EXPECT_NE(c->rootRigidbody.get(), nullptr);
}

TEST_F(CharacterTest, OutOfRangeOrMalformedCreationDataIsRefused) {
    // Skin 9 of three: the skin stays 0. Team 5 of none: no team, an enemy of everyone.
    Character& c = Spawned(false, "bot1", "Bot", 5);
    engine::SceneObject* o =
        h.world.Instantiate(*h.characterTemplate, Vector3(), engine::Quaternion::identity(),
                            nullptr, Character::CreateData(false, "bot2", "Bot", 9, 0, 0));
    h.Frame();
    Character& skinned = Deref(o->GetComponent<Character>());
    EXPECT_EQ(skinned.skinId(), 0);
    EXPECT_EQ(c.team(), nullptr);
    EXPECT_TRUE(c.IsEnemy(skinned));
    EXPECT_TRUE(skinned.IsEnemy(c));

    // Each row breaks one thing: the number of values, the type of the flag or the type of the id.
    const engine::InstanceData broken[] = {
        {true, std::string("x")},                                   // too short
        {std::string("yes"), std::string("x"), std::string("X"),    //
         std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}},        // flag is a string
        {true, std::uint8_t{1}, std::string("X"), std::uint8_t{0},  //
         std::uint8_t{0}, std::uint8_t{0}},                         // id is a number
    };
    for (const auto& data : broken) {
        engine::SceneObject* b = h.world.Instantiate(*h.characterTemplate, Vector3(),
                                                     engine::Quaternion::identity(), nullptr, data);
        h.Frame();
        const Character& bc = Deref(b->GetComponent<Character>());
        // Two of the rows carry a valid flag set to true, and it still must not be taken over:
        // creation data is accepted whole or not at all.
        EXPECT_FALSE(bc.isPlayer);
        EXPECT_TRUE(bc.playerId.empty());
    }
}

// Having the local user's id is not enough to become the active character; the place must also be
// free. A second one with the same id leaves it as it is.
TEST_F(CharacterTest, TheFirstCharacterOfTheLocalUserIsTheActiveOne) {
    Character& other = Spawned(true, "p2", "Other");
    // Checked before the local user spawns, to show that another player does not fill the place by
    // coming first.
    EXPECT_EQ(Character::active.get(), nullptr);
    Character& me = Spawned(true, "u-1", "Me");
    Character& twin = Spawned(true, "u-1", "Twin");
    EXPECT_EQ(Character::active.get(), &me);
    EXPECT_TRUE(me.isLocalPlayer);
    EXPECT_FALSE(twin.isLocalPlayer);
    EXPECT_FALSE(other.isLocalPlayer);
    EXPECT_TRUE(other.isNetworkPlayer());
    EXPECT_EQ(me.GetUIColor(), h.rules.playerColor());
    EXPECT_EQ(other.GetUIColor(), h.rules.botPlayerColor());
}

// State before a single hit, the hit itself, and the health and armour expected after it.
struct ArmourCase {
    const char* what;
    float health;
    float armor;
    float rate;
    DamageType type;
    float healthAfter;
    float armorAfter;
};

// The share is worked out from the hit and not from the armour left: 50 % for a bullet, 25 % for a
// rocket. The rocket of 40 has 10 absorbed, so 60 health falls to 30. With 30 armour the hit
// without a projectile takes 20 from each, leaving 10 and 40. At zero armour nothing is absorbed.
TEST_F(CharacterTest, ArmourAbsorbsItsShareOfEachHit) {
    const ArmourCase cases[] = {
        // Absorbed = 50 % x 40 = 20 although the armour held only 10.
        {"bullet through thin armour", 60, 10, 40, DamageType::Bullet, 40, 0},
        {"rocket through thin armour", 60, 10, 40, DamageType::Rocket, 30, 0},
        {"no projectile counts as a bullet", 60, 30, 40, DamageType::None, 40, 10},
        {"no armour", 60, 0, 40, DamageType::Bullet, 20, 0},
        {"exactly to zero", 40, 0, 40, DamageType::Bullet, 0, 0},
    };
    for (const ArmourCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh character for each row, since the last row kills and a dead one would take no
        // more damage.
        Character& ch = Spawned(false, "bot", "Bot");
        ch.SetHealthValue(c.health);
        ch.SetArmorValue(c.armor);
        ch.ApplyDamage(Hit(c.rate, c.type));
        EXPECT_FLOAT_EQ(ch.healthValue(), c.healthAfter);
        EXPECT_FLOAT_EQ(ch.armorValue(), c.armorAfter);
        // Reaching exactly zero is already death; nothing below zero is needed.
        EXPECT_EQ(ch.isAlive(), c.healthAfter > 0);
    }
}

TEST_F(CharacterTest, DamageOutsideTheWeaponRangeIsRefused) {
    // The values that are not finite stand beside plain ones because they slip through simple
    // comparisons: a NaN is neither below nor above a limit.
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             0.0f,
                             -5.0f,
                             Character::kMaxDamageRate + 0.5f};
    Character& c = Spawned(false, "bot", "Bot");
    c.MakeFullHealth();
    for (float rate : refused) {
        SCOPED_TRACE(rate);
        c.ApplyDamage(Hit(rate, DamageType::Bullet));
        // Checked after each value, so the trace names the one that got through.
        EXPECT_FLOAT_EQ(c.healthValue(), 400.0f);
    }
    // The upper limit belongs to the allowed range. The loss from 400 to 300 shows that it is 100.
    c.ApplyDamage(Hit(Character::kMaxDamageRate, DamageType::Bullet));
    EXPECT_FLOAT_EQ(c.healthValue(), 300.0f);
}

TEST_F(CharacterTest, DeadCharactersAndFinishedMatchesTakeNoDamage) {
    Character& c = Spawned(false, "bot", "Bot");
    c.MakeFullHealth();
    h.rules.completed = true;
    c.ApplyDamage(Hit(50, DamageType::Bullet));
    EXPECT_FLOAT_EQ(c.healthValue(), 400.0f);
    // Cleared again, so that the second refusal can come only from the death.
    h.rules.completed = false;
    c.Dead();
    c.ApplyDamage(Hit(50, DamageType::Bullet));
    EXPECT_FLOAT_EQ(c.healthValue(), 0.0f);
    EXPECT_TRUE(c.isDead());
}

TEST_F(CharacterTest, AProjectileHitTakesOffDurabilityAndCountsTheShootersHit) {
    Character& me = Spawned(true, "u-1", "Me");
    engine::SceneObject& o = Deref(h.world.CreateObject("Durable"));
    // Built by hand and not from the character template, so there is no creation data; the maximum
    // and the id are set here instead.
    auto* target = o.AddComponent<DurableCharacter>();
    target->maxHealth = 100;
    target->MakeFullHealth();
    target->playerId = "tough";
    h.Frame();

    target->ApplyBulletDamage(&me, 50, DamageType::Bullet, o.transform().position(), Vector3::up());
    EXPECT_FLOAT_EQ(target->healthValue(), 60.0f);  // 50 - 20 % of 50
    EXPECT_EQ(me.stats.hits, 1);
    ASSERT_EQ(h.Feed().hitMarkers.size(), 1u);
    // The marker shows the damage that got through, after durability, and not the 50 of the
    // projectile.
    EXPECT_FLOAT_EQ(h.Feed().hitMarkers[0], 40.0f);

    // Flying into a block: no hit counted, no marker.
    target->OnDamage(10);
    // Durability applies here too: 10 less 20 % is 8, and 60 becomes 52.
    EXPECT_FLOAT_EQ(target->healthValue(), 52.0f);
    EXPECT_EQ(me.stats.hits, 1);
    EXPECT_EQ(h.Feed().hitMarkers.size(), 1u);
}

// The pause is counted from the last shake and not from the last hit. The third hit comes 2.5 s
// after the shake but only 1.5 s after the second hit, and it shakes again.
TEST_F(CharacterTest, TheLocalPlayerHitTwiceWithinTwoSecondsShakesOnce) {
    CameraController& rig = h.MakeCamera({0, 5, -30}, {0, 0, 0});
    // The camera rig gets a frame to start before its shake is used.
    h.Frame();
    CameraShake& shake = Deref(rig.shake);
    Character& me = Spawned(true, "u-1", "Me");
    Character& bot = Spawned(false, "bot", "Bot");
    me.MakeFullHealth();
    bot.MakeFullHealth();

    bot.ApplyDamage(Hit(10, DamageType::Rocket));
    EXPECT_FALSE(shake.isRunning) << "only the local player's hits shake the camera";
    me.ApplyDamage(Hit(10, DamageType::Rocket));
    // A rocket shakes with 0.9, more than the 0.5 of a bullet.
    EXPECT_FLOAT_EQ(shake.startAmount, 0.9f);
    // The time of the last shake tells whether a hit started a new one; the amount alone could
    // not, since it fades.
    const float first = shake.lastShakeTime;
    h.Run(1.0f);
    me.ApplyDamage(Hit(10, DamageType::Bullet));
    EXPECT_EQ(shake.lastShakeTime, first);
    h.Run(1.5f);
    me.ApplyDamage(Hit(10, DamageType::Bullet));
    EXPECT_GT(shake.lastShakeTime, first);
    EXPECT_GE(shake.startAmount, 0.5f);  // a bullet's 0.5 on what is left of the first
    // The flash has no pause: the hit that did not shake is among the three, and the bot's hit is
    // not.
    EXPECT_EQ(h.Feed().flashes, 3) << "every hit on the local player flashes";
}

TEST_F(CharacterTest, ImpactsAndExplosionsAppearOnlyInTheCameraView) {
    h.MakeCamera({0, 5, -30}, {0, 0, 0});
    h.Frame();
    Character& near = Spawned(false, "near", "Near");
    // The effects become children of the character that is hit, so the number of children counts
    // what was made.
    const std::size_t before = near.transform().childCount();
    near.CreateDamageEffect(DamageType::Bullet, near.centerPosition(), Vector3::back());
    near.CreateDamageEffect(DamageType::Rocket, near.centerPosition(), Vector3::back());
    near.CreateDamageEffect(DamageType::None, near.centerPosition(), Vector3::back());
    // Three calls but two effects: damage without a projectile makes none.
    EXPECT_EQ(near.transform().childCount(), before + 2);
    const auto* explosion =
        Deref(near.transform().GetChild(before + 1)).object().GetComponent<Effect>();
    // The explosion came second, so it is the last child, and it takes its scale from the
    // character it belongs to.
    ASSERT_NE(explosion, nullptr);
    EXPECT_FLOAT_EQ(explosion->size, near.explosionSize);

    // Behind the camera, or past 250 m for an impact: nothing is made.
    Character& behind = Spawned(false, "behind", "Behind");
    behind.transform().SetPosition({0, 0, -60});
    Character& far = Spawned(false, "far", "Far");
    // With the camera at z = -30 this is 330 m away, beyond the reach of an impact but within that
    // of an explosion.
    far.transform().SetPosition({0, 0, 300});
    const std::size_t b0 = behind.transform().childCount();
    const std::size_t f0 = far.transform().childCount();
    behind.CreateDamageEffect(DamageType::Rocket, behind.centerPosition(), Vector3::up());
    far.CreateDamageEffect(DamageType::Bullet, far.centerPosition(), Vector3::up());
    far.CreateDamageEffect(DamageType::Rocket, far.centerPosition(), Vector3::up());
    EXPECT_EQ(behind.transform().childCount(), b0);
    EXPECT_EQ(far.transform().childCount(), f0 + 1) << "explosions reach 500 m";
}

TEST_F(CharacterTest, DeathDarkensStopsAndLeavesAWreckThatIsHiddenLater) {
    Character& bot = Spawned(false, "bot", "Bot");
    Character& me = Spawned(true, "u-1", "Me");
    bot.MakeFullHealth();
    // A heavy hit that the bot survives, so the death comes from the bullet further down, after
    // the health is cut to 1.
    bot.ApplyDamage(Hit(100, DamageType::Rocket));
    bot.SetHealthValue(1);
    bot.ApplyDamage(Hit(10, DamageType::Bullet));
    EXPECT_TRUE(bot.isDead());
    EXPECT_FLOAT_EQ(bot.healthValue(), 0.0f);
    EXPECT_EQ(BodyColor(bot), engine::Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_FALSE(Deref(bot.controller).enabled());
    ASSERT_NE(bot.smoke(), nullptr) << "the wreck smokes near the camera";
    // The smoke hangs on the root and not on the character's own object, because the root is the
    // part that falls as a wreck.
    EXPECT_EQ(Deref(bot.smoke()).parent(), bot.root.get());

    me.Dead();
    // 29 s and then 1.5 s enclose the moment of hiding, which is due about 30 s after the death.
    h.Run(29.0f);
    EXPECT_TRUE(bot.visibility());
    h.Run(1.5f);
    EXPECT_FALSE(bot.visibility());
    EXPECT_FALSE(Deref(bot.bodies.front()).enabled());
    // A hidden wreck must not go on smoking.
    EXPECT_EQ(bot.smoke(), nullptr);
    // The local player's wreck stays.
    EXPECT_TRUE(me.visibility());
    // Brought back all the same (by its owner's state stream), it shows again.
    bot.Respawn();
    // Coming back has to undo the hiding as well as the death, or the character would fight on
    // unseen.
    EXPECT_TRUE(bot.visibility());
    EXPECT_TRUE(Deref(bot.bodies.front()).enabled());
}

// A wreck holds still: its animation stops with it and starts again when it comes back.
TEST_F(CharacterTest, DeathStopsTheAnimatorAndRespawnStartsItAgain) {
    std::string text = testing::kTestCharacter;
    const std::string sound = R"({"type": "SoundSource"})";
    // Adds an Animator behind the sound source in the template's text, so the rest stays that of
    // the usual test character.
    text.replace(text.find(sound), sound.size(), sound + R"(, {"type": "Animator"})");
    std::unique_ptr<engine::SceneObject> animated(
        h.db.ParseTemplate(text, "tests/AnimatedCharacter.json"));
    ASSERT_NE(animated, nullptr);
    // Both kinds are tried, as the animation has to stop and restart for players and bots alike.
    for (const bool isPlayer : {true, false}) {
        SCOPED_TRACE(isPlayer ? "player" : "bot");
        engine::SceneObject& o = Deref(h.world.Instantiate(
            *animated, Vector3{0, 20, 0}, engine::Quaternion::identity(), nullptr,
            Character::CreateData(isPlayer, isPlayer ? "u-2" : "bot", "Anim", 0, 0, 0)));
        h.Frame();
        Character& c = Deref(o.GetComponent<Character>());
        const engine::Animator& animator = Deref(o.GetComponent<engine::Animator>());
        EXPECT_TRUE(animator.enabled());
        c.Dead();
        EXPECT_FALSE(animator.enabled());
        h.Frame();
        c.Respawn();
        EXPECT_TRUE(animator.enabled());
    }
    // The template was parsed but never put into a world, so it is deleted by hand. release()
    // gives up the pointer first, which keeps it from being deleted twice.
    engine::SceneObject::DeleteDetached(animated.release());
}

TEST_F(CharacterTest, KillMessagesDependOnWhoIsLocal) {
    // The line has to exist before the first kill, since the messages are read back from it.
    h.MessageLine();
    Character& me = Spawned(true, "u-1", "Me");
    Character& a = Spawned(true, "a", "Alpha");
    Character& b = Spawned(false, "b", "Bravo");

    // The local player destroys a bot: its name in red, a kill for the local player.
    b.SetHealthValue(5);
    // The shooter is named by its id alone, and the victim looks up the character from it.
    b.ApplyDamage(Hit(10, DamageType::Bullet, "u-1"));
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "Bravo Destroyed");
    EXPECT_EQ(me.stats.kills, 1);
    EXPECT_EQ(h.Feed().destroyed, std::vector<std::string>{"b"});

    // Two others: a kill-board entry; offline every character is ours, so A's kill counts.
    a.SetHealthValue(5);
    // Spawned here, so that both killer and victim are others than the local player.
    Character& c = Spawned(false, "c", "Charlie");
    c.SetHealthValue(5);
    c.ApplyDamage(Hit(10, DamageType::Rocket, "a"));
    EXPECT_EQ(h.Feed().kills, std::vector<std::string>{"a>c"});
    EXPECT_EQ(a.stats.kills, 1);

    // The local player destroyed by A.
    me.SetHealthValue(5);
    me.ApplyDamage(Hit(10, DamageType::Bullet, "a"));
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "You Destroyed by Alpha");
    // The second kill of A, after Charlie; a victim on this client does not change who gets it.
    EXPECT_EQ(a.stats.kills, 2);
}

TEST_F(CharacterTest, ACrashCountsNoKillAndAKillCountsOncePerLife) {
    h.MessageLine();
    Character& me = Spawned(true, "u-1", "Me");
    Character& a = Spawned(true, "a", "Alpha");
    me.Dead();
    // The victim's own id with no projectile is how a crash is reported: a message is shown, but
    // nobody gains a kill.
    me.WriteKill("u-1", DamageType::None);
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "Destroyed");
    EXPECT_EQ(me.stats.kills, 0);

    // A's bullet and a late crash report of the same death: one kill.
    a.SetHealthValue(5);
    a.ApplyDamage(Hit(10, DamageType::Bullet, "u-1"));
    // Repeats the report for a death that has already been counted.
    a.WriteKill("u-1", DamageType::Bullet);
    EXPECT_EQ(me.stats.kills, 1);

    // A new life, a new kill.
    a.Respawn();
    // Respawn gives back the full 400, so it takes four hits of 100 to end the new life.
    a.ApplyDamage(Hit(100, DamageType::Rocket, "u-1"));
    a.ApplyDamage(Hit(100, DamageType::Rocket, "u-1"));
    a.ApplyDamage(Hit(100, DamageType::Rocket, "u-1"));
    a.ApplyDamage(Hit(100, DamageType::Rocket, "u-1"));
    EXPECT_TRUE(a.isDead());
    // One kill from each of A's two lives.
    EXPECT_EQ(me.stats.kills, 2);

    // A killer that left: only the victim's own message, no kill.
    Character& b = Spawned(true, "b", "Bravo");
    me.Respawn();
    me.SetHealthValue(5);
    // No character has this id, so the message has no name to show and falls back to that of a
    // crash.
    me.ApplyDamage(Hit(10, DamageType::Bullet, "gone"));
    EXPECT_TRUE(me.isDead());
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "Destroyed");
    EXPECT_EQ(b.stats.kills, 0);
}

// The same call has two outcomes: the local player reads a message about itself, and anyone else
// becomes an entry on the board.
TEST_F(CharacterTest, ZoneDeathsGoToTheMessageLineOrTheKillBoard) {
    h.MessageLine();
    Character& me = Spawned(true, "u-1", "Me");
    Character& a = Spawned(true, "a", "Alpha");
    me.WriteZoneDead();
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "You out of play zone");
    a.WriteZoneDead();
    EXPECT_EQ(h.Feed().zoneDeaths, std::vector<std::string>{"a"});
}

TEST_F(CharacterTest, RespawnPutsAPlayerBackAtItsSpawnerWhole) {
    engine::SceneObject* pad = h.world.CreateObject("Pad");
    pad->transform().SetPosition({100, 5, -20});
    // A quarter turn about the vertical axis, so that facing along +x after the respawn can come
    // only from the pad.
    pad->transform().SetRotation(engine::Quaternion::Euler({0, 90, 0}));
    h.spawners.players[1] = pad;
    engine::SceneObject* o =
        h.world.Instantiate(*h.characterTemplate, Vector3(0, 50, 0), engine::Quaternion::identity(),
                            nullptr, Character::CreateData(true, "p1", "Pilot", 0, 1, 0));
    h.Frame();
    Character& c = Deref(o->GetComponent<Character>());
    engine::SceneObject& root = Deref(c.root);
    // The root's place in the character before the fall; the respawn has to restore exactly this.
    const Vector3 rest = root.transform().localPosition();

    c.Dead();
    // Hands the root over to physics with a starting velocity: it changes layer and stops being
    // kinematic, so gravity can pull it down.
    c.StartRagdoll(Vector3(0, 0, 10));
    EXPECT_EQ(root.layer(), CollisionLayer::DeadBody);
    EXPECT_FALSE(Deref(c.rootRigidbody).isKinematic);
    h.Run(1.0f);
    EXPECT_LT(root.transform().position().y, 50.0f) << "the wreck falls";
    // The root moved relative to its character, which is why putting back the character alone
    // would leave the body displaced.
    EXPECT_NE(root.transform().localPosition(), rest);

    c.Respawn();
    EXPECT_TRUE(c.isAlive());
    EXPECT_FLOAT_EQ(c.healthValue(), 400.0f);
    EXPECT_EQ(o->transform().position(), Vector3(100, 5, -20));
    EXPECT_LT(Vector3::Angle(o->transform().forward(), Vector3::right()), 0.1f);
    EXPECT_EQ(root.layer(), CollisionLayer::Body);
    // Kinematic again, or gravity would pull the body off the living character.
    EXPECT_TRUE(Deref(c.rootRigidbody).isKinematic);
    EXPECT_EQ(root.transform().localPosition(), rest);
    EXPECT_EQ(BodyColor(c), engine::Color::white());
    EXPECT_TRUE(Deref(c.controller).enabled());
    // Counts the respawns, starting from 0. It tells one death from the next, so that each can be
    // credited once.
    EXPECT_EQ(c.life(), 1);
}

TEST_F(CharacterTest, TheStateStreamCarriesLifeHealthAndStatistics) {
    Character& c = Spawned(false, "bot", "Bot");
    c.SetHealthValue(57.9f);
    // New statistics bound to this character, so the values below start from a known state.
    c.stats = PlayerStats(&c);
    c.stats.kills = 2;
    c.stats.hits = 17;
    c.stats.crates = 5;
    c.stats.rank = 3;
    const CharacterNetworkData s = c.GetNetworkData();
    EXPECT_TRUE(s.isAlive);
    EXPECT_EQ(s.health, 57);
    EXPECT_EQ(s.kills, 2);
    EXPECT_EQ(s.hits, 17);
    EXPECT_EQ(s.crates, 5);
    EXPECT_EQ(s.rank, 3);

    // Told it is dead while alive here: it dies first (dark tint), then takes the values.
    Character& remote = Spawned(false, "remote", "Remote");
    CharacterNetworkData dead;
    dead.isAlive = false;
    dead.health = 0;
    dead.deaths = 4;
    remote.ApplyNetworkData(dead);
    // The order matters: dying resets things of its own, so the received values are written after
    // it or they could be lost.
    EXPECT_TRUE(remote.isDead());
    EXPECT_EQ(BodyColor(remote), engine::Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(remote.stats.deaths, 4);

    CharacterNetworkData alive;
    alive.isAlive = true;
    alive.health = 250;
    remote.ApplyNetworkData(alive);
    EXPECT_TRUE(remote.isAlive());
    // Coming back goes through a real respawn, which raises the life count and clears the dark
    // tint.
    EXPECT_EQ(remote.life(), 1);
    // A respawn alone would leave 400. The 250 shows that the received health is applied after it.
    EXPECT_FLOAT_EQ(remote.healthValue(), 250.0f);
    EXPECT_EQ(BodyColor(remote), engine::Color::white());
}

// Overrides the callback with a counter, so that a second call would show as well as a missing
// one.
class CountingCharacter : public Character {
public:
    int uiReady = 0;
    void OnUIReady() override { ++uiReady; }
};

// The five frames before the flag is set show that the call waits; the three after it show that it
// is not repeated.
TEST_F(CharacterTest, OnUIReadyRunsOnceOnTheFirstFrameTheHudIsReady) {
    auto* c = Deref(h.world.CreateObject("Counting")).AddComponent<CountingCharacter>();
    h.Frames(5);
    EXPECT_EQ(c->uiReady, 0);
    Game::isUIReady() = true;
    h.Frames(3);
    EXPECT_EQ(c->uiReady, 1);
}

TEST_F(CharacterTest, FiringHidesTheOwnBodyForAMoment) {
    Character& c = Spawned(true, "p1", "P");
    c.DisableCollider(0.1f);
    EXPECT_FALSE(Deref(c.rootCollider).enabled());
    // Twice the 0.1 s asked for, so the collider must be back whatever the length of a frame.
    h.Run(0.2f);
    EXPECT_TRUE(Deref(c.rootCollider).enabled());
}

// Height is dropped and the rest is taken relative to the way the body faces, with y as forward
// and x as right. Climbing at 3 while moving left at 10 still gives a clean (-1, 0).
TEST_F(CharacterTest, PlanarMoveDirectionIsRelativeToTheBody) {
    Character& c = Spawned(false, "bot", "Bot");
    struct Case {
        Vector3 velocity;
        engine::Vector2 expected;
    };
    const Case cases[] = {
        {{0, 5, 0}, {0, 0}},      // straight up: no planar motion
        {{0.1f, 0, 10}, {0, 1}},  // within the forward cone
        {{10, 0, 0}, {1, 0}},     // to the right
        {{-10, 3, 0}, {-1, 0}},   // to the left, climbing
        {{0, 0, -10}, {0, -1}},   // backwards
    };
    for (const Case& k : cases) {
        const engine::Vector2 d = c.Get2DMoveDirection(k.velocity, 10.0f);
        // The tolerance is tight enough to test the cone: merely normalized, the second row would
        // give an x of about 0.01, a hundred times too much, so the direction must snap to
        // straight ahead.
        EXPECT_NEAR(d.x, k.expected.x, 1e-4f);
        EXPECT_NEAR(d.y, k.expected.y, 1e-4f);
    }
}

}  // namespace
}  // namespace game
