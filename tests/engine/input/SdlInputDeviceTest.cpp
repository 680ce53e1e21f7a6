/*
 * Hands hand-built SDL events to a device and checks the engine events that come back.
 * OnPlatformEvent translates an event and holds the result until Poll, called through Take, moves
 * it out in arrival order. Events that should be ignored are sent among valid ones, so the
 * expected count shows that they were dropped. The last test puts the device behind Input and
 * drives both together.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/SdlInputDevice.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Without a window the device only translates the events it is handed: positions flip to the
// bottom-left origin of a 1280 x 720 screen.
class SdlInputDeviceTest : public ::testing::Test {
protected:
    // The expected positions below are worked out from this size: y becomes 720 - y, and finger
    // fractions are scaled by 1280 and 720.
    void SetUp() override { Screen::SetSize(1280, 720); }

    // Drains the device: a second call with no new events in between gives an empty list.
    std::vector<InputEvent> Take() {
        std::vector<InputEvent> events;
        device.Poll(events);
        return events;
    }

    SdlInputDevice device{nullptr};
};

// A repeat of 0 is a real press; SDL sets it non-zero when a held key auto-repeats.
SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

// SDL gives finger positions as fractions of the window, with y growing downward. The default
// touch id only has to differ from SDL_MOUSE_TOUCHID.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(SdlInputDeviceTest, KeysKeepTheirScancodesAndRepeatsAreDropped) {
    device.OnPlatformEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
    device.OnPlatformEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, 1));
    device.OnPlatformEvent(Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    const auto events = Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(events[0].key, KeyCode::LeftShift);
    EXPECT_EQ(events[1].type, InputEvent::Type::KeyUp);
    EXPECT_EQ(events[1].key, KeyCode::Escape);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SdlInputDeviceTest, TypedTextBecomesATextEvent) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The two characters take two and three bytes in UTF-8, so handling the text byte by byte
    // would show.
    SDL_strlcpy(e.text.text, "ë日", sizeof(e.text.text));
    device.OnPlatformEvent(e);
    const auto events = Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::Type::Text);
    EXPECT_EQ(events[0].text, "ë日");
}

TEST_F(SdlInputDeviceTest, MouseEventsFlipToABottomLeftOriginAndSkipTouchCopies) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 20;
    motion.motion.xrel = 3;
    motion.motion.yrel = 4;
    device.OnPlatformEvent(motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    device.OnPlatformEvent(button);
    // SDL puts this id on mouse events it makes from touches. Passing them on would report one
    // touch twice, as a finger and as a button.
    button.button.which = SDL_TOUCH_MOUSEID;
    device.OnPlatformEvent(button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    // With the flipped direction SDL reports the opposite sign, so 2 has to arrive as -2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    device.OnPlatformEvent(wheel);

    const auto events = Take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].position, Vector2(100, 700));
    EXPECT_EQ(events[0].delta, Vector2(3, -4));  // moving down the screen is negative y
    EXPECT_EQ(events[1].button, MouseButton::Right);
    EXPECT_EQ(events[2].delta, Vector2(0, -2));
}

TEST_F(SdlInputDeviceTest, FingersGetSmallIdsThatAreReusedAfterRelease) {
    device.OnPlatformEvent(Finger(SDL_FINGERDOWN, 91234, 0.5f, 0.25f));
    device.OnPlatformEvent(Finger(SDL_FINGERDOWN, 55, 0.0f, 1.0f));
    // Releasing this finger frees id 0 while finger 55 still holds id 1, so the next finger down,
    // 777, gets 0 and not 2.
    device.OnPlatformEvent(Finger(SDL_FINGERUP, 91234, 0.5f, 0.25f));
    device.OnPlatformEvent(Finger(SDL_FINGERDOWN, 777, 1.0f, 0.0f));
    device.OnPlatformEvent(Finger(SDL_FINGERMOTION, 4242, 0.1f, 0.1f));  // never went down
    // The reverse of the mouse copies: a touch SDL makes from the mouse, dropped as well.
    device.OnPlatformEvent(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));
    const auto events = Take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].fingerId, 0);
    // 0.5 * 1280 = 640 and (1 - 0.25) * 720 = 540.
    EXPECT_EQ(events[0].position, Vector2(640, 540));
    EXPECT_EQ(events[1].fingerId, 1);
    EXPECT_EQ(events[1].position, Vector2(0, 0));
    EXPECT_EQ(events[2].type, InputEvent::Type::TouchUp);
    EXPECT_EQ(events[2].fingerId, 0);
    EXPECT_EQ(events[3].fingerId, 0);
    EXPECT_EQ(events[3].position, Vector2(1280, 720));
}

TEST_F(SdlInputDeviceTest, FeedsTheInputLayer) {
    Input input;
    input.SetDevice(&device);
    device.OnPlatformEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_X));
    // Key state changes in Update, which polls the device, so each event must be handed over
    // before the Update that is to report it.
    input.Update(0.016f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::X));
    device.OnPlatformEvent(Key(SDL_KEYUP, SDL_SCANCODE_X));
    input.Update(0.016f);
    EXPECT_TRUE(input.GetKeyUp(KeyCode::X));
}

}  // namespace
}  // namespace engine
