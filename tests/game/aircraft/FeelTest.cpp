// The feel of each helicopter in open sky, measured and checked against the data sheet:
// forward flight along the nose, the time to cross a map at full throttle from a hover, and
// the turn rate at full speed under steady mouse steering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "AircraftHarness.h"

namespace game::testing {
namespace {

using engine::KeyCode;
using engine::Vector3;

struct FeelCase {
    const char* name;
    float crossing2500;  // data sheet: seconds across a 2500 m map at top speed
};

class FeelTest : public ::testing::TestWithParam<FeelCase> {
protected:
    Aircraft& Airborne() {
        Aircraft& a = Deref(f.SpawnPlayer(GetParam().name, 0, {0, 300, 0}));
        for (const engine::LoadError& e : f.h.db.errors()) {
            ADD_FAILURE() << e.file << " " << e.pointer << ": " << e.message;
        }
        // Its engine sounds and its livery resolved.
        EXPECT_NE(a.auMotorStarting.get(), nullptr);
        EXPECT_NE(a.auMotorRunning.get(), nullptr);
        EXPECT_EQ(a.skins.size(), 3u);
        a.OnStartGame();
        f.h.Frames(60);
        return a;
    }
    void FullThrottle() {
        const auto frame = f.nextFrame();
        f.device.PressKey(frame, KeyCode::W);
        f.device.ReleaseKey(frame + 60, KeyCode::W);
    }
    // Yaw from a to b about world up, degrees in (-180, 180].
    static float Yaw(const Vector3& a, const Vector3& b) {
        return Vector3::SignedAngle({a.x, 0, a.z}, {b.x, 0, b.z}, Vector3::up());
    }

    AircraftHarness f{false};
};

TEST_P(FeelTest, CrossesAMapAlongItsNoseInTheDataSheetsTime) {
    Aircraft& a = Airborne();
    const Vector3 start = a.transform().position();
    FullThrottle();
    const float t = f.RunUntil(120.0f, [&] {
        const Vector3 d = a.transform().position() - start;
        return std::sqrt(d.x * d.x + d.z * d.z) >= 2500.0f;
    });
    ASSERT_GT(t, 0.0f);
    std::printf("[ feel ] %s crosses 2500 m in %.1f s (data sheet %.0f s)\n", GetParam().name, t,
                GetParam().crossing2500);
    EXPECT_NEAR(t, GetParam().crossing2500, GetParam().crossing2500 * 0.2f);
    // Straight along the nose at the top speed, level.
    const Vector3 p = a.transform().position();
    const Vector3 nose = a.transform().forward();
    f.h.Frames(10);
    EXPECT_GT(Vector3::Dot((a.transform().position() - p).normalized(), nose), 0.98f);
    EXPECT_NEAR(a.sch.speed(), a.speed, 1.0f);
    EXPECT_NEAR(a.transform().eulerAngles().z, 0.0f, 1e-3f);
    // The running engine sounds higher at full speed.
    EXPECT_NEAR(Deref(a.audio.get()).pitch, 1.5f, 0.02f);
    EXPECT_EQ(Deref(a.audio.get()).clip.get(), a.auMotorRunning.get());
    EXPECT_TRUE(a.isAlive());
}

TEST_P(FeelTest, TurnsAtFullSpeedAfterTheCameraAndClosesACircuit) {
    Aircraft& a = Airborne();
    FullThrottle();
    f.h.Frames(300);
    // A steady turn of the view: 4 pixels a frame = 1.8 degrees a frame = 90 degrees/s.
    const float commanded = 90.0f;
    const auto frame = f.nextFrame();
    const int frames = 200;  // four seconds: a full circle of the view
    for (int i = 0; i < frames + 50; ++i) {
        f.device.MoveMouseBy(frame + i, {4.0f, 0});
    }
    f.h.Frames(50);  // into the steady turn
    const Vector3 start = a.transform().position();
    Vector3 before = a.transform().forward();
    float turned = 0.0f;
    for (int i = 0; i < frames; ++i) {
        f.h.Frame();
        turned += Yaw(before, a.transform().forward());
        before = a.transform().forward();
    }
    const float rate = turned / (static_cast<float>(frames) * f.h.loop.fixedDeltaTime());
    std::printf("[ feel ] %s turns at %.1f deg/s at full speed (view turned at %.0f deg/s)\n",
                GetParam().name, rate, commanded);
    EXPECT_NEAR(rate, commanded, commanded * 0.2f);
    EXPECT_NEAR(a.sch.speed(), a.speed, 1.5f);
    // A full circle of the path brings the helicopter back near where the turn began.
    const Vector3 d = a.transform().position() - start;
    const float miss = std::sqrt(d.x * d.x + d.z * d.z);
    std::printf("[ feel ] %s circle radius %.0f m, ends %.1f m from its start\n", GetParam().name,
                a.speed / (rate * 3.14159265f / 180.0f), miss);
    EXPECT_LT(miss, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Fleet, FeelTest,
                         ::testing::Values(FeelCase{"heli_wasp", 39}, FeelCase{"heli_falcon", 45},
                                           FeelCase{"heli_bison", 50},
                                           FeelCase{"heli_tempest", 40}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace game::testing
