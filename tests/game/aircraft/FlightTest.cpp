// Scripted flights of the player's helicopter over the test map: the engine start in the
// countdown, take-off, climbing and holding a height, zoom and free view, picking up a gun,
// rockets and a crate, firing at other helicopters, the aim assist's lock, crashing into a
// building and coming back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string_view>

#include "AircraftHarness.h"
#include "game/input/TouchControls.h"

namespace game::testing {
namespace {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

// The pad of the test map kept in Training.
constexpr int kPad = 21;

class FlightTest : public ::testing::Test {
protected:
    // Spawned on the pad, the countdown already over, the match started.
    Aircraft& Ready(const std::string& name = "heli_wasp") {
        Aircraft* a = f.SpawnPlayer(name, kPad);
        EXPECT_NE(a, nullptr);
        a->OnStartGame();
        f.h.Frames(40);  // engine ready, camera swung behind the nose
        return Deref(a);
    }
    // Open throttle: W held for a second brings the axis to 1 and it stays there.
    void FullThrottle() {
        const auto frame = f.nextFrame();
        f.device.PressKey(frame, KeyCode::W);
        f.device.ReleaseKey(frame + 60, KeyCode::W);
    }

    // Mouse steering: 20 pixels a frame turns the view by 9 degrees a frame.
    void TurnBy(float degrees) {
        const auto frame = f.nextFrame();
        const int frames = static_cast<int>(std::fabs(degrees) / 9.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            f.device.MoveMouseBy(frame + i, {degrees > 0 ? 20.0f : -20.0f, 0});
        }
        f.h.Frames(frames);
    }

    AircraftHarness f;
};

TEST_F(FlightTest, TheEngineStartsAtNineSecondsAndIsReadyAtTheStart) {
    f.clock.remaining = 10;
    f.clock.started = false;
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", kPad));
    EXPECT_TRUE(a.isLocalPlayer);
    f.h.Frames(5);
    EXPECT_FALSE(a.engineStarting);
    f.clock.remaining = 9;
    f.h.Frame();
    EXPECT_TRUE(a.engineStarting);
    EXPECT_FALSE(a.engineReady);
    EXPECT_NE(a.audio.get(), nullptr);
    f.clock.started = true;
    f.h.Frame();
    EXPECT_TRUE(a.engineReady);
    for (const auto& r : a.rotors) {
        EXPECT_FLOAT_EQ(Deref(r).sc.speed(), Deref(r).sc.maxSpeed);
    }
    // Controls are live only once the camera is behind the nose.
    EXPECT_GE(f.RunUntil(3.0f, [&] { return a.cameraReady; }), 0.0f);
    EXPECT_LT(Vector3::Angle(a.transform().forward(), f.rig->transform().forward()), 5.0f);
}

TEST_F(FlightTest, TakesOffFromThePadWithinTheCountdownAndClimbsAwayWhenHeld) {
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", kPad));
    const float pad = a.spawnHeight();
    // The data sheet's lift of 0.6 m above the pad.
    EXPECT_NEAR(a.transform().position().y - pad, 0.6f, 1e-3f);
    const float took = f.RunUntil(10.0f, [&] { return a.takeOff; });
    ASSERT_GT(took, 0.0f) << "no take-off";
    EXPECT_GT(a.transform().position().y, pad + Aircraft::kTakeOffHeight);
    std::printf("[ feel ] take-off (5 m above the pad) after %.2f s\n", took);
    // Holding Up climbs at up to 0.75 of the top speed.
    const float y0 = a.transform().position().y;
    const auto frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::Space);
    f.device.ReleaseKey(frame + 150, KeyCode::Space);
    f.h.Frames(150);
    EXPECT_GT(a.transform().position().y - y0, 50.0f);
    EXPECT_LE(a.scv.speed(), 0.75f * a.speed + 1e-3f);
    // Let go: the climb decays and the height holds.
    f.h.Frames(250);
    const float held = a.transform().position().y;
    EXPECT_NEAR(a.scv.speed(), 0.0f, 0.5f);
    f.h.Frames(100);
    EXPECT_NEAR(a.transform().position().y, held, 0.5f);
    EXPECT_TRUE(a.isAlive());
}

TEST_F(FlightTest, FiresTheMountedGunAtAnotherHelicopterAndDestroysIt) {
    Aircraft& a = Ready();
    // The twin gun as the spawn cache hands it over, with rounds.
    engine::SceneObject* gun = f.h.world.Instantiate(
        Deref(f.h.db.LoadTemplate("Weapons/wpn_mg_m30")), a.transform().position(),
        engine::Quaternion::identity(), nullptr, Item::CreateData(true, true, 1));
    auto& inv = Deref(a.GetComponent<Inventory>());
    inv.ammo[AmmoType::Mm30] = 1500;
    f.h.Frames(10);  // the nearby scan takes it
    ASSERT_NE(a.weapon(), nullptr) << "the gun was not picked up";
    EXPECT_EQ(a.weapon()->object().name(), gun->name());
    EXPECT_FLOAT_EQ(a.weapon()->damageRate, a.bulletDamage);
    // A same-tier helicopter 130 m ahead on the view's centre line.
    const Vector3 at =
        CameraController::CameraPosition() + CameraController::CameraDirection() * 130.0f;
    Aircraft& target = Deref(f.SpawnOther("heli_wasp", at - Vector3(0, 1.4f, 0), true));
    ASSERT_TRUE(target.isAlive());
    // The first press reloads the empty magazine; then hold the trigger.
    const auto frame = f.nextFrame();
    f.device.PressMouseButton(frame, engine::MouseButton::Left);
    const float killed = f.RunUntil(20.0f, [&] { return target.isDead(); });
    f.device.ReleaseMouseButton(f.nextFrame(), engine::MouseButton::Left);
    ASSERT_GT(killed, 0.0f) << "target health " << target.healthValue();
    const float reload = a.weapon()->reloadTime + BaseAircraft::kReloadMargin;
    std::printf(
        "[ feel ] same-tier kill under the twin gun (Single): %.2f s after a %.2f s reload\n",
        killed - reload, reload);
    // Data sheet: Wasp on an unarmoured Wasp, Single, 4.8 s.
    EXPECT_NEAR(killed - reload, 4.8f, 4.8f * 0.2f);
    EXPECT_LT(a.weapon()->magazineAmmoCount, a.weapon()->magazineCapacity);
}

TEST_F(FlightTest, CrashesIntoABuildingAfterTakeOffAndRecordsASelfKill) {
    f.h.MessageLine();
    Aircraft& a = Ready();
    // Turn round toward the map's middle, then a house 80 m ahead of the nose.
    TurnBy(180.0f);
    // Level the view (the helicopter starts 6 degrees nose up) so that it flies at house height.
    f.device.MoveMouseBy(f.nextFrame(), {0, -13.3f});
    f.h.Frames(150);
    Vector3 ahead = a.transform().forward();
    ahead.y = 0.0f;
    const Vector3 at = a.transform().position() + ahead.normalized() * 80.0f;
    ASSERT_NE(
        f.h.world.Instantiate(Deref(f.h.db.LoadTemplate("Maps/house_large")),
                              Vector3(at.x, 0.0f, at.z), engine::Quaternion::LookRotation(ahead)),
        nullptr);
    f.h.Frame();
    FullThrottle();
    const float crashed = f.RunUntil(30.0f, [&] { return a.isDead(); });
    ASSERT_GT(crashed, 0.0f) << "no crash; at " << a.transform().position().z;
    EXPECT_FALSE(a.takeOff);
    EXPECT_FALSE(a.engineReady);
    EXPECT_EQ(a.stats.deaths, 1);
    // The self-kill is written: the player reads "Destroyed" and no kill is counted.
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "Destroyed");
    EXPECT_EQ(a.stats.kills, 0);
    EXPECT_TRUE(f.h.Feed().kills.empty());
}

TEST_F(FlightTest, AfterACrashTheHelicopterComesBackAtItsPadAndFliesAgain) {
    Game& game = Deref(Game::active.get());
    game.respawnActive = true;
    game.respawnTimePlayer = 3.0f;
    Aircraft& a = Ready();
    const Vector3 pad = Deref(a.spawner()).transform().position();
    a.transform().SetPosition(pad + Vector3(0, 40, 0));
    engine::ControllerColliderHit hit;
    hit.object = &Deref(f.h.world.CreateObject("Wall"));
    a.OnControllerColliderHit(hit);
    ASSERT_TRUE(a.isDead());
    EXPECT_EQ(f.rig->target.get(), a.root.get());  // the camera watches the wreck
    f.h.Run(2.5f);
    EXPECT_TRUE(a.isDead());
    f.h.Run(1.0f);
    ASSERT_TRUE(a.isAlive());
    EXPECT_EQ(a.life(), 1);
    EXPECT_FLOAT_EQ(a.healthValue(), a.maxHealth);
    EXPECT_TRUE(a.takeOff);
    EXPECT_EQ(f.rig->target.get(), &a.object());
    EXPECT_LT(Vector3::Distance(a.transform().position(), pad), 1.0f);
    // The engine comes back and the controls go live again.
    EXPECT_GE(f.RunUntil(3.0f, [&] { return a.engineReady && a.cameraReady; }), 0.0f);
}

// The touch stick's automatic forward flight ends with the life and with the match.
TEST_F(FlightTest, TheTouchSticksAutoRunStopsAtDeathAndAtTheEnd) {
    Aircraft& a = Ready();
    engine::SceneObject& area = Deref(f.h.world.CreateObject("StickArea"));
    engine::SceneObject& knob = Deref(f.h.world.CreateObject("Stick"));
    knob.transform().SetParent(&area.transform());
    Joystick& stick = Deref(knob.AddComponent<Joystick>());
    f.h.Frames(1);
    ASSERT_TRUE(stick.visibility());
    for (const char* moment : {"death", "end"}) {
        SCOPED_TRACE(moment);
        stick.AutoRunStart();
        ASSERT_TRUE(stick.autoMoving());
        if (std::string_view(moment) == "death") {
            a.Dead();
        } else {
            a.OnEndGame();
        }
        EXPECT_FALSE(stick.autoMoving());
    }
}

TEST_F(FlightTest, PicksUpAMedicCrateWithinTenMetresAndHealsToFull) {
    Aircraft& a = Ready();
    a.SetHealthValue(120);
    a.SetArmorValue(0);
    engine::SceneObject* crate = f.h.world.Instantiate(
        Deref(f.h.db.LoadTemplate("Items/crate_medic")), a.centerPosition() + Vector3(12, 0, 0),
        engine::Quaternion::identity(), nullptr, Item::CreateData(true, true, 1));
    ASSERT_NE(crate, nullptr);
    f.h.Frames(10);
    EXPECT_FLOAT_EQ(a.healthValue(), 120.0f);  // 12 m away: out of reach
    crate->transform().SetPosition(a.centerPosition() + Vector3(6, 0, 0));
    f.h.Frames(10);
    EXPECT_FLOAT_EQ(a.healthValue(), a.maxHealth);
    EXPECT_FLOAT_EQ(a.armorValue(), a.maxArmor);
}

TEST_F(FlightTest, TheAimAssistLocksOnAnEnemyAndDropsItWhenItIsDestroyed) {
    Aircraft& a = Ready();
    f.h.world.Instantiate(Deref(f.h.db.LoadTemplate("Weapons/wpn_mg_m30")),
                          a.transform().position(), engine::Quaternion::identity(), nullptr,
                          Item::CreateData(true, true, 1));
    f.h.Frames(10);
    ASSERT_NE(a.weapon(), nullptr);
    const Vector3 at =
        CameraController::CameraPosition() + CameraController::CameraDirection() * 150.0f;
    Aircraft& enemy = Deref(f.SpawnOther("heli_bison", at - Vector3(0, 2.0f, 0), true));
    f.h.Frames(20);
    ASSERT_TRUE(f.aim->isActive());
    EXPECT_EQ(f.assist->target(), &enemy);
    EXPECT_TRUE(f.assist->targetLocked());
    f.h.world.Destroy(&enemy.object());
    f.h.Frames(2);
    EXPECT_EQ(f.assist->target(), nullptr);
    EXPECT_FALSE(f.assist->targetLocked());
    EXPECT_FALSE(f.assist->markerShown());
}

TEST_F(FlightTest, TheHelicopterSeesAKeyInTheFrameItIsPressedAndReleased) {
    Aircraft& a = Ready();
    // Zoom toggles on the key's release: released in the second frame, zoomed after it.
    const auto frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::V);
    f.device.ReleaseKey(frame + 1, KeyCode::V);
    f.h.Frame();
    EXPECT_FALSE(a.zoomActive);
    f.h.Frame();
    EXPECT_TRUE(a.zoomActive) << "the release was seen a frame late";
}

TEST_F(FlightTest, ZoomAndFreeViewFollowTheirKeys) {
    Aircraft& a = Ready();
    auto frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::V);
    f.device.ReleaseKey(frame + 2, KeyCode::V);
    f.h.Frames(5);
    EXPECT_TRUE(a.zoomActive);
    EXPECT_FLOAT_EQ(f.rig->cameraFOV, 40.0f);
    EXPECT_EQ(f.rig->rotationMode(), RotationMode::Zoom);
    // Free view: the view turns away, the helicopter keeps flying the saved direction, and
    // the crosshair hides (no shots).
    const Vector3 saved = f.rig->transform().forward();
    frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::LeftAlt);
    for (int i = 1; i <= 10; ++i) {
        f.device.MoveMouseBy(frame + i, {20, 0});
    }
    f.h.Frames(15);
    EXPECT_TRUE(a.isFreeViewing);
    EXPECT_EQ(f.rig->rotationMode(), RotationMode::Free);
    EXPECT_FALSE(f.aim->isActive());
    EXPECT_GT(Vector3::Angle(saved, f.rig->transform().forward()), 45.0f);
    f.device.ReleaseKey(f.nextFrame(), KeyCode::LeftAlt);
    EXPECT_GE(f.RunUntil(3.0f, [&] { return !a.isFreeViewing; }), 0.0f);
    EXPECT_FALSE(a.isFreeViewing);
    EXPECT_LT(Vector3::Angle(saved, f.rig->transform().forward()), 2.5f);
    EXPECT_EQ(f.rig->rotationMode(), RotationMode::Zoom);  // back to the zoomed view
    EXPECT_FALSE(f.rig->rotationLocked());
}

TEST_F(FlightTest, RocketPairsInMultiModeDestroyAHelicopter) {
    Aircraft& a = Ready("heli_bison");
    f.h.world.Instantiate(Deref(f.h.db.LoadTemplate("Weapons/wpn_rl_hydra")),
                          a.transform().position(), engine::Quaternion::identity(), nullptr,
                          Item::CreateData(true, true, 1));
    Deref(a.GetComponent<Inventory>()).ammo[AmmoType::M260] = 300;
    f.h.Frames(10);
    WeaponHeli& pods = Deref(a.weapon());
    EXPECT_EQ(pods.type, WeaponType::RocketLauncher);
    EXPECT_FLOAT_EQ(pods.damageRate, a.rocketDamage);
    auto frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::B);  // firing mode: Multi
    f.device.ReleaseKey(frame + 1, KeyCode::B);
    f.h.Frames(4);
    EXPECT_EQ(pods.firingMode, FiringMode::Multi);
    const Vector3 at =
        CameraController::CameraPosition() + CameraController::CameraDirection() * 90.0f;
    Aircraft& target = Deref(f.SpawnOther("heli_bison", at - Vector3(0, 2.0f, 0), true));
    f.device.PressKey(f.nextFrame(), KeyCode::F);
    const float killed = f.RunUntil(30.0f, [&] { return target.isDead(); });
    f.device.ReleaseKey(f.nextFrame(), KeyCode::F);
    ASSERT_GT(killed, 0.0f) << "target health " << target.healthValue();
    std::printf("[ feel ] Bison rocket pairs destroy a Bison in %.2f s (incl. reloads)\n", killed);
    EXPECT_TRUE(a.isAlive());
}

TEST_F(FlightTest, OutsideTheZoneHealthDrainsAtTheStagesRateUntilTheHelicopterIsLost) {
    Game& game = Deref(Game::active.get());
    game.applyZoneDamage = true;
    bool outside = false;
    AircraftHooks::In(f.h.world.context()).outOfZone = [&](const Vector3&, float& rate) {
        rate = 100.0f;
        return outside;
    };
    Aircraft& a = Ready();
    f.h.Run(1.0f);
    EXPECT_FLOAT_EQ(a.healthValue(), a.maxHealth);
    outside = true;
    f.h.Run(1.0f);
    EXPECT_NEAR(a.healthValue(), a.maxHealth - 100.0f, 3.0f);
    EXPECT_GT(f.RunUntil(5.0f, [&] { return a.isDead(); }), 0.0f);
    game.applyZoneDamage = false;
}

// A helicopter moved by something other than its own controller (a bot flies without one, a
// remote helicopter follows its owner's stream): its wreck is thrown along the motion seen,
// forward and down at a quarter of the speed.
TEST_F(FlightTest, AWreckFallsAlongTheMotionSeenNotTheControllers) {
    Aircraft* spawned = f.SpawnOther("heli_falcon", {0, 120, 0});
    ASSERT_NE(spawned, nullptr);
    Aircraft& other = *spawned;
    ASSERT_NE(other.rootRigidbody.get(), nullptr);
    const float dt = f.h.loop.fixedDeltaTime();
    for (int i = 0; i < 30; ++i) {
        other.transform().SetPosition(other.transform().position() + Vector3(40.0f * dt, 0, 0));
        f.h.Frame();
    }
    other.Dead();
    const Vector3 v = Deref(other.rootRigidbody.get()).velocity();
    const Vector3 expected = BaseAircraft::WreckVelocity({1, 0, 0}, 40.0f);
    EXPECT_LT(Vector3::Distance(v, expected), 1.0f) << v.x << " " << v.y << " " << v.z;
}

TEST_F(FlightTest, TheCrosshairHidesWhenTheNoseIsSixtyDegreesOffTheView) {
    Aircraft& a = Ready();
    f.h.Frame();
    EXPECT_TRUE(f.aim->isActive());
    a.transform().SetForward(Quaternion::Euler(0, 61, 0) * f.rig->transform().forward());
    f.aim->Update();
    EXPECT_FALSE(f.aim->isActive());
    a.transform().SetForward(Quaternion::Euler(0, 50, 0) * f.rig->transform().forward());
    f.aim->Update();
    EXPECT_TRUE(f.aim->isActive());
}

TEST_F(FlightTest, TheAimAssistNeverPicksATeammateAndLeadsAMovingEnemy) {
    f.h.AddTeam(1);
    f.h.AddTeam(2);
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", kPad, {}, 1));
    a.OnStartGame();
    f.h.Frames(40);
    f.h.world.Instantiate(Deref(f.h.db.LoadTemplate("Weapons/wpn_mg_m30")),
                          a.transform().position(), engine::Quaternion::identity(), nullptr,
                          Item::CreateData(true, true, 1));
    f.h.Frames(10);
    const Vector3 at =
        CameraController::CameraPosition() + CameraController::CameraDirection() * 150.0f;
    Aircraft& mate = Deref(f.SpawnOther("heli_falcon", at - Vector3(0, 1.7f, 0), true, 1));
    f.h.Frames(20);
    EXPECT_EQ(f.assist->target(), nullptr);
    f.h.world.Destroy(&mate.object());
    Aircraft& enemy = Deref(f.SpawnOther("heli_falcon", at - Vector3(0, 1.7f, 0), true, 2));
    f.h.Frames(20);
    EXPECT_EQ(f.assist->target(), &enemy);
    // Crossing at 50 m/s: the aim point leads by the speed times the rounds' time of flight.
    enemy.transform().SetForward(
        Vector3::Cross(Vector3::up(), CameraController::CameraDirection()));
    enemy.sch.SetSpeed(50);
    const float d = Vector3::Distance(a.centerPosition(), enemy.centerPosition());
    const Vector3 lead = AimAssist::GetFireTarget(enemy) - enemy.centerPosition();
    EXPECT_NEAR(lead.magnitude(), 50.0f * d / 650.0f, 1e-3f);
    EXPECT_GT(Vector3::Dot(lead.normalized(), enemy.transform().forward()), 0.999f);
}

TEST_F(FlightTest, TwoHelicoptersTouchingDoNotCrash) {
    Aircraft& a = Ready();
    Aircraft& other =
        Deref(f.SpawnOther("heli_falcon", a.transform().position() + Vector3(0, 0, 40)));
    engine::ControllerColliderHit hit;
    hit.object = &Deref(other.root.get());
    a.OnControllerColliderHit(hit);
    EXPECT_TRUE(a.isAlive());
    hit.object = &Deref(f.h.world.CreateObject("Wall"));
    a.OnControllerColliderHit(hit);
    EXPECT_TRUE(a.isDead());
}

}  // namespace
}  // namespace game::testing
