// The helicopter's parts one rule at a time: speed controllers and armour from the tuning, the
// body turn's limits, reload refusals, the throttle demand, the firing plane, the rotors' spin
// and blades, the crosshair pictures and the aim assist's lead.
#include <gtest/gtest.h>

#include <cmath>

#include "AircraftHarness.h"
#include "engine/widgets/UiGraphics.h"
#include "game/data/DataTestSupport.h"

namespace game::testing {
namespace {

using engine::Vector3;

TEST(AircraftRules, TheSpeedDemandIsCutToThreeQuartersBeyondSixtyDegreesOffTheNose) {
    struct Case {
        float throttle;
        bool autoMoving;
        float angle;
        float expected;
    };
    for (const Case& c :
         {Case{1, false, 61, 0.75f}, Case{1, false, 60, 1}, Case{0.5f, false, 90, 0.5f},
          Case{0, true, 90, 0.75f}, Case{0, true, 0, 1}, Case{0.8f, false, 75, 0.75f}}) {
        EXPECT_FLOAT_EQ(Aircraft::SpeedDemand(c.throttle, c.autoMoving, c.angle), c.expected)
            << c.throttle << " " << c.autoMoving << " " << c.angle;
    }
}

TEST(AircraftRules, TheLockedShotMeetsThePlaneThroughTheLeadPoint) {
    const engine::Ray ray({0, 0, 0}, {0, 0, 1});
    // A plane 100 m ahead facing the shooter: the ray meets it at 100 m.
    const Vector3 t = Aircraft::RayPlanePoint(ray, {0, 5, 100}, {0, 5, -10});
    EXPECT_NEAR(t.z, 100.0f, 1e-3f);
    EXPECT_NEAR(t.x, 0.0f, 1e-3f);
    // A ray parallel to the plane gives its own origin.
    const Vector3 o = Aircraft::RayPlanePoint(ray, {100, 0, 0}, {0, 0, 0});
    EXPECT_EQ(o, Vector3(0, 0, 0));
}

// A change to one world's hooks leaves every other world's and the registered set as they were.
TEST(AircraftRules, EachWorldHasItsOwnHooksMadeFromTheRegisteredSet) {
    engine::World a;
    engine::World b;
    AircraftHooks& inA = AircraftHooks::In(a.context());
    AircraftHooks& inB = AircraftHooks::In(b.context());
    EXPECT_NE(&inA, &inB);
    EXPECT_EQ(&AircraftHooks::Of(*a.CreateObject("heli")), &inA);
    int calls = 0;
    inA.onPlayerDead = [&calls] { ++calls; };
    // The registered hook (when the table is registered) tells a run that is not there.
    for (AircraftHooks* other : {&inB, &AircraftHooks::Registered()}) {
        if (other->onPlayerDead) {
            other->onPlayerDead();
        }
    }
    EXPECT_EQ(calls, 0) << "only world a's hook changed";
    inA.onPlayerDead();
    EXPECT_EQ(calls, 1);
}

TEST(AimRules, TheLeadIsTheTargetsMotionOverTheShotsFlightAndNoneWithoutASpeed) {
    const Vector3 c{0, 10, 300};
    const Vector3 fwd{1, 0, 0};
    EXPECT_EQ(AimAssist::LeadPoint(c, fwd, 50, 300, 650), c + fwd * (50.0f * 300.0f / 650.0f));
    for (float speed : {0.0f, -650.0f, std::nanf("")}) {
        const Vector3 p = AimAssist::LeadPoint(c, fwd, 50, 300, speed);
        EXPECT_EQ(p, c) << speed;
    }
}

TEST(AimRules, TheSettingsColoursAndUnknownIndexesLeaveTheColour) {
    engine::Color c;
    EXPECT_TRUE(Aim::ColorOf(2, c));
    EXPECT_NEAR(c.g, 235.0f / 255.0f, 1e-6f);
    EXPECT_FALSE(Aim::ColorOf(5, c));
    EXPECT_FALSE(Aim::ColorOf(-1, c));
}

TEST(RotorRules, TopSpinIsFourThousandOverTheBladesAndStillWithoutBlades) {
    EXPECT_FLOAT_EQ(Rotor::TopSpin(2), 2000.0f);
    EXPECT_FLOAT_EQ(Rotor::TopSpin(4), 1000.0f);
    EXPECT_FLOAT_EQ(Rotor::TopSpin(0), 0.0f);
    EXPECT_FLOAT_EQ(Rotor::TopSpin(-3), 0.0f);
    EXPECT_FLOAT_EQ(Rotor::WingAngle(8, 0, 1000), -8.0f);
    EXPECT_FLOAT_EQ(Rotor::WingAngle(8, 1000, 1000), 8.0f);
    // A top spin of 0 leaves the blades drooping, never NaN.
    EXPECT_FLOAT_EQ(Rotor::WingAngle(8, 0, 0), -8.0f);
}

// The disc shows distinct blades while slow and the blur from 80% of the top spin on, never a
// frame past the texture's last.
TEST(RotorRules, TheDiscFrameFollowsTheSpin) {
    const struct {
        float spin, top;
        int frame;
    } cases[] = {{0, 1000, 0},    {100, 1000, 0},  {300, 1000, 1}, {500, 1000, 2}, {800, 1000, 3},
                 {1000, 1000, 3}, {5000, 1000, 3}, {-50, 1000, 0}, {100, 0, 0},    {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Rotor::DiscFrame(c.spin, c.top), c.frame) << c.spin << " of " << c.top;
    }
}

class AircraftPartsTest : public ::testing::Test {
protected:
    AircraftHarness f{false};
};

TEST_F(AircraftPartsTest, TheTuningSetsBothSpeedControllersAndTheAirframeAbsorbsItsShare) {
    Aircraft& a = Deref(f.SpawnPlayer("heli_falcon", 0, {0, 200, 0}));
    EXPECT_FLOAT_EQ(a.sch.maxSpeed, 56.0f);
    EXPECT_FLOAT_EQ(a.scv.maxSpeed, 42.0f);
    EXPECT_FLOAT_EQ(a.sch.acceleration, 15.0f);
    EXPECT_FLOAT_EQ(a.scv.deceleration, 15.0f);
    EXPECT_FLOAT_EQ(a.turnSpeed, 4.0f);
    EXPECT_FLOAT_EQ(a.CalcDurabilityRate(50), 10.0f);  // durability 20
    EXPECT_FLOAT_EQ(a.healthValue(), 400.0f);
    // The template's parts: three rotors-worth of rotor components and the model's pieces.
    EXPECT_EQ(a.rotors.size(), 2u);
    EXPECT_NE(a.glass.get(), nullptr);
    EXPECT_NE(a.pilot.get(), nullptr);
    // The wheels went when it entered the match.
    for (const auto& w : a.wheels) {
        EXPECT_EQ(w.get(), nullptr);
    }
}

TEST_F(AircraftPartsTest, TurningTheBodyNeverRollsNorPitchesBeyondItsLimits) {
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", 0, {0, 200, 0}));
    a.transform().SetRotation(engine::Quaternion::Euler(0, 0, 30));
    for (const Vector3& dir : {Vector3(0, 1, 0.05f), Vector3(0.2f, -1, 0), Vector3(1, 0.3f, -1)}) {
        for (int i = 0; i < 200; ++i) {
            engine::Clock::Set(engine::Clock::time() + 0.02f, 0.02f, 0.02f);
            a.TurnBody(dir, a.turnSpeed);
        }
        const Vector3 e = a.transform().eulerAngles();
        const float pitch = e.x > 180 ? e.x - 360 : e.x;
        EXPECT_GE(pitch, a.rotationUpLimit - 1e-3f);
        EXPECT_LE(pitch, a.rotationDownLimit + 1e-3f);
        const float roll = e.z > 180 ? e.z - 360 : e.z;
        EXPECT_NEAR(roll, 0.0f, 1e-3f);
    }
    // The zero direction leaves the body as it is.
    const engine::Quaternion before = a.transform().rotation();
    a.TurnBody(Vector3::zero(), a.turnSpeed);
    EXPECT_EQ(a.transform().rotation(), before);
}

TEST_F(AircraftPartsTest, AReloadIsRefusedWithoutAGunSpareRoundsRoomOrWhileOneRuns) {
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", 0, {0, 200, 0}));
    EXPECT_FALSE(a.ReloadWeapon());  // no gun
    f.h.world.Instantiate(Deref(f.h.db.LoadTemplate("Weapons/wpn_mg_m30")),
                          a.transform().position(), engine::Quaternion::identity(), nullptr,
                          Item::CreateData(true, true, 1));
    a.OnStartGame();
    f.h.Frames(20);
    WeaponHeli& gun = Deref(a.weapon());
    auto& inv = Deref(a.GetComponent<Inventory>());
    EXPECT_FALSE(a.ReloadWeapon());  // no spare rounds
    inv.ammo[AmmoType::Mm30] = 300;
    EXPECT_TRUE(a.ReloadWeapon());
    EXPECT_TRUE(a.IsReloading());
    EXPECT_FALSE(a.ReloadWeapon());  // under way
    f.h.Run(gun.reloadTime + 0.2f);
    EXPECT_FALSE(a.IsReloading());
    EXPECT_EQ(gun.magazineAmmoCount, gun.magazineCapacity);
    EXPECT_EQ(inv.ammo[AmmoType::Mm30], 100);
    EXPECT_FALSE(a.ReloadWeapon());  // full
}

TEST_F(AircraftPartsTest, OutsideAMatchARotorDropsItsDiscAndDroopsTheBladesItHas) {
    Game::initialized() = false;
    engine::SceneObject& rotorObject = Deref(f.h.world.CreateObject("rotor"));
    rotorObject.SetActive(false);
    for (const char* name : {"wing1", "wing3", "propeller"}) {
        f.h.world.CreateObject(name, &rotorObject.transform());
    }
    auto* rotor = rotorObject.AddComponent<Rotor>();
    rotor->wingCount = 3;
    rotor->maxWingAngle = 9;
    rotorObject.SetActive(true);
    f.h.Frame();
    EXPECT_EQ(rotor->wings.size(), 2u);
    EXPECT_EQ(rotor->propeller.get(), nullptr);
    EXPECT_EQ(rotorObject.transform().Find("propeller"), nullptr);
    for (const auto& w : rotor->wings) {
        const float pitch = Deref(w.get()).transform().localEulerAngles().x;
        EXPECT_NEAR(pitch > 180 ? pitch - 360 : pitch, -9.0f, 1e-3f);
    }
    Game::initialized() = true;
}

TEST_F(AircraftPartsTest, RotorsSpinUpWithTheEngineAndARotorWithoutBladesStaysStill) {
    f.clock.started = false;
    f.clock.remaining = 5;
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", 0, {0, 200, 0}));
    f.rig->transform().SetPosition(a.transform().position() + Vector3(0, 5, -20));
    f.h.Frames(2);
    ASSERT_TRUE(a.engineStarting);
    Rotor& main = Deref(a.rotors[0].get());
    EXPECT_FLOAT_EQ(main.sc.maxSpeed, 1000.0f);
    EXPECT_FLOAT_EQ(Deref(a.rotors[1].get()).sc.maxSpeed, 2000.0f);
    f.h.Frames(50);  // the camera settles behind it
    const float spin = main.sc.speed();
    f.h.Frames(25);  // half a second of spin-up at 200 degrees/s² while seen
    EXPECT_NEAR(main.sc.speed() - spin, 100.0f, 5.0f);
    // The disc in view shows the frame of its spin; at full spin, the blur.
    auto discOffset = [&main] {
        return Deref(Deref(main.propeller.get()).GetComponent<engine::MeshRenderer>())
            .material()
            .mainTextureOffset.x;
    };
    EXPECT_FLOAT_EQ(discOffset(), static_cast<float>(Rotor::DiscFrame(main.sc.speed(), 1000)) /
                                      Rotor::kDiscFrames);
    main.sc.SetSpeed(main.sc.maxSpeed);
    f.h.Frames(2);
    EXPECT_FLOAT_EQ(discOffset(), static_cast<float>(Rotor::kDiscFrames - 1) / Rotor::kDiscFrames);
    main.wingCount = 0;
    main.sc.maxSpeed = Rotor::TopSpin(0);
    main.sc.SetSpeed(0);
    const engine::Quaternion before = main.transform().localRotation();
    f.h.Frames(10);
    EXPECT_EQ(main.transform().localRotation(), before);
    EXPECT_FALSE(std::isnan(main.transform().localRotation().w));
}

// The colour picked in the settings panel shows on the crosshair as soon as it is applied.
TEST_F(AircraftPartsTest, TheCrosshairTakesTheColourOfEveryApply) {
    Aim& aim = Deref(f.aim);
    auto* image = aim.object().AddComponent<engine::Image>();
    aim.icon = image;
    test::WorldProfile profile(f.h.world);
    profile.settings = std::make_unique<Settings>();
    for (const std::int32_t index : {1, 3, 0, 4, 2}) {
        profile.settings->crosshairColor = index;
        profile.ApplySettings(&f.h.world);
        engine::Color wanted;
        ASSERT_TRUE(Aim::ColorOf(index, wanted));
        EXPECT_EQ(image->color, wanted) << index;
    }
}

TEST_F(AircraftPartsTest, TheCrosshairShowsItsPictureAndIgnoresAnIndexWithoutOne) {
    Aim& aim = Deref(f.aim);
    auto* image = aim.object().AddComponent<engine::Image>();
    aim.icon = image;
    aim.icons.resize(4);
    aim.icons[2].Set("Sprites/plus", std::make_shared<engine::Sprite>());
    aim.SetCrosshair(Crosshair::Plus);
    EXPECT_EQ(image->sprite.get(), aim.icons[2].get());
    aim.SetCrosshair(static_cast<Crosshair>(7));
    EXPECT_EQ(image->sprite.get(), aim.icons[2].get());
    aim.SetCrosshair(static_cast<Crosshair>(-1));
    EXPECT_EQ(image->sprite.get(), aim.icons[2].get());
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST(WreckRules, TheWreckFallsForwardAndDownAtAQuarterOfItsSpeed) {
    const Vector3 v = BaseAircraft::WreckVelocity({0, 0, 1}, 40);
    EXPECT_NEAR(v.magnitude(), 10.0f, 1e-4f);
    EXPECT_NEAR(v.y, -10.0f / std::sqrt(2.0f), 1e-4f);
    EXPECT_EQ(BaseAircraft::WreckVelocity(Vector3::zero(), 0), Vector3::zero());
}

TEST_F(AircraftPartsTest, ABotMotorFliesForwardAtItsDemandAndKeepsItsHeadingAtItsDestination) {
    Aircraft& bot = Deref(f.SpawnOther("heli_falcon", {0, 200, 0}));
    auto* motor = bot.object().AddComponent<AircraftMotor>();
    f.h.Frame();
    EXPECT_EQ(motor->destination(), bot.transform().position());
    motor->SetMoveSpeed(0.5f);
    motor->SetTurnSpeed(2);
    const Vector3 nose = bot.transform().forward();
    for (int i = 0; i < 150; ++i) {
        motor->SetDestination(bot.transform().position());
        f.h.Frame();
    }
    EXPECT_NEAR(bot.sch.speed(), 28.0f, 1.0f);
    EXPECT_GT(Vector3::Dot(bot.transform().forward(), nose), 0.999f);
    // A destination to the right turns it toward it.
    motor->SetDestination(bot.transform().position() + Vector3(300, 0, 0));
    f.h.Run(3.0f);
    EXPECT_GT(Vector3::Dot(bot.transform().forward(), Vector3(1, 0, 0)), 0.9f);
    // A player's helicopter is never flown by a motor.
    bot.isPlayer = true;
    const Vector3 p = bot.transform().position();
    f.h.Frames(5);
    EXPECT_EQ(bot.transform().position(), p);
}

}  // namespace
}  // namespace game::testing
