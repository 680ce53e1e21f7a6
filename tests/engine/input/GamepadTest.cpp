// Game controllers in the input layer: binding names, sticks and triggers on named inputs, the
// halves of an axis as buttons, unplugging, rumble, the script's pad lines, and SDL's own
// virtual joystick through the desktop device.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/SdlInputDevice.h"

namespace engine {
namespace {

TEST(PadBindings, NamesReadBackAndMalformedOnesAreRefused) {
    struct Case {
        const char* name;
        bool valid;
    };
    // A stick axis needs a sign because each half is a binding of its own, while a trigger moves
    // one way only and refuses one. A bare "LeftX+" fails for want of the "Pad" prefix.
    for (const Case& c : {Case{"PadA", true}, Case{"PadDpadRight", true}, Case{"PadStart", true},
                          Case{"PadLeftX+", true}, Case{"PadRightY-", true},
                          Case{"PadLeftTrigger", true}, Case{"W", true}, Case{"MouseLeft", true},
                          Case{"PadLeftX", false}, Case{"PadLeftTrigger-", false},
                          Case{"PadZ", false}, Case{"Pad", false}, Case{"LeftX+", false}}) {
        const auto b = BindingFromName(c.name);
        EXPECT_EQ(b.has_value(), c.valid) << c.name;
        if (b) {
            // The name made from the parsed binding must be the very text it came from, so a
            // binding can be written out and read again.
            EXPECT_EQ(BindingName(*b), c.name);
        }
    }
    LoadError error;
    EXPECT_FALSE(ParseInputConfig(R"({"inputs": {"Up": {"positive": ["PadQ"]}}})", "t", error));
    // The pointer goes down to the element of the array, here the first, not just to the list that
    // holds it.
    EXPECT_EQ(error.pointer, "/inputs/Up/positive/0");
    // A stick may steer a mouse axis; a button may not.
    EXPECT_TRUE(ParseInputConfig(
        R"({"inputs": {"Mouse X": {"mouse": "X", "positive": ["PadRightX+"]}}})", "t", error));
    EXPECT_FALSE(ParseInputConfig(
        R"({"inputs": {"Mouse X": {"mouse": "X", "positive": ["PadA"]}}})", "t", error));
}

// Feeds a scripted controller through a real Input, using a small config that binds keys, mouse
// and pad to the same named inputs. The device is declared before the input that is given its
// address, so it is destroyed after it.
class PadInputTest : public ::testing::Test {
protected:
    PadInputTest() {
        const auto config = ParseInputConfig(R"({"inputs": {
            "Horizontal": {"positive": ["D", "PadLeftX+"], "negative": ["A", "PadLeftX-"]},
            "Fire1": {"positive": ["MouseLeft", "PadRightTrigger"]},
            "Up": {"positive": ["Space", "PadA"]},
            "Mouse X": {"mouse": "X", "sensitivity": 0.1, "positive": ["PadRightX+"],
                        "negative": ["PadRightX-"], "padSensitivity": 40}}})",
                                             "t", loadError);
        EXPECT_TRUE(config) << loadError.message;
        input.SetConfig(*config);
        input.SetDevice(&device);
    }
    void Script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(device.Load(text, error)) << error;
    }
    // Each Update plays one script frame. The device only moves forward, so a test must ask for
    // frames in rising order; a frame already played makes this return at once.
    void RunTo(std::int64_t frame) {
        while (device.frame() < frame) {
            input.Update(0.02f);
        }
    }

    LoadError loadError;
    ScriptedDevice device;
    Input input;
};

TEST_F(PadInputTest, SticksMoveAxesByHowFarAndCountAsHeldPastHalfWay) {
    Script(
        "1 pad attach\n2 pad axis LeftX 0.1\n3 pad axis LeftX 0.4\n4 pad axis LeftX -1\n"
        "5 pad axis LeftX 0\n");
    // The expected 0.294 is what remains of 0.4 when the range outside a dead zone of 0.15 is
    // stretched back to 0 to 1: (0.4 - 0.15) / 0.85. It lies under one half, so the axis moves
    // without the button being held.
    struct Frame {
        std::int64_t frame;
        float raw;
        bool held;
    };
    // 0.1 is inside the dead zone; 0.4 is partway and not yet a press.
    for (const Frame& f : {Frame{2, 0.0f, false}, Frame{3, 0.294f, false}, Frame{4, -1.0f, true},
                           Frame{5, 0.0f, false}}) {
        RunTo(f.frame);
        EXPECT_NEAR(input.GetAxisRaw("Horizontal"), f.raw, 0.01f) << f.frame;
        // Full tilt to the negative side counts as held too, so GetButton looks at how far the
        // axis is from rest and not at its sign.
        EXPECT_EQ(input.GetButton("Horizontal"), f.held) << f.frame;
    }
}

TEST_F(PadInputTest, TriggersAndButtonsGiveEdgesAndUnpluggingLetsGo) {
    Script(
        "1 pad attach\n2 pad axis RightTrigger 0.8\n2 pad press A\n3 pad axis RightTrigger 0.9\n"
        "4 pad detach\n");
    struct Frame {
        std::int64_t frame;
        bool fireHeld, fireDown, upHeld, upReleased;
    };
    // On frame 3 the trigger moves from 0.8 to 0.9 while already held, which must not give a
    // second down edge. On frame 4 the script has no release line: the detach alone lets go of
    // both inputs and gives "Up" its release edge.
    for (const Frame& f : {Frame{2, true, true, true, false}, Frame{3, true, false, true, false},
                           Frame{4, false, false, false, true}}) {
        RunTo(f.frame);
        EXPECT_EQ(input.GetButton("Fire1"), f.fireHeld) << f.frame;
        EXPECT_EQ(input.GetButtonDown("Fire1"), f.fireDown) << f.frame;
        EXPECT_EQ(input.GetButton("Up"), f.upHeld) << f.frame;
        EXPECT_EQ(input.GetButtonUp("Up"), f.upReleased) << f.frame;
    }
    EXPECT_EQ(input.padCount(), 0);
    // The script never moves the trigger back, so unplugging has to clear the stored axis value.
    EXPECT_EQ(input.GetPadAxis(PadAxis::RightTrigger), 0.0f);
}

TEST_F(PadInputTest, TheRightStickTurnsTheViewAtARate) {
    Script("1 pad attach\n2 pad axis RightX 1\n");
    RunTo(2);
    // Full tilt: padSensitivity per second, for one 0.02 s frame.
    EXPECT_NEAR(input.GetAxis("Mouse X"), 40.0f * 0.02f, 1e-4f);
    // The move is queued for frame 3 before that frame is played. Ten units at sensitivity 0.1
    // give 1.0, and the stick, still at full tilt, adds 40 * 0.02 = 0.8. The mouse part is a
    // distance and is not scaled by frame time.
    device.MoveMouseBy(3, {10, 0});
    RunTo(3);
    EXPECT_NEAR(input.GetAxis("Mouse X"), 1.0f + 0.8f, 1e-4f) << "the mouse adds to it";
}

// Counts what reaches the device's rumble.
class RumbleDevice : public ScriptedDevice {
public:
    // Records the call for the test to read. The second strength stays unnamed because nothing
    // here looks at it.
    void Rumble(float low, float, float seconds) override {
        ++count;
        lastLow = low;
        lastSeconds = seconds;
    }
    int count = 0;
    float lastLow = 0.0f;
    float lastSeconds = 0.0f;
};

TEST(PadRumble, OnlyAPluggedInPadIsAskedToRumble) {
    RumbleDevice device;
    Input input;
    input.SetDevice(&device);
    std::string error;
    // The pad arrives on frame 2, so after the first Update there is none and the request must
    // stop inside Input.
    ASSERT_TRUE(device.Load("2 pad attach\n", error)) << error;
    input.Update(0.02f);
    input.Rumble(0.5f, 0.5f, 0.3f);
    EXPECT_EQ(device.count, 0) << "no pad yet";
    input.Update(0.02f);
    // The strength of 2.0 is cut to 1.0 before it reaches the device; the duration passes through
    // unchanged.
    input.Rumble(2.0f, 0.5f, 0.3f);
    EXPECT_EQ(device.count, 1);
    EXPECT_EQ(device.lastLow, 1.0f) << "kept in range";
    EXPECT_FLOAT_EQ(device.lastSeconds, 0.3f);
}

TEST(PadScript, BadPadLinesAreRefusedWithTheirProblem) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // Sticks take -1 to 1 and triggers 0 to 1, so -0.5 is refused for a trigger though a stick
    // would accept it. Only a part of the message is compared, which leaves its line prefix open.
    for (const Case& c :
         {Case{"3 pad press Z", "unknown pad button \"Z\""},
          Case{"3 pad axis Middle 0.5", "unknown pad axis \"Middle\""},
          Case{"3 pad axis LeftX 2", "-1 to 1"}, Case{"3 pad axis RightTrigger -0.5", "0 to 1"},
          Case{"3 pad wiggle", "takes attach, detach"},
          Case{"3 pad press", "takes attach, detach"}}) {
        ScriptedDevice d;
        std::string error;
        EXPECT_FALSE(d.Load(c.line, error)) << c.line;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.line << " -> " << error;
    }
}

// SDL's own virtual joystick, as the desktop device sees it: plugged in, pressed, unplugged.
TEST(SdlPad, TheVirtualJoystickArrivesAsAGameControllerAndLeaves) {
    SdlInputDevice device(nullptr);
    // Not every SDL build or platform offers virtual joysticks, so their absence skips the test
    // instead of failing it.
    if (!device.AttachPad()) {
        GTEST_SKIP() << "no virtual joysticks here";
    }
    std::vector<InputEvent> events;
    // The order matters: SDL first turns the joystick's state into events, the device then takes
    // each one in, and Poll hands over what it made of them.
    const auto pump = [&] {
        SDL_Event e;
        SDL_JoystickUpdate();
        while (SDL_PollEvent(&e) != 0) {
            device.OnPlatformEvent(e);
        }
        device.Poll(events);
    };
    const auto has = [&](InputEvent::Type type) {
        for (const InputEvent& e : events) {
            if (e.type == type) {
                return true;
            }
        }
        return false;
    };
    pump();
    EXPECT_TRUE(has(InputEvent::Type::PadAdded));
    device.SetPadButton(PadButton::Start, true);
    device.SetPadAxis(PadAxis::LeftY, -1.0f);
    // Drops the arrival events, so that the checks below see only what the button and the stick
    // caused.
    events.clear();
    pump();
    ASSERT_TRUE(has(InputEvent::Type::PadButtonDown));
    for (const InputEvent& e : events) {
        if (e.type == InputEvent::Type::PadButtonDown) {
            EXPECT_EQ(e.padButton, PadButton::Start);
        }
        if (e.type == InputEvent::Type::PadAxisMove) {
            EXPECT_EQ(e.padAxis, PadAxis::LeftY);
            // The value has been through SDL's 16-bit axis range and must still come back as full
            // tilt.
            EXPECT_FLOAT_EQ(e.value, -1.0f);
        }
    }
    device.DetachPad();
    events.clear();
    pump();
    EXPECT_TRUE(has(InputEvent::Type::PadRemoved));
}

}  // namespace
}  // namespace engine
