/*
 * Checks the camera's recoil and shake, which both turn the same camera, and the rumble that goes
 * with a shake. A kick or a shake is started by a call and then fades over the following frames,
 * and each effect shows through a running flag whether it still has work to do. The order in which
 * they finish matters: the recoil waits until the shake has put the camera's rotation back, and
 * only then settles to level.
 */
#include <gtest/gtest.h>

#include "CameraHarness.h"

namespace game {
namespace {

using engine::Quaternion;
using testing::CameraHarness;

float CameraPitch(const CameraHarness& h) {
    // Normalised angles are signed, so an upward kick reads as a small negative number and can be
    // compared with 0.
    return Geom::NormalizeAngles(h.camera().localEulerAngles()).x;
}

TEST(CameraRecoil, KicksAccumulateWhileFiringAndSettleToLevel) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    h.Frame();
    float previous = 0.0f;
    for (int shot = 0; shot < 5; ++shot) {
        h.recoil->AddRecoil(2.0f);
        // Read before any frame runs, so the kick has to turn the camera at once. It starts from
        // what the frame before left over, not from level.
        EXPECT_LT(CameraPitch(h), previous) << "each kick adds to what is left";
        previous = CameraPitch(h);
        h.Frame();
    }
    // Five kicks of 2 make 10 in total. More than half must remain, which shows that the settling
    // is slow compared with the firing.
    EXPECT_LT(CameraPitch(h), -5.0f);
    EXPECT_TRUE(h.recoil->isRunning);
    h.Frames(600);
    EXPECT_EQ(CameraPitch(h), 0.0f) << "settles exactly to level";
    EXPECT_FALSE(h.recoil->isRunning);
}

TEST(CameraRecoil, DoesNotSettleWhileAShakeRuns) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    h.Frame();
    h.recoil->AddRecoil(4.0f);
    h.shake->StartShake(0.5f, 0.5f);
    // Well inside the shake, the recoil must still be waiting and keep its running flag.
    h.Frames(30);
    EXPECT_TRUE(h.shake->isRunning);
    EXPECT_TRUE(h.recoil->isRunning);
    h.Frames(1200);
    EXPECT_FALSE(h.shake->isRunning);
    EXPECT_FALSE(h.recoil->isRunning);
    EXPECT_EQ(CameraPitch(h), 0.0f) << "the shake restored the kick, the recoil then settled";
}

TEST(CameraShake, AShakeDuringAShakeAddsUpWithoutRestarting) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    h.Frame();
    // A pitch of 3 degrees marks the starting view, so that restoring it can be told apart from
    // resetting to level.
    const Quaternion before = Quaternion::Euler(3, 0, 0);
    h.camera().SetLocalRotation(before);
    h.shake->StartShake(0.8f, 0.6f);
    const std::size_t tasks = h.world->tasks().count();
    h.Frames(10);
    const float amountLeft = h.shake->shakeAmount;
    const float durationLeft = h.shake->shakeDuration;
    EXPECT_LT(durationLeft, 0.6f);
    // Overwrites the view before the second shake starts. If that call stored the current rotation
    // as the one to restore, the final check would find level and not 3 degrees.
    h.camera().SetLocalRotation(Quaternion::Euler(0, 0, 0));  // whatever the shake left
    h.shake->StartShake(0.5f, 0.35f);
    EXPECT_EQ(h.world->tasks().count(), tasks) << "no second task";
    // The second call adds its strength and length to what is left of the first, not to the
    // first's original values.
    EXPECT_FLOAT_EQ(h.shake->shakeAmount, amountLeft + 0.5f);
    EXPECT_FLOAT_EQ(h.shake->startDuration, durationLeft + 0.35f);
    EXPECT_EQ(h.shake->lastShakeTime, engine::Clock::time());
    int frames = 0;
    while (h.shake->isRunning && frames < 2000) {
        h.Frame();
        ++frames;
    }
    EXPECT_FALSE(h.shake->isRunning);
    EXPECT_TRUE(h.camera().localRotation() == before) << "the rotation from before the first shake";
    EXPECT_LE(h.shake->shakeDuration, 0.01f);
    EXPECT_GT(h.shake->shakeDuration, 0.0f) << "keeps its small remainder";
}

TEST(CameraShake, OffsetsStayWithinTheFadingStrength) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    h.Frame();
    h.shake->StartShake(2.0f, 1.0f);
    h.Frame();  // the task first runs in the frame after it starts
    float strength = h.shake->startAmount;
    bool moved = false;
    for (int i = 0; i < 120 && h.shake->isRunning; ++i) {
        // The strength fades during the frame, so the value from before it is the upper bound for
        // the offset seen after it.
        const float before = h.shake->shakeAmount;
        h.Frame();
        if (!h.shake->isRunning) {
            break;
        }
        const engine::Vector3 e = Geom::NormalizeAngles(h.camera().localEulerAngles());
        const float offset = std::sqrt(e.x * e.x + e.y * e.y);
        EXPECT_LE(offset, before + 1e-3f);
        // Without this, a shake that never moved the camera would pass the bound above.
        moved = moved || offset > 1e-3f;
        EXPECT_LE(h.shake->shakeAmount, strength + 1e-5f) << "fades";
        strength = h.shake->shakeAmount;
    }
    EXPECT_TRUE(moved);
}

TEST(CameraShake, DeactivationMidShakeRestoresTheView) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    h.Frame();
    h.shake->StartShake(3.0f, 1.0f);
    h.Frames(5);
    // The shake cannot run on while its object is inactive, so switching off has to restore the
    // view at once, before another frame.
    h.camera().object().SetActive(false);
    EXPECT_FALSE(h.shake->isRunning);
    EXPECT_TRUE(h.camera().localRotation() == Quaternion::identity());
    h.camera().object().SetActive(true);
    // A shake that was cut short must not block the next one after the camera is active again.
    h.shake->StartShake(1.0f, 0.2f);
    EXPECT_TRUE(h.shake->isRunning);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// What the pads are asked to do.
class RumbleDevice : public engine::ScriptedDevice {
public:
    // Records only the first strength and the length; the second strength is ignored.
    void Rumble(float low, float, float seconds) override {
        ++count;
        lastLow = low;
        lastSeconds = seconds;
    }
    int count = 0;
    float lastLow = 0.0f;
    float lastSeconds = 0.0f;
};

// A hit shakes the view, and a plugged-in pad with it: harder for a heavier blow.
TEST(CameraShake, AHitRumblesAPluggedInPad) {
    CameraHarness h;
    h.MakeRig();
    h.Activate();
    RumbleDevice pad;
    std::string error;
    // The script plugs the pad in with its first frame, so the shake started before that frame
    // finds none.
    ASSERT_TRUE(pad.Load("1 pad attach\n", error)) << error;
    h.input.SetDevice(&pad);
    h.shake->StartShake(0.5f, 0.35f);
    EXPECT_EQ(pad.count, 0) << "no pad plugged in yet";
    h.Frame();
    h.shake->StartShake(0.5f, 0.35f);
    ASSERT_EQ(pad.count, 1);
    const float bullet = pad.lastLow;
    // The pad runs for the length given in this call, without adding the shake started a frame
    // earlier.
    EXPECT_FLOAT_EQ(pad.lastSeconds, 0.35f);
    h.shake->StartShake(0.9f, 0.35f);
    EXPECT_GT(pad.lastLow, bullet) << "a rocket is felt harder than a bullet";
    // The pad is a local declared after the harness and is destroyed first, so the input must be
    // pointed back at the harness's own device before the test ends.
    h.input.SetDevice(&h.device);
}

}  // namespace
}  // namespace game
