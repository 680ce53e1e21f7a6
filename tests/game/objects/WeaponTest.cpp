// Weapons and pivots: the shipped templates, readiness, reload, the twin gun's alternation,
// where shots are made, the turret's aim, pivots, and the shot command's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WeaponsHarness.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// Mounts the game's weapon templates on spawned characters and checks them from loading to firing,
// then does the same for shots that arrive as network commands. The direct tests call the weapon
// and read back its magazine, its clock-based readiness and the bullets found in the world. The
// command tests build on a second fixture that puts a room network on the same world, where firing
// only sends a command and the bullet appears when that command arrives. Many checks set the
// shared engine clock by hand, so the order of clock changes and calls is part of each test.
class WeaponTest : public ::testing::Test {
protected:
    WeaponsHarness h;
};

TEST_F(WeaponTest, EveryShippedWeaponLoadsWithItsProjectile) {
    struct Case {
        const char* path;
        bool heli;
        WeaponType type;
        bool casing;
    };
    const Case cases[] = {
        {"Weapons/wpn_mg_m30", true, WeaponType::MachineGun, true},
        {"Weapons/wpn_rl_hydra", true, WeaponType::RocketLauncher, false},
        {"Weapons/wpn_rl_viper", true, WeaponType::RocketLauncher, false},
        {"Weapons/wpn_bot_m30", true, WeaponType::MachineGun, true},
        {"Weapons/wpn_aa_twin23", false, WeaponType::MachineGun, false},
        {"Weapons/wpn_ugv_mg", false, WeaponType::MachineGun, false},
        {"Weapons/wpn_ugv_rockets", false, WeaponType::RocketLauncher, false},
        {"Weapons/wpn_boat_cannon", false, WeaponType::MachineGun, false},
    };
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        WeaponBase& w = h.Mount(c, k.path);
        EXPECT_EQ(w.type, k.type);
        EXPECT_GT(w.bulletSpeed, 0.0f);
        const engine::SceneObject* bullet = w.bulletTemplate.get();
        ASSERT_NE(bullet, nullptr);
        EXPECT_NE(bullet->GetComponent<Bullet>(), nullptr);
        // Casings do not follow from the weapon type: the helicopter machine guns have them, the
        // turret machine guns do not.
        EXPECT_EQ(w.casingTemplate.get() != nullptr, k.casing);
        EXPECT_NE(w.muzzleFlashTemplate.get(), nullptr);
        EXPECT_TRUE(w.soundFire);
        EXPECT_TRUE(w.visibility());
        if (k.heli) {
            auto& heli = Deref(dynamic_cast<WeaponHeli*>(&w));
            EXPECT_NE(heli.bulletExitL.get(), nullptr);
            EXPECT_NE(heli.bulletExitR.get(), nullptr);
            EXPECT_EQ(heli.casingExitL.get() != nullptr, k.casing);
        } else {
            auto& turret = Deref(dynamic_cast<WeaponAntiAircraft*>(&w));
            EXPECT_EQ(Deref(turret.head.get()).name(), "head");
            EXPECT_NE(turret.bulletExit.get(), nullptr);
        }
        // All the weapons are mounted on the same character, so each one is destroyed and a frame
        // run before the next takes its place.
        h.world.Destroy(&w.object());
        h.Frame();
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(h.db.errors().empty()) << h.db.errors().front().message;
}

TEST_F(WeaponTest, ReadyOnlyAfterTheCalibrationTimeWithRoundsLoaded) {
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    WeaponBase& w = h.Mount(c, "Weapons/wpn_mg_m30");
    w.calibrationTime = 0.2f;
    w.calibrationTimeMulti = 0.5f;
    w.lastFireTime = 10.0f;
    w.magazineAmmoCount = 5;
    // The time since the last shot sits on the edge of the 0.2 s wait and is still refused; at
    // 10.21 it is past it.
    engine::Clock::SetTime(10.2f);
    EXPECT_FALSE(w.IsReady());
    engine::Clock::SetTime(10.21f);
    EXPECT_TRUE(w.IsReady());
    // The multi mode waits 0.5 s instead, so the same 0.21 s since the last shot is too short.
    w.firingMode = FiringMode::Multi;
    EXPECT_FALSE(w.IsReady());
    w.firingMode = FiringMode::Single;
    // Single mode was ready at this very time, so the empty magazine alone makes the difference.
    w.magazineAmmoCount = 0;
    EXPECT_FALSE(w.IsReady());
}

TEST_F(WeaponTest, ReloadMovesWhatFitsAndNeverRefillsFromNothing) {
    struct Case {
        int magazine, inventory, expectMagazine, expectInventory;
    };
    // With a capacity of 30, a magazine of 12 has room for 18: from 50 rounds it takes 18 and
    // leaves 32, from 5 it takes all and ends at 17. A full magazine takes nothing, and a count of
    // -4 is neither drawn on nor corrected.
    const Case cases[] = {
        {12, 50, 30, 32}, {12, 5, 17, 0}, {12, 0, 12, 0}, {30, 50, 30, 50}, {12, -4, 12, -4}};
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    WeaponBase& w = h.Mount(c, "Weapons/wpn_mg_m30");
    w.magazineCapacity = 30;
    for (const Case& k : cases) {
        w.magazineAmmoCount = k.magazine;
        h.Ammo(c).rounds[AmmoType::Mm30] = k.inventory;
        w.Reload();
        EXPECT_EQ(w.magazineAmmoCount, k.expectMagazine) << k.magazine << "+" << k.inventory;
        EXPECT_EQ(h.Ammo(c).rounds[AmmoType::Mm30], k.expectInventory);
        // The two clamped terms add up to the inventory count itself, so a negative inventory
        // lowers the total: 12 and -4 give 8.
        EXPECT_EQ(w.GetTotalAmmoCount(), k.expectMagazine + std::max(k.expectInventory, 0) +
                                             std::min(k.expectInventory, 0));
    }
    // Rockets are drawn from their own kind.
    h.Ammo(c).rounds[AmmoType::M260] = 100;
    w.magazineAmmoCount = 0;
    h.Ammo(c).rounds[AmmoType::Mm30] = 0;
    w.Reload();
    EXPECT_EQ(w.magazineAmmoCount, 0);
}

TEST_F(WeaponTest, SingleShotsAlternateFromTheRightAndDoubleShotsUseBothGuns) {
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    auto& w = h.Mount<WeaponHeli>(c, "Weapons/wpn_mg_m30");
    w.magazineAmmoCount = 10;
    // The muzzles' world x positions tell later which gun a bullet started from.
    const float leftX = Deref(w.bulletExitL.get()).transform().position().x;
    const float rightX = Deref(w.bulletExitR.get()).transform().position().x;
    ASSERT_LT(leftX, rightX);
    std::vector<float> starts;
    // No frame runs inside this loop, so the bullets have not started to move. The isMoving flag
    // serves as a mark here, so that each bullet's start is recorded once, in firing order.
    for (int i = 0; i < 4; ++i) {
        w.FireSingle({0, 1.5f, 200});
        for (Bullet* b : h.Bullets()) {
            if (b->isMoving == false && b->start.x != 0.0f) {
                starts.push_back(b->start.x);
                b->isMoving = true;  // counted
            }
        }
    }
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_FLOAT_EQ(starts[0], rightX);
    EXPECT_FLOAT_EQ(starts[1], leftX);
    EXPECT_FLOAT_EQ(starts[2], rightX);
    EXPECT_FLOAT_EQ(starts[3], leftX);
    EXPECT_EQ(w.magazineAmmoCount, 6);
    h.Frame();
    // The count is taken after the frame and just before firing, so the difference is the double
    // shot alone. It also costs two rounds, from 6 down to 4.
    const std::size_t before = h.Bullets().size();
    w.FireMulti({-0.5f, 1.5f, 200}, {0.5f, 1.5f, 200});
    EXPECT_EQ(h.Bullets().size(), before + 2);
    EXPECT_EQ(w.magazineAmmoCount, 4);
    // The zero vector is "this gun does not fire".
    w.SpawnBullet(Vector3::zero(), Vector3::zero());
    EXPECT_EQ(h.Bullets().size(), before + 2);
}

TEST_F(WeaponTest, RemoteShotsFarFromTheCameraAreNotMadeButOwnBotShotsAre) {
    h.MakeCamera({0, 10, 0}, {0, 10, 100});
    // A player of another client, 400 m away, firing across empty sky away from us.
    Character& remote = Deref(h.Spawn(true, "p2", "Two", 0, {400, 50, 0}));
    auto& gun = h.Mount<WeaponHeli>(remote, "Weapons/wpn_mg_m30");
    // The zero first point keeps the left gun silent, so at most one bullet can come from this
    // call.
    gun.SpawnBullet(Vector3::zero(), {800, 50, 0});
    EXPECT_TRUE(h.Bullets().empty());
    // A bot of this client, equally far: made, without its visual parts.
    Character& bot = Deref(h.Spawn(false, "bot-1", "Bot", 0, {400, 50, 0}));
    auto& botGun = h.Mount<WeaponHeli>(bot, "Weapons/wpn_bot_m30");
    botGun.SpawnBullet(Vector3::zero(), {800, 50, 0});
    ASSERT_EQ(h.Bullets().size(), 1u);
    EXPECT_FALSE(h.Bullets().front()->showEffect);
    // The bullet's particle and mesh parts are looked for only after a frame has run.
    h.Frame();
    Bullet& b = Deref(h.Bullets().front());
    EXPECT_TRUE(b.isLocal);
    EXPECT_TRUE(b.object().GetComponentsInChildren<engine::ParticleSystem>(true).empty());
    EXPECT_TRUE(b.object().GetComponentsInChildren<engine::MeshRenderer>(true).empty());
}

TEST_F(WeaponTest, TurretNeverAimsBelowItsBase) {
    Character& c = Deref(h.Spawn(false, "aa-1", "AA"));
    auto& w = h.Mount<WeaponAntiAircraft>(c, "Weapons/wpn_aa_twin23");
    // The turn made by one LookAt call depends on the frame's length, and a full second lets the
    // head reach its aim in a single call.
    engine::Clock::SetDeltaTime(1.0f);  // a whole step at once
    const Vector3 base = w.transform().position();
    const Vector3 headAt = Deref(w.head.get()).transform().position();
    w.LookAt({base.x + 100, base.y - 50, base.z});
    // The point is lifted to the base's height: x and z kept, never the depth below.
    const Vector3 expected = (Vector3(base.x + 100, base.y, base.z) - headAt).normalized();
    const Vector3 forward = Deref(w.head.get()).transform().forward();
    EXPECT_NEAR(Vector3::Angle(forward, expected), 0.0f, 0.1f);
    // The clock is shared by the whole test program, so the usual step is put back for the tests
    // that follow.
    engine::Clock::SetDeltaTime(0.02f);
}

TEST_F(WeaponTest, PivotsTakeTheirKindFromTheExactName) {
    struct Case {
        const char* name;
        Pivot expected;
    };
    // The match is case sensitive, and a name that is no known kind gives None rather than an
    // error.
    const Case cases[] = {{"LeftWeapon", Pivot::LeftWeapon},
                          {"RightWeapon", Pivot::RightWeapon},
                          {"Wing", Pivot::Wing},
                          {"leftweapon", Pivot::None},
                          {"Pivot", Pivot::None}};
    for (const Case& k : cases) {
        engine::SceneObject* o = h.world.CreateObject(k.name);
        auto* p = o->AddComponent<PivotObject>();
        EXPECT_EQ(p->pivot, k.expected) << k.name;
    }
}

TEST_F(WeaponTest, PivotLocationsOutOfRangeAreRefused) {
    engine::SceneObject* o = h.world.CreateObject("Wing");
    // The object stays inactive until the locations and scale are filled in, so that activation
    // applies them: the first location is in place below without a call to SetLocation.
    o->SetActive(false);
    auto* p = o->AddComponent<PivotObject>();
    p->locations = {{{1, 2, 3}, {0, 90, 0}}, {{4, 5, 6}, {0, 0, 0}}};
    p->defaultScale = {2, 2, 2};
    o->SetActive(true);
    EXPECT_EQ(p->location(), 0);
    EXPECT_EQ(o->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(o->transform().localScale(), Vector3(2, 2, 2));
    // Two locations make 0 and 1 the valid indexes; 5 and -1 leave the current one as it was.
    p->SetLocation(5);
    p->SetLocation(-1);
    EXPECT_EQ(p->location(), 0);
    p->SetLocation(1);
    EXPECT_EQ(o->transform().localPosition(), Vector3(4, 5, 6));
}

TEST_F(WeaponTest, TwinGunHangsItsBodiesOnTheWingPivotsAndTakesThemBack) {
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    engine::Transform& root = Deref(c.root.get()).transform();
    // The pivots are made by hand and entered in the character's list before SetPivot is called,
    // because the gun's bodies are to hang on them.
    for (const char* name : {"LeftWeapon", "RightWeapon"}) {
        engine::SceneObject* p = h.world.CreateObject(name, &root);
        p->transform().SetLocalPosition({name[0] == 'L' ? -1.2f : 1.2f, 0.9f, 0.5f});
        p->AddComponent<PivotObject>();
        c.pivots.emplace_back(p->GetComponent<PivotObject>());
    }
    auto& w = h.Mount<WeaponHeli>(c, "Weapons/wpn_mg_m30");
    engine::SceneObject& bodyL = Deref(w.bodyL.get());
    const Vector3 rest = bodyL.transform().localPosition();
    // Asking for the wing sends the left body to the LeftWeapon pivot, with a zero local position
    // so that it sits exactly on it.
    w.SetPivot(Pivot::Wing);
    EXPECT_EQ(bodyL.parent(), &Deref(c.GetPivotObject(Pivot::LeftWeapon)).object());
    EXPECT_EQ(bodyL.transform().localPosition(), Vector3::zero());
    w.SetPivot(Pivot::None);
    // Going back to None must restore both the parent and the saved rest position, since hanging
    // on the pivot overwrote them.
    EXPECT_EQ(bodyL.parent(), &w.object());
    EXPECT_EQ(bodyL.transform().localPosition(), rest);
}

// The shot command as it arrives from the room.
class ShotCommandTest : public ::testing::Test {
protected:
    // The shooter is given to client 2, so a command from sender 2 comes from its owner and one
    // from sender 3 does not.
    ShotCommandTest() {
        net = std::make_unique<testing::RoomNetwork>(h.world);
        shooter = h.Spawn(true, "p2", "Two", 0, {0, 10, 0});
        net->SetOwnerOf(Deref(shooter), 2);
        gun = &h.Mount<WeaponHeli>(*shooter, "Weapons/wpn_mg_m30");
    }

    // Returns how many bullets the commands made, not how many were sent. The right point is zero,
    // so an accepted command adds one bullet and a refused one adds none. No frame runs in
    // between, so the whole batch arrives at one instant.
    int Send(int sender, int count, Vector3 left = {0, 10, 50}) {
        const std::size_t before = h.Bullets().size();
        for (int i = 0; i < count; ++i) {
            net->Arrive(*shooter, "CmdSpawnBullet", sender,
                        {ToNetValue(left), ToNetValue(Vector3::zero())});
        }
        return static_cast<int>(h.Bullets().size() - before);
    }

    // The network is built on this harness's world, so the harness is declared first and destroyed
    // last.
    WeaponsHarness h;
    std::unique_ptr<testing::RoomNetwork> net;
    Character* shooter = nullptr;
    WeaponHeli* gun = nullptr;
};

TEST_F(ShotCommandTest, ARemoteSenderCannotOutpaceTheWeapon) {
    // A flood in one instant: only the jitter allowance gets through.
    EXPECT_EQ(Send(2, 50), static_cast<int>(Character::kShotBurst));
    // Over a second at the gun's fastest pace (0.11 s), about nine more.
    int accepted = 0;
    // The flood above has used up the allowance, so this loop measures the steady pace. It sends
    // three commands a frame, 150 in all, far more than the gun can fire.
    for (int i = 0; i < 50; ++i) {
        h.Frame();
        accepted += Send(2, 3);
    }
    const float interval = gun->minFireInterval();
    // Fifty frames of 0.02 s make one second; at 0.11 s a shot that is 9 whole shots, so 8 to 10
    // are accepted. The margin of one covers where the first shot falls within the interval.
    EXPECT_LE(accepted, static_cast<int>(50 * 0.02f / interval) + 1);
    EXPECT_GE(accepted, static_cast<int>(50 * 0.02f / interval) - 1);
}

TEST_F(ShotCommandTest, OnlyTheOwnerAndOnlyFinitePoints) {
    EXPECT_EQ(Send(3, 1), 0);  // not the shooter's client
    EXPECT_EQ(Send(2, 1, {std::numeric_limits<float>::quiet_NaN(), 0, 0}), 0);
    EXPECT_EQ(Send(2, 1, {std::numeric_limits<float>::infinity(), 0, 0}), 0);
    // A proper command from the owner still works, so the refusals above come from the sender and
    // the points, not from a gun that cannot fire.
    EXPECT_EQ(Send(2, 1), 1);
}

TEST_F(ShotCommandTest, OnlineFireGoesThroughTheCommand) {
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {20, 10, 0}));
    auto& mine = h.Mount<WeaponHeli>(me, "Weapons/wpn_mg_m30");
    // Cleared so that the count below covers this shot alone.
    net->sent.clear();
    mine.FireSingle({20, 10, 100});
    ASSERT_EQ(net->sent.size(), 1u);
    EXPECT_EQ(net->sent[0].name, "CmdSpawnBullet");
    EXPECT_EQ(net->sent[0].target.kind, CommandTarget::Kind::All);
    EXPECT_TRUE(h.Bullets().empty());  // made when the command comes back
}

// The pace is the shooter's own: a shot waiting for its command to come back still counts, or
// a held trigger sends a shot every frame of the round trip (and the room drops them).
TEST_F(ShotCommandTest, OnlineTheGunWaitsItsCalibrationTimeAfterASendNotAfterTheEcho) {
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {20, 10, 0}));
    auto& mine = h.Mount<WeaponHeli>(me, "Weapons/wpn_mg_m30");
    mine.magazineAmmoCount = 10;
    engine::Clock::SetTime(30.0f);
    ASSERT_TRUE(mine.IsReady());
    mine.FireSingle({20, 10, 100});
    EXPECT_FALSE(mine.IsReady()) << "the shot is on its way";
    // The extra 0.01 s steps past the edge of the wait, where the gun would still be refused.
    engine::Clock::SetTime(30.0f + mine.calibrationTime + 0.01f);
    EXPECT_TRUE(mine.IsReady());
    // Its echo, a frame later, does not start the wait again.
    net->sent.clear();
    net->Arrive(me, "CmdSpawnBullet", 1,
                {ToNetValue(Vector3{20, 10, 100}), ToNetValue(Vector3::zero())});
    // The clock has not moved since the last check, so an echo that restarted the wait would make
    // the gun unready here.
    EXPECT_TRUE(mine.IsReady());
}

}  // namespace
}  // namespace game
