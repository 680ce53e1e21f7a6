/*
 * Checks the virtual keys without a world: scripted devices feed an input, a route samples it into
 * the input manager's keys, and the tests read those keys back as game code would. The fixture's
 * Frame performs these steps in order under a clock it sets itself, so a script's frame numbers,
 * the time and the reads line up exactly. Keys, clock and the remembered direction are shared
 * static state, which is why Restart renews them before each test. Further tests cover the
 * direction hold time, a single key's axis arithmetic, and the shipped binding file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "game/input/InputManager.h"
#include "game/input/InputRoute.h"

namespace game {
namespace {

using engine::InputBinding;
using engine::InputDefinition;
using engine::KeyCode;
using engine::Vector3;

constexpr float kFrame = 0.02f;

// Every key on its own keyboard key; Speed as a throttle, the two movement axes instant.
engine::InputConfig TestConfig() {
    // Pairs a key with the keyboard code that drives it in these tests.
    struct Bind {
        Key key;
        KeyCode code;
    };
    const std::vector<Bind> binds = {
        {Key::Pause, KeyCode::Pause},  {Key::Map, KeyCode::M},
        {Key::Nearby, KeyCode::N},     {Key::Inventory, KeyCode::I},
        {Key::Interact, KeyCode::E},   {Key::FreeViewing, KeyCode::LeftAlt},
        {Key::AutoMoving, KeyCode::Q}, {Key::Speed, KeyCode::W},
        {Key::Horizontal, KeyCode::D}, {Key::Vertical, KeyCode::Up},
        {Key::Up, KeyCode::Space},     {Key::Down, KeyCode::C},
        {Key::FiringMode, KeyCode::B}, {Key::Reload, KeyCode::R},
        {Key::Fire1, KeyCode::F},      {Key::Fire2, KeyCode::G},
        {Key::Repair, KeyCode::H},     {Key::Weapon1, KeyCode::Num1},
        {Key::Weapon2, KeyCode::Num2}, {Key::Weapon3, KeyCode::Num3},
        {Key::Zoom, KeyCode::V},
    };
    engine::InputConfig config;
    // Inputs are named through KeyName, because the route finds each key's input by that name.
    for (const Bind& b : binds) {
        InputDefinition d;
        d.name = std::string(KeyName(b.key));
        d.positive = {InputBinding::Of(b.code)};
        if (b.key == Key::Speed) {
            d.negative = {InputBinding::Of(KeyCode::S)};
            d.sensitivity = 5.0f;  // 0.1 per 20 ms frame
            // Zero gravity makes the throttle keep its value when W is released, and the minimum
            // of 0 stops S from driving it negative.
            d.gravity = 0.0f;
            d.min = 0.0f;
        }
        if (b.key == Key::Horizontal) {
            d.negative = {InputBinding::Of(KeyCode::A)};
        }
        config.inputs.push_back(d);
    }
    return config;
}

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    // A new match on fresh devices.
    void Restart() {
        // The order counts: the new input has no device until SetDevice runs, and ForgetDirection
        // writes to the keys that Initialize has just created. Assigning a new device also drops
        // the old script and starts the frame numbers again at 1.
        engine::Clock::Reset();
        InputManager::Initialize();
        device = engine::ScriptedDevice();
        input = engine::Input(TestConfig());
        input.SetDevice(&device);
        ForgetDirection();
    }
    void TearDown() override { engine::Clock::Reset(); }

    // The direction memory outlives tests: with both axes at rest it starts over.
    static void ForgetDirection() {
        // Both axes must be at rest before GetDirection is called; its result is ignored, since
        // the call is made to clear the stored direction.
        InputManager::GetKey(Key::Horizontal)->SetAxis(0.0f);
        InputManager::GetKey(Key::Vertical)->SetAxis(0.0f);
        InputManager::GetDirection();
    }

    // One frame in engine order: clock, devices, the route's sample, per-frame readers.
    void Frame(const std::function<void()>& readers = {}) {
        // The number of the frame about to be polled, so that an event scripted for frame n is
        // seen at time n * 0.02 s, for example frame 5 at 0.1 s.
        const auto n = device.frame() + 1;
        engine::Clock::Set(static_cast<float>(n) * kFrame, kFrame, kFrame);
        // The route samples what this update has just read. Swapping the two would show each press
        // one frame late.
        input.Update(kFrame);
        route.Sample(input, desktop, joystickVisible);
        if (readers) {
            // Readers run last and so see this frame's statuses; a one-frame Down is gone again
            // after the next call.
            readers();
        }
    }

    engine::ScriptedDevice device;
    engine::Input input;
    InputRoute route;
    bool desktop = true;
    bool joystickVisible = false;
};

// Needs a registered key: GetKey returns null for Key::None, which would be dereferenced here.
KeyStatus StatusOf(Key key) {
    return InputManager::GetKey(key)->status();
}

TEST_F(InputManagerTest, ReadersSeeDownForOneFramePressWhileHeldAndUpForOneFrame) {
    device.PressKey(1, KeyCode::F);
    device.ReleaseKey(5, KeyCode::F);
    // Seen in the frame it happened: pressed in frame 1, released in frame 5.
    const std::vector<KeyStatus> seen = {
        KeyStatus::Down, KeyStatus::Press, KeyStatus::Press, KeyStatus::Press,
        KeyStatus::Up,   KeyStatus::None,  KeyStatus::None,  KeyStatus::None,
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Frame([&] {
            EXPECT_EQ(StatusOf(Key::Fire1), seen[i]) << "frame " << i + 1;
            // The three queries are exclusive: one of them is true for Down, Press and Up, and
            // none for None.
            EXPECT_EQ(InputManager::GetKeyDown(Key::Fire1), seen[i] == KeyStatus::Down);
            EXPECT_EQ(InputManager::GetKeyPress(Key::Fire1), seen[i] == KeyStatus::Press);
            EXPECT_EQ(InputManager::GetKeyUp(Key::Fire1), seen[i] == KeyStatus::Up);
        });
    }
}

TEST_F(InputManagerTest, APressAndReleaseInsideOneFrameGiveDownThenNoneWithoutUp) {
    // Both events fall in frame 2, so the key is already released when it is polled. The press
    // must still give one Down frame, and since the key was never seen held, no Up follows.
    device.PressKey(2, KeyCode::V);
    device.ReleaseKey(2, KeyCode::V);
    const std::vector<KeyStatus> seen = {KeyStatus::None, KeyStatus::Down, KeyStatus::None,
                                         KeyStatus::None, KeyStatus::None};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Frame([&] { EXPECT_EQ(StatusOf(Key::Zoom), seen[i]) << "frame " << i + 1; });
    }
}

// The key hides the throttle's value in the frame of a press. The throttle gains 0.1 a frame: it
// is at 0.1 in frame 1, where the key shows 0, then the key shows 0.2 and 0.3. Release in frame 4
// leaves 0.3 standing, and the status remains Up instead of falling to None. In frame 8 the
// throttle resumes at 0.4, again shown as 0, and frames 9 and 10 show 0.5 and 0.6.
TEST_F(InputManagerTest, SpeedKeepsItsAxisAndStaysUpAfterRelease) {
    device.PressKey(1, KeyCode::W);
    device.ReleaseKey(4, KeyCode::W);
    device.PressKey(8, KeyCode::W);
    struct Seen {
        KeyStatus status;
        float axis;
    };
    // The press frame zeroes the axis; while held it follows the throttle's ramp.
    const std::vector<Seen> seen = {
        {KeyStatus::Down, 0.0f},  {KeyStatus::Press, 0.2f}, {KeyStatus::Press, 0.3f},
        {KeyStatus::Up, 0.3f},    {KeyStatus::Up, 0.3f},    {KeyStatus::Up, 0.3f},
        {KeyStatus::Up, 0.3f},    {KeyStatus::Down, 0.0f},  {KeyStatus::Press, 0.5f},
        {KeyStatus::Press, 0.6f},
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Frame([&] {
            EXPECT_EQ(StatusOf(Key::Speed), seen[i].status) << "frame " << i + 1;
            // The ramp adds up float steps, so the axis is compared with a small tolerance.
            EXPECT_NEAR(InputManager::GetKeyAxis(Key::Speed), seen[i].axis, 1e-5f)
                << "frame " << i + 1;
        });
    }
}

TEST_F(InputManagerTest, OtherKeysDropTheirAxisOnRelease) {
    device.PressKey(1, KeyCode::Space);
    device.ReleaseKey(3, KeyCode::Space);
    Frame();
    Frame();
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Up), 1.0f);
    // Frame 3 is the release and gives Up; frame 4 brings the key back to None with its axis at 0,
    // unlike Speed.
    Frame();
    Frame();
    EXPECT_EQ(StatusOf(Key::Up), KeyStatus::None);
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Up), 0.0f);
}

TEST_F(InputManagerTest, MovementAxesFollowTheirInputsOnlyWhileTheStickIsShown) {
    device.PressKey(1, KeyCode::D);
    Frame();
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Horizontal), 0.0f);
    // With the stick hidden the route must not write this axis at all. D is held, so a write would
    // replace -0.5 and show here.
    InputManager::GetKey(Key::Horizontal)->SetAxis(-0.5f);  // another driver's value stays
    Frame();
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Horizontal), -0.5f);
    joystickVisible = true;
    Frame();
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Horizontal), 1.0f);
    // A movement axis takes its value from the input but gets no status from it, even with D held.
    EXPECT_EQ(StatusOf(Key::Horizontal), KeyStatus::None);
}

TEST_F(InputManagerTest, TheStickModifiersSetTheSpeedDemandOnlyWhileTheStickIsShown) {
    struct Case {
        const char* what;
        bool visible;
        bool steering;
        std::vector<KeyCode> held;
        float speed;
    };
    // Speed starts each case at 0.4, a value no rule produces, so an untouched axis can be told
    // from a written one. With the stick shown and no direction given, even Shift writes 0.
    const std::vector<Case> cases = {
        {"no direction", true, false, {KeyCode::LeftShift}, 0.0f},
        {"Left Shift", true, true, {KeyCode::LeftShift}, 1.0f},
        {"Left Control", true, true, {KeyCode::LeftControl}, 0.25f},
        {"Shift wins over Control", true, true, {KeyCode::LeftControl, KeyCode::LeftShift}, 1.0f},
        {"no modifier", true, true, {}, 0.75f},
        {"stick hidden", false, true, {KeyCode::LeftShift}, 0.4f},
    };
    for (const Case& c : cases) {
        // Each case needs a new device, because its script presses keys in frame 1.
        Restart();
        joystickVisible = c.visible;
        InputManager::GetKey(Key::Speed)->SetAxis(0.4f);
        if (c.steering) {
            // D drives the horizontal axis to 1, which counts as steering.
            device.PressKey(1, KeyCode::D);
        }
        for (KeyCode k : c.held) {
            device.PressKey(1, k);
        }
        Frame();
        EXPECT_FLOAT_EQ(InputManager::GetKeyAxis(Key::Speed), c.speed) << c.what;
    }
}

TEST_F(InputManagerTest, AutoMoveTogglesOnItsKeyAndSteeringCancelsIt) {
    joystickVisible = true;
    // Auto-move flips on the Down frame of Q. Holding or releasing the key does not flip it back,
    // so it is still active in frame 3.
    device.PressKey(1, KeyCode::Q);
    device.ReleaseKey(2, KeyCode::Q);
    Frame();
    EXPECT_TRUE(InputManager::GetKeyActive(Key::AutoMoving));
    Frame();
    Frame();
    EXPECT_TRUE(InputManager::GetKeyActive(Key::AutoMoving));
    // Steering cancels at once, in the same frame 4 in which D goes down.
    device.PressKey(4, KeyCode::D);
    Frame();
    EXPECT_FALSE(InputManager::GetKeyActive(Key::AutoMoving));

    // A second press flips it back off.
    device.ReleaseKey(5, KeyCode::D);
    device.PressKey(6, KeyCode::Q);
    device.PressKey(8, KeyCode::Q);
    Frame();
    Frame();
    EXPECT_TRUE(InputManager::GetKeyActive(Key::AutoMoving));
    // Q must be released in frame 7 for the press in frame 8 to count as a new Down; a key still
    // held would not toggle again.
    device.ReleaseKey(7, KeyCode::Q);
    Frame();
    Frame();
    EXPECT_FALSE(InputManager::GetKeyActive(Key::AutoMoving));
}

TEST_F(InputManagerTest, WithTheStickHiddenAutoMoveIsNotToggled) {
    device.PressKey(1, KeyCode::Q);
    Frame();
    // The key's status is still tracked with the stick hidden; just the toggle is withheld.
    EXPECT_EQ(StatusOf(Key::AutoMoving), KeyStatus::Down);
    EXPECT_FALSE(InputManager::GetKeyActive(Key::AutoMoving));
}

TEST_F(InputManagerTest, OnATouchDeviceTheAfterFrameUpdateLeavesTheKeysAlone) {
    // With the desktop flag off, the route does not write the statuses, so F, though held for two
    // frames, leaves Fire1 at None.
    desktop = false;
    device.PressKey(1, KeyCode::F);
    Frame();
    Frame();
    EXPECT_EQ(StatusOf(Key::Fire1), KeyStatus::None);
}

TEST_F(InputManagerTest, InitializeRegistersTheTwentyOneKeysFresh) {
    // This handle keeps the old key alive after Initialize replaces it, so its changed values can
    // be compared with those of the new key.
    auto old = InputManager::GetKey(Key::Fire1);
    old->SetStatus(KeyStatus::Press);
    old->SetAxis(0.5f);
    old->SetActive(true);
    InputManager::Initialize();

    EXPECT_EQ(InputManager::keys().size(), 21u);
    EXPECT_EQ(InputManager::GetKey(Key::None), nullptr);
    // Walks the enum by number and so relies on the keys from Pause to Zoom being contiguous; a
    // gap would fail the null check.
    for (auto k = static_cast<int>(Key::Pause); k <= static_cast<int>(Key::Zoom); ++k) {
        const auto key = static_cast<Key>(k);
        auto entry = InputManager::GetKey(key);
        ASSERT_NE(entry, nullptr) << KeyName(key);
        EXPECT_EQ(entry->key(), key);
        EXPECT_EQ(entry->name(), KeyName(key));
        EXPECT_EQ(entry->status(), KeyStatus::None);
        EXPECT_EQ(entry->axis(), 0.0f);
        EXPECT_FALSE(entry->active());
        EXPECT_EQ(entry->sensitivity(), 1.0f);
        EXPECT_TRUE(InputManager::GetKeyButton(key).isNull());
    }
    // The old key is detached, not dangling.
    EXPECT_NE(old, InputManager::GetKey(Key::Fire1));
    EXPECT_EQ(old->status(), KeyStatus::Press);
}

// A held direction is kept for just over 0.1 s before a new one is taken. At 60 frames a second a
// change every 7 frames is 0.117 s apart and gives nine changes in the second, above the required
// eight. A gap of 8 frames would be 0.133 s, over the upper bound of 0.125 s.
TEST_F(InputManagerTest, HeldDirectionChangesInStepsOfAtLeastATenthOfASecond) {
    auto horizontal = InputManager::GetKey(Key::Horizontal);
    auto vertical = InputManager::GetKey(Key::Vertical);
    // A stick turned steadily at 60 frames a second for one second.
    std::vector<float> changes;
    Vector3 last;
    for (int frame = 1; frame <= 60; ++frame) {
        const float now = 10.0f + static_cast<float>(frame) / 60.0f;
        engine::Clock::SetTime(now);
        // The stick turns 3 degrees a frame, so each frame offers a new direction and any repeated
        // result comes from the hold.
        const float angle = static_cast<float>(frame) * 3.0f * engine::Mathf::Deg2Rad;
        horizontal->SetAxis(std::sin(angle));
        vertical->SetAxis(std::cos(angle));
        const Vector3 d = InputManager::GetDirection();
        ASSERT_NEAR(d.magnitude(), 1.0f, 1e-5f);
        // Frame 1 is counted as a change without comparison, since there is no earlier direction
        // to compare with.
        if (frame == 1 || d != last) {
            changes.push_back(now);
        }
        last = d;
    }
    ASSERT_GE(changes.size(), 8u);
    for (std::size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GT(changes[i] - changes[i - 1], 0.1f) << "change " << i;
        EXPECT_LT(changes[i] - changes[i - 1], 0.1f + 1.5f / 60.0f) << "change " << i;
    }

    // Releasing gives zero at once, and pressing again from rest the new direction at once.
    engine::Clock::SetTime(11.005f);
    horizontal->SetAxis(0.0f);
    vertical->SetAxis(0.0f);
    EXPECT_EQ(InputManager::GetDirection(), Vector3::zero());
    engine::Clock::SetTime(11.01f);
    horizontal->SetAxis(-1.0f);
    EXPECT_EQ(InputManager::GetDirection(), Vector3(-1, 0, 0));
    // Just 0.04 s after the direction was taken at 11.01, so turning from left to ahead is held
    // back.
    engine::Clock::SetTime(11.05f);
    horizontal->SetAxis(0.0f);
    vertical->SetAxis(1.0f);
    EXPECT_EQ(InputManager::GetDirection(), Vector3(-1, 0, 0));
    // Now 0.11 s have passed. The axes are unchanged since the last call, so time alone lets the
    // new direction through.
    engine::Clock::SetTime(11.12f);
    EXPECT_EQ(InputManager::GetDirection(), Vector3(0, 0, 1));
}

// The angle has no sign, so left and right both give 90, and it does not depend on how far the
// stick is pushed: -0.3, -0.3 gives 135. No direction gives 0.
TEST_F(InputManagerTest, DirectionAngleIsMeasuredFromStraightAhead) {
    struct Case {
        float horizontal, vertical, angle;
    };
    const std::vector<Case> cases = {
        {0, 1, 0},  {1, 0, 90}, {-1, 0, 90},         {0, -1, 180},
        {1, 1, 45}, {0, 0, 0},  {-0.3f, -0.3f, 135},
    };
    for (const Case& c : cases) {
        // The clock stands still in this loop, so without this the direction of the previous case
        // would still be held.
        ForgetDirection();
        InputManager::GetKey(Key::Horizontal)->SetAxis(c.horizontal);
        InputManager::GetKey(Key::Vertical)->SetAxis(c.vertical);
        EXPECT_NEAR(InputManager::GetDirectionAngle(), c.angle, 1e-3f)
            << c.horizontal << ", " << c.vertical;
    }
}

TEST(VirtualKey, AxisIsClampedAndRampsOnTheRawFrameTime) {
    engine::Clock::Reset();
    VirtualKey key(Key::Fire1, 2.0f);
    key.SetAxis(3.0f);
    EXPECT_EQ(key.axis(), 1.0f);
    key.SetAxis(-7.0f);
    EXPECT_EQ(key.axis(), -1.0f);
    // Starts the ramp from 0, as the clamping checks left the axis at -1.
    key.ResetAxis();
    // The ramp uses the second value, 0.1: an input of 1 at sensitivity 2 adds 1 * 2 * 0.1 = 0.2.
    // The third value, 0.5, would have taken the axis to 1.
    engine::Clock::Set(1.0f, 0.1f, 0.5f);
    key.UpdateAxis(1.0f);
    EXPECT_FLOAT_EQ(key.axis(), 0.2f);
    // The input is not clamped before scaling: -3 * 2 * 0.1 = -0.6 takes 0.2 to -0.4. Clamped to
    // -1 it would have ended at 0.
    key.UpdateAxis(-3.0f);
    EXPECT_FLOAT_EQ(key.axis(), -0.4f);
    // Ten more steps of -0.2 would reach -2.4; the axis stops at -1.
    for (int i = 0; i < 10; ++i) {
        key.UpdateAxis(-1.0f);
    }
    EXPECT_EQ(key.axis(), -1.0f);
    key.SetStatus(KeyStatus::Up);
    key.Reset();
    EXPECT_EQ(key.status(), KeyStatus::None);
    EXPECT_EQ(key.axis(), 0.0f);
    engine::Clock::Reset();
}

TEST(DesktopBindings, TheShippedConfigurationDefinesEveryKeyAndThePointerAxes) {
    engine::LoadError error;
    auto config = engine::LoadInputConfig(engine::DefaultInputConfigPath(), error);
    // Stops the test on a failed load, because the config is dereferenced next.
    ASSERT_TRUE(config.has_value()) << error.ToString();
    const engine::Input input(*config);
    for (auto k = static_cast<int>(Key::Pause); k <= static_cast<int>(Key::Zoom); ++k) {
        EXPECT_TRUE(input.HasInput(KeyName(static_cast<Key>(k)))) << KeyName(static_cast<Key>(k));
    }
    EXPECT_TRUE(input.HasInput("Mouse X"));
    EXPECT_TRUE(input.HasInput("Mouse Y"));
}

TEST(DesktopBindings, KeepTheDesktopShortcutsFree) {
    engine::LoadError error;
    auto config = engine::LoadInputConfig(engine::DefaultInputConfigPath(), error);
    ASSERT_TRUE(config.has_value()) << error.ToString();
    const std::vector<KeyCode> shortcuts = {KeyCode::Escape,     KeyCode::L, KeyCode::X,
                                            KeyCode::P,          KeyCode::Z, KeyCode::LeftShift,
                                            KeyCode::LeftControl};
    for (const InputDefinition& d : config->inputs) {
        // Iterates over pointers to the two lists, so both sides of an axis are checked without
        // copying them.
        for (const auto* list : {&d.positive, &d.negative}) {
            for (const InputBinding& b : *list) {
                for (KeyCode s : shortcuts) {
                    // The kind is tested first because the key field matters just for keyboard
                    // bindings; mouse and pad bindings pass.
                    EXPECT_FALSE(b.kind == InputBinding::Kind::Key && b.key == s)
                        << d.name << " uses " << engine::KeyCodeName(s);
                }
            }
        }
    }
}

}  // namespace
}  // namespace game
