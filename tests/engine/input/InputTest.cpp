/*
 * Drives the input layer through a scripted device and checks what callers read back after each
 * frame. Events are scheduled on the device for a numbered frame, counted from 1. Each call to
 * Input::Update then makes the device play one more frame, so a test schedules first, steps with
 * RunTo and queries the state in between. The fixture shares one device and one input object per
 * test, and the configuration has to be set before the frames that rely on it. The tables hold one
 * row per frame, so row i describes frame i + 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
namespace {

// Fills in the name and the bindings and leaves the other fields at their defaults, so a test that
// cares about sensitivity, gravity, dead zone or snapping must set them on the result before
// passing it to SetConfig. The arguments are taken by value and moved into place.
InputDefinition Button(std::string name, std::vector<InputBinding> positive,
                       std::vector<InputBinding> negative = {}) {
    InputDefinition d;
    d.name = std::move(name);
    d.positive = std::move(positive);
    d.negative = std::move(negative);
    return d;
}

class InputTest : public ::testing::Test {
protected:
    // The device has to be attached before the first Update. RunTo waits for the device's frame
    // counter, which moves when the input object polls it, so without this link its loop would not
    // end.
    void SetUp() override { input.SetDevice(&device); }
    // Runs frames up to and including the given one.
    void RunTo(std::int64_t frame, float dt = 0.1f) {
        // Stops as soon as the counter reaches the target, so asking for a frame already played
        // does nothing. Calling RunTo with 1, 2, 3 in turn therefore runs exactly one Update per
        // call. The default dt of 0.1 seconds keeps the ramp arithmetic in the axis tests simple.
        while (device.frame() < frame) {
            input.Update(dt);
        }
    }

    // Declared before the input object that is given its address, so it is destroyed after it.
    ScriptedDevice device;
    Input input;
};

// A press in frame 2 and a release in frame 4 give down in frame 2 alone, held in frames 2 and 3,
// and up in frame 4 alone. The key no longer counts as held in the frame of its release.
TEST_F(InputTest, KeysReportPressAndReleaseInTheirFrameAndHoldBetween) {
    device.PressKey(2, KeyCode::LeftShift);
    device.ReleaseKey(4, KeyCode::LeftShift);
    struct Frame {
        bool held, down, up;
    };
    const std::vector<Frame> frames = {
        {false, false, false}, {true, true, false},   {true, false, false},
        {false, false, true},  {false, false, false},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        RunTo(static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(input.GetKey(KeyCode::LeftShift), frames[i].held) << "frame " << i + 1;
        EXPECT_EQ(input.GetKeyDown(KeyCode::LeftShift), frames[i].down) << "frame " << i + 1;
        EXPECT_EQ(input.GetKeyUp(KeyCode::LeftShift), frames[i].up) << "frame " << i + 1;
    }
}

// Down and up are recorded per frame apart from the held state. A fast tap ends the frame not
// held, yet both edges are still visible, and both must be gone one frame later. Comparing just
// the held state between frames would miss such a tap.
TEST_F(InputTest, ATapInsideOneFrameIsBothPressedAndReleasedThere) {
    device.PressKey(1, KeyCode::X);
    device.ReleaseKey(1, KeyCode::X);
    device.PressMouseButton(1, MouseButton::Left);
    device.ReleaseMouseButton(1, MouseButton::Left);
    RunTo(1);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::X));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::X));
    EXPECT_FALSE(input.GetKey(KeyCode::X));
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));
    RunTo(2);
    EXPECT_FALSE(input.GetKeyDown(KeyCode::X));
    EXPECT_FALSE(input.GetKeyUp(KeyCode::X));
}

// A button counts as held while at least one of its bindings is held, and its edges come from that
// combined state. The mouse button covers frames 1 and 2 and the key frames 2 and 3, so there is
// one press in frame 1 and one release in frame 4.
TEST_F(InputTest, NamedButtonsAggregateTheirBindings) {
    input.SetConfig({{Button(
        "Fire1", {InputBinding::Of(MouseButton::Left), InputBinding::Of(KeyCode::LeftControl)})}});
    device.PressMouseButton(1, MouseButton::Left);
    device.PressKey(2, KeyCode::LeftControl);         // already held: no second press
    device.ReleaseMouseButton(3, MouseButton::Left);  // still held by the key: no release
    device.ReleaseKey(4, KeyCode::LeftControl);
    struct Frame {
        bool held, down, up;
    };
    const std::vector<Frame> frames = {
        {true, true, false},  {true, false, false},  {true, false, false},
        {false, false, true}, {false, false, false},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        RunTo(static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(input.GetButton("Fire1"), frames[i].held) << "frame " << i + 1;
        EXPECT_EQ(input.GetButtonDown("Fire1"), frames[i].down) << "frame " << i + 1;
        EXPECT_EQ(input.GetButtonUp("Fire1"), frames[i].up) << "frame " << i + 1;
    }
}

// Sensitivity is the rate per second toward a held direction and gravity the rate back to zero
// once nothing is held. With dt at 0.1, Speed climbs by 0.1 a frame, while Horizontal climbs by
// 0.5 and falls by 0.2. The raw value skips the ramp and is the plain direction, -1, 0 or 1.
TEST_F(InputTest, ButtonAxesRampAtTheirSensitivityAndFallBackByGravity) {
    InputDefinition speed =
        Button("Speed", {InputBinding::Of(KeyCode::W)}, {InputBinding::Of(KeyCode::S)});
    speed.sensitivity = 1.0f;
    // Zero gravity keeps the value where it was after the key is let go, so Speed stays at 0.3
    // through frames 4 and 5 until S pulls it down.
    speed.gravity = 0.0f;
    // A minimum of zero stops S from driving the axis negative: it goes 0.2, 0.1, 0.0 over frames
    // 6 to 8 and stays there in frame 9.
    speed.min = 0.0f;
    InputDefinition steer =
        Button("Horizontal", {InputBinding::Of(KeyCode::D)}, {InputBinding::Of(KeyCode::A)});
    steer.sensitivity = 5.0f;
    steer.gravity = 2.0f;
    // Snap drops the remaining value when the opposite direction is pressed. In frame 5 the axis
    // goes from 0.8 to 0 and then one step of 0.5 to -0.5; without it the same step would end at
    // 0.3.
    steer.snap = true;
    input.SetConfig({{speed, steer}});

    device.PressKey(1, KeyCode::W);
    device.ReleaseKey(4, KeyCode::W);
    device.PressKey(6, KeyCode::S);
    device.PressKey(1, KeyCode::D);
    device.ReleaseKey(4, KeyCode::D);
    device.PressKey(5, KeyCode::A);
    struct Frame {
        float speed, horizontal, horizontalRaw;
    };
    const std::vector<Frame> frames = {
        {0.1f, 0.5f, 1.0f},  // frame 1: both ramp up
        {0.2f, 1.0f, 1.0f},   {0.3f, 1.0f, 1.0f},
        {0.3f, 0.8f, 0.0f},    // frame 4: the throttle stays, the stick falls back by gravity
        {0.3f, -0.5f, -1.0f},  // frame 5: snap: from 0.8 to 0 first, then toward -1
        {0.2f, -1.0f, -1.0f}, {0.1f, -1.0f, -1.0f},
        {0.0f, -1.0f, -1.0f}, {0.0f, -1.0f, -1.0f},  // the throttle stops at its minimum
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        RunTo(static_cast<std::int64_t>(i) + 1);
        EXPECT_NEAR(input.GetAxis("Speed"), frames[i].speed, 1e-5f) << "frame " << i + 1;
        EXPECT_NEAR(input.GetAxis("Horizontal"), frames[i].horizontal, 1e-5f) << "frame " << i + 1;
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), frames[i].horizontalRaw) << "frame " << i + 1;
    }
}

// The dead zone applies to the value that is read, while the ramp goes on underneath. The axis
// climbs by 0.1 a frame, so 0.1 and 0.2 read as 0 against the limit of 0.25, and frame 3 reads the
// full 0.3, not a value rescaled from the edge of the zone.
TEST_F(InputTest, AxisValuesInsideTheDeadZoneReadAsZero) {
    InputDefinition steer = Button("Horizontal", {InputBinding::Of(KeyCode::D)});
    steer.sensitivity = 1.0f;
    steer.dead = 0.25f;
    input.SetConfig({{steer}});
    device.PressKey(1, KeyCode::D);
    const std::vector<float> expected = {0.0f, 0.0f, 0.3f, 0.4f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        RunTo(static_cast<std::int64_t>(i) + 1);
        EXPECT_NEAR(input.GetAxis("Horizontal"), expected[i], 1e-5f) << "frame " << i + 1;
    }
}

// Mouse axes are the frame's motion times sensitivity, with neither a ramp nor dt. The X axis
// reads 40 * 0.1 = 4, the inverted Y axis -(-10 * 0.1) = 1 and the wheel -2 * 1 = -2.
TEST_F(InputTest, MouseAxesFollowThisFramesMotionScaled) {
    InputDefinition x;
    x.name = "Mouse X";
    x.mouse = MouseAxis::X;
    x.sensitivity = 0.1f;
    InputDefinition y = x;
    y.name = "Mouse Y";
    y.mouse = MouseAxis::Y;
    y.invert = true;
    InputDefinition wheel = x;
    wheel.name = "Wheel";
    wheel.mouse = MouseAxis::Wheel;
    wheel.sensitivity = 1.0f;
    input.SetConfig({{x, y, wheel}});

    device.MoveMouse(1, {100, 50});
    device.MoveMouse(2, {130, 40});
    // Relative motion adds to the delta but leaves the position alone. Frame 2 moves by (30, -10)
    // from the absolute positions and by (10, 0) from here, giving a delta of (40, -10) with the
    // pointer still at (130, 40).
    device.MoveMouseBy(2, {10, 0});
    device.Scroll(2, {0, -2});
    RunTo(2);
    EXPECT_EQ(input.mousePosition(), Vector2(130, 40));
    EXPECT_EQ(input.mouseDelta(), Vector2(40, -10));
    EXPECT_NEAR(input.GetAxis("Mouse X"), 4.0f, 1e-5f);
    EXPECT_NEAR(input.GetAxis("Mouse Y"), 1.0f, 1e-5f);
    EXPECT_NEAR(input.GetAxis("Wheel"), -2.0f, 1e-5f);
    // A frame without mouse events clears the delta and the axes but keeps the last position.
    RunTo(3);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input.mouseDelta(), Vector2::zero());
    EXPECT_EQ(input.mousePosition(), Vector2(130, 40));
}

// A misspelled name or an id that matches no definition must read as not pressed and zero, even
// while a real button is held, so callers need not check first.
TEST_F(InputTest, UnknownNamesReadAsIdle) {
    input.SetConfig({{Button("Fire1", {InputBinding::Of(KeyCode::Space)})}});
    device.PressKey(1, KeyCode::Space);
    RunTo(1);
    EXPECT_FALSE(input.HasInput("Fire9"));
    EXPECT_FALSE(input.GetButton("Fire9"));
    EXPECT_FALSE(input.GetButtonDown("Fire9"));
    EXPECT_EQ(input.GetAxis("Fire9"), 0.0f);
    EXPECT_FALSE(input.GetButton(Input::InputId{7}));
    // Asserted before the lookup is dereferenced, since reading an empty optional is undefined.
    ASSERT_TRUE(input.FindInput("Fire1").has_value());
    EXPECT_TRUE(input.GetButton(*input.FindInput("Fire1")));
}

// A finger that sends nothing in a frame is still listed, as Stationary with a zero delta. One
// that ends or is cancelled stays listed for that frame and is gone in the next. A cancel carries
// no position, so finger 4 keeps (50, 50), while the lift of finger 3 at (16, 12) still yields a
// last delta of (1, 0).
TEST_F(InputTest, TouchesGoThroughTheirPhasesFrameByFrame) {
    device.TouchDown(1, 3, {10, 10});
    device.TouchMove(2, 3, {15, 12});
    device.TouchDown(3, 4, {50, 50});
    device.TouchUp(4, 3, {16, 12});
    device.TouchCancel(5, 4);
    struct Seen {
        int finger;
        TouchPhase phase;
        Vector2 position;
        Vector2 delta;
    };
    const std::vector<std::vector<Seen>> frames = {
        {{3, TouchPhase::Began, {10, 10}, {0, 0}}},
        {{3, TouchPhase::Moved, {15, 12}, {5, 2}}},
        {{3, TouchPhase::Stationary, {15, 12}, {0, 0}}, {4, TouchPhase::Began, {50, 50}, {0, 0}}},
        {{3, TouchPhase::Ended, {16, 12}, {1, 0}}, {4, TouchPhase::Stationary, {50, 50}, {0, 0}}},
        {{4, TouchPhase::Canceled, {50, 50}, {0, 0}}},
        {},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        RunTo(static_cast<std::int64_t>(i) + 1);
        // Fatal on a mismatch, because the loop below indexes the touches by the expected count.
        ASSERT_EQ(input.touchCount(), static_cast<int>(frames[i].size())) << "frame " << i + 1;
        for (std::size_t t = 0; t < frames[i].size(); ++t) {
            const Touch& touch = input.touches()[t];
            EXPECT_EQ(touch.fingerId, frames[i][t].finger) << "frame " << i + 1;
            EXPECT_EQ(touch.phase, frames[i][t].phase) << "frame " << i + 1;
            EXPECT_EQ(touch.position, frames[i][t].position) << "frame " << i + 1;
            EXPECT_EQ(touch.deltaPosition, frames[i][t].delta) << "frame " << i + 1;
        }
    }
}

TEST(TouchPhase, HasItsNameAsText) {
    EXPECT_EQ(TouchPhaseName(TouchPhase::Began), "Began");
    EXPECT_EQ(TouchPhaseName(TouchPhase::Stationary), "Stationary");
    EXPECT_EQ(TouchPhaseName(TouchPhase::Canceled), "Canceled");
}

// A touch has one phase per frame, so unlike a key tap this cannot report both edges at once.
// Began is shown in frame 1, Ended is held over to frame 2, and the touch is gone in frame 3.
TEST_F(InputTest, ATapInsideOneFrameBeginsAndThenEnds) {
    device.TouchDown(1, 0, {5, 5});
    device.TouchUp(1, 0, {5, 5});
    RunTo(1);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    RunTo(2);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    RunTo(3);
    EXPECT_EQ(input.touchCount(), 0);
}

// Moving the mouse with the button up makes no touch. The press in frame 2 begins one at the
// pointer's last position, (20, 30), a move while held gives the delta (5, 0), and the release
// ends it.
TEST_F(InputTest, TheMouseActsAsOneFingerWhenSimulatingTouch) {
    input.SetSimulateTouchWithMouse(true);
    EXPECT_TRUE(input.touchSupported());
    device.MoveMouse(1, {20, 30});
    device.PressMouseButton(2, MouseButton::Left);
    device.MoveMouse(3, {25, 30});
    device.ReleaseMouseButton(4, MouseButton::Left);
    RunTo(1);
    EXPECT_EQ(input.touchCount(), 0);
    RunTo(2);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(input.touches()[0].position, Vector2(20, 30));
    RunTo(3);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].deltaPosition, Vector2(5, 0));
    RunTo(4);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
}

// The mode starts as Free and reads back at once, with no Update in between.
TEST_F(InputTest, CursorLockIsASettingForTheWindow) {
    EXPECT_EQ(input.cursorLockState(), CursorLockMode::Free);
    input.SetCursorLockState(CursorLockMode::Locked);
    EXPECT_EQ(input.cursorLockState(), CursorLockMode::Locked);
    input.SetCursorLockState(CursorLockMode::Confined);
    EXPECT_EQ(input.cursorLockState(), CursorLockMode::Confined);
}

// Update must cope with no device being attached and leave everything idle.
TEST(InputWithoutDevice, UpdatesToAnIdleState) {
    Input input;
    input.Update(0.016f);
    EXPECT_FALSE(input.anyKey());
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.touchSupported());
}

}  // namespace
}  // namespace engine
