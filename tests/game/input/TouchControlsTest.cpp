// The touch controls driven by a scripted finger through the widget system, on a device
// that counts as a touch device.
#include <gtest/gtest.h>

#include <vector>

#include "../ui/UiHarness.h"
#include "engine/audio/Audio.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/input/VirtualKey.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector2;
using testing::Deref;
using testing::kDt;
using testing::UiHarness;

// Each test scripts touches on h.device for frames counted from h.nextFrame(), runs those frames,
// then reads the key's status or axis back through InputManager. A touch has to be scripted before
// its frame runs. The platform flag is set again in SetUp, so a test that turns it off does not
// affect the next one.
class TouchControlsTest : public ::testing::Test {
protected:
    void SetUp() override { App::Initialize(true); }

    // The object stays inactive while the fields are filled in, so the button already has its key
    // and its two release modes when it is first activated. The grey press colour differs from the
    // white that a released button shows.
    VirtualButton* MakeButton(Key key, Vector2 at, bool mustClick = false, bool mustExit = false) {
        SceneObject* o = h.Labelled(std::string(KeyName(key)), nullptr, {100, 100}, at);
        o->SetActive(false);
        auto* b = o->AddComponent<VirtualButton>();
        b->key = key;
        b->mustClick = mustClick;
        b->mustExit = mustExit;
        b->pressColor = engine::Color::gray();
        o->SetActive(true);
        return b;
    }
    // A stick area at `at` with the knob at its centre and the run icon 160 px above it:
    // a maximum range of 80 px and a dead zone of 10 px.
    Joystick* MakeJoystick(Vector2 at) {
        SceneObject* area = h.Ui("StickArea", nullptr, {240, 240}, at);
        area->AddComponent<engine::Image>();
        h.Ui("runIcon", area, {40, 40}, {0, 160})->AddComponent<engine::Image>();
        h.Ui("runArrow", area, {40, 40}, {0, 120})->AddComponent<engine::Image>();
        SceneObject* knob = h.Ui("Knob", area, {80, 80});
        knob->AddComponent<engine::Image>();
        // The stick is added last, when its area, the run icon and the run arrow already exist.
        auto* stick = knob->AddComponent<Joystick>();
        h.Frame();  // laid out and started
        return stick;
    }
    KeyStatus Status(Key key) { return Deref(InputManager::GetKey(key).get()).status(); }
    float Axis(Key key) { return InputManager::GetKeyAxis(key); }
    // Canvas points count from the centre of a 1280x720 screen, so (10, 0) becomes the screen
    // point (650, 360).
    Vector2 Screen(Vector2 canvasPoint) { return canvasPoint + Vector2(640, 360); }

    UiHarness h;
};

TEST_F(TouchControlsTest, ButtonStepsDownPressUpNone) {
    VirtualButton* b = MakeButton(Key::Zoom, {0, 0});
    EXPECT_EQ(InputManager::GetKeyButton(Key::Zoom), b);
    const std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({0, 0}));
    // The finger lifts 10 px from the centre of a 100 px button, so this release is still on the
    // button.
    h.device.TouchUp(f + 3, 0, Screen({10, 0}));
    std::vector<KeyStatus> seen;
    // One status is taken per frame, so entry i belongs to frame f + i. Down and Up must each last
    // exactly one frame: Down at f, Up at f + 3, None from f + 4.
    for (int i = 0; i < 6; ++i) {
        h.Frame();
        seen.push_back(Status(Key::Zoom));
    }
    const std::vector<KeyStatus> expected = {KeyStatus::Down, KeyStatus::Press, KeyStatus::Press,
                                             KeyStatus::Up,   KeyStatus::None,  KeyStatus::None};
    EXPECT_EQ(seen, expected);
}

TEST_F(TouchControlsTest, MustClickReleaseOutsideNeverGoesUp) {
    MakeButton(Key::Repair, {0, 0}, true);
    const std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({0, 0}));
    // At 300 px the finger is well outside the button, whose edge is 50 px from its centre. The
    // key stays at Press in this frame. Only the release at f + 3 ends it, and the key then goes
    // straight to None without an Up.
    h.device.TouchMove(f + 2, 0, Screen({300, 0}));
    h.device.TouchUp(f + 3, 0, Screen({300, 0}));
    std::vector<KeyStatus> seen;
    for (int i = 0; i < 6; ++i) {
        h.Frame();
        seen.push_back(Status(Key::Repair));
    }
    const std::vector<KeyStatus> expected = {KeyStatus::Down, KeyStatus::Press, KeyStatus::Press,
                                             KeyStatus::None, KeyStatus::None,  KeyStatus::None};
    EXPECT_EQ(seen, expected);
}

TEST_F(TouchControlsTest, MustExitSlidingOffReleasesAtOnce) {
    VirtualButton* b = MakeButton(Key::Fire1, {0, 0}, false, true);
    const std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({0, 0}));
    // No TouchUp is scripted here, so the slide alone has to release the key.
    h.device.TouchMove(f + 3, 0, Screen({300, 0}));
    // These three frames are f to f + 2, the last ones before the slide at f + 3.
    h.Frames(3);
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::Press);
    EXPECT_EQ(Deref(b->graphic.get()).color, engine::Color::gray());
    h.Frame();
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::None);
    EXPECT_EQ(Axis(Key::Fire1), 0.0f);
}

TEST_F(TouchControlsTest, AHeldButtonRampsItsAxisToOneInASecond) {
    VirtualButton* b = MakeButton(Key::Up, {0, 0});
    h.device.TouchDown(h.nextFrame(), 0, Screen({0, 0}));
    h.Frames(2);  // Down, then Press
    // The start value is read after the Down and Press frames, so the check measures only the
    // growth over the next 30 frames, with two frames of tolerance.
    const float start = Axis(Key::Up);
    h.Frames(30);
    EXPECT_NEAR(Axis(Key::Up) - start, 0.5f, 2 * kDt);
    // With these the button has been held for 70 more frames, longer than the ramp needs, so the
    // axis must stop at 1 and not pass it.
    h.Frames(40);
    EXPECT_FLOAT_EQ(Axis(Key::Up), 1.0f);
    h.device.TouchUp(h.nextFrame(), 0, Screen({0, 0}));
    // The first of the two frames is the release and the second brings the key back to None, where
    // the axis drops to 0 at once instead of ramping down.
    h.Frames(2);
    EXPECT_EQ(Status(Key::Up), KeyStatus::None);
    EXPECT_EQ(Axis(Key::Up), 0.0f);
    EXPECT_EQ(Deref(b->graphic.get()).color, engine::Color::white());
}

TEST_F(TouchControlsTest, OnADesktopTheButtonsLeaveTheKeysToTheDesktopUpdate) {
    // This overrides the touch setting from SetUp and comes before the button is made, so the
    // button never sees a touch device in this test.
    App::Initialize(false);
    MakeButton(Key::Reload, {0, 0});
    h.device.TouchDown(h.nextFrame(), 0, Screen({0, 0}));
    h.Frames(2);
    EXPECT_EQ(Status(Key::Reload), KeyStatus::None);
}

TEST_F(TouchControlsTest, QuickReleasesWhileTheClickPlaysPlayOneClick) {
    ASSERT_TRUE(engine::Audio::Initialize(engine::AudioDevice::Null));
    VirtualButton* b = MakeButton(Key::Map, {0, 0});
    b->playSound = true;
    // 22050 mono samples at 22050 Hz make a click of one second, far longer than the five frames
    // in which both releases happen.
    b->sound.Set("click", engine::AudioClip::Create("click", std::vector<std::int16_t>(22050, 1000),
                                                    1, 22050));
    const int before = engine::Audio::playingCount();
    const std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({0, 0}));
    h.device.TouchUp(f + 1, 0, Screen({0, 0}));
    // A second finger presses and releases while the click from f + 1 is still playing. Its
    // release must not start another sound.
    h.device.TouchDown(f + 3, 1, Screen({0, 0}));
    h.device.TouchUp(f + 4, 1, Screen({0, 0}));
    h.Frames(2);
    EXPECT_TRUE(b->clickPlaying());
    EXPECT_EQ(engine::Audio::playingCount(), before + 1);
    h.Frames(3);
    EXPECT_EQ(engine::Audio::playingCount(), before + 1);
    // Audio time is advanced by hand here. The 90 steps outlast the one-second click, so it has to
    // be over afterwards.
    for (int i = 0; i < 90; ++i) {
        engine::Audio::Update(kDt);
    }
    EXPECT_FALSE(b->clickPlaying());
    engine::Audio::Shutdown();
}

TEST_F(TouchControlsTest, ButtonPicturesAndTextsWithoutTheirChildrenAreSkipped) {
    // This object has neither a text nor an icon child. Each setter below must return without
    // touching the missing part, and both references must still be empty at the end.
    SceneObject* o = h.Ui("Bare");
    o->SetActive(false);
    auto* b = o->AddComponent<VirtualButton>();
    b->key = Key::Weapon1;
    o->SetActive(true);
    b->SetText("3");
    b->SetText("missing", "3");
    b->SetColor("missing", engine::Color::red());
    b->SetIcon(5);
    b->SetIcon(std::make_shared<engine::Sprite>());
    b->SetColor(engine::Color::red());
    EXPECT_FALSE(b->text);
    EXPECT_FALSE(b->icon);
}

TEST_F(TouchControlsTest, JoystickDeadZoneGivesNoSpeedAndNoDirection) {
    Joystick* stick = MakeJoystick({0, 0});
    EXPECT_FLOAT_EQ(stick->maxMovementRange(), 80.0f);
    EXPECT_FLOAT_EQ(stick->minMovementRange(), 10.0f);
    const Vector2 rest = Screen({0, 0});
    const std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, rest);
    h.device.TouchMove(f + 1, 0, rest + Vector2(40, 0));
    h.Frames(2);
    // 40 px of the 80 px range gives a speed of 0.5. The direction keeps unit length, so the
    // Horizontal axis reads 1 while the Speed axis reads 0.5.
    EXPECT_FLOAT_EQ(stick->speed(), 0.5f);
    EXPECT_EQ(stick->direction(), engine::Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(Axis(Key::Speed), 0.5f);
    EXPECT_FLOAT_EQ(Axis(Key::Horizontal), 1.0f);
    // 8 px lies inside the 10 px dead zone, so both the speed and the direction fall back to zero
    // although the finger is still down.
    h.device.TouchMove(h.nextFrame(), 0, rest + Vector2(0, 8));
    h.Frame();
    EXPECT_EQ(stick->speed(), 0.0f);
    EXPECT_EQ(stick->direction(), engine::Vector3::zero());
    EXPECT_EQ(Axis(Key::Horizontal), 0.0f);
    // Beyond the range the knob stops at its edge and the demand at full.
    h.device.TouchMove(h.nextFrame(), 0, rest + Vector2(0, 400));
    h.Frame();
    EXPECT_FLOAT_EQ(stick->speed(), 1.0f);
    EXPECT_FLOAT_EQ(Axis(Key::Vertical), 1.0f);
    h.device.TouchUp(h.nextFrame(), 0, rest + Vector2(0, 400));
    h.Frame();
    EXPECT_EQ(Axis(Key::Speed), 0.0f);
    EXPECT_EQ(stick->transform().position(), stick->startPosition());
}

TEST_F(TouchControlsTest, AutoRunHoldsFullSpeedUntilTheStickIsTouched) {
    Joystick* stick = MakeJoystick({0, 0});
    stick->AutoRunStart();
    EXPECT_TRUE(stick->autoMoving());
    EXPECT_FLOAT_EQ(Axis(Key::Speed), 1.0f);
    EXPECT_FLOAT_EQ(Axis(Key::Vertical), 1.0f);
    EXPECT_TRUE(Deref(stick->runIcon.get()).object().activeSelf());
    // The touch must end the auto run by itself, before AutoRunStop is called. That call then
    // clears the speed axis and hides the run icon.
    h.device.TouchDown(h.nextFrame(), 0, Screen({0, 80}));  // the knob, pushed up
    h.Frame();
    EXPECT_FALSE(stick->autoMoving());
    stick->AutoRunStop();
    EXPECT_EQ(Axis(Key::Speed), 0.0f);
    EXPECT_FALSE(Deref(stick->runIcon.get()).object().activeSelf());
    stick->SetVisibility(false);
    EXPECT_FALSE(stick->visibility());
}

TEST_F(TouchControlsTest, APressKeepsToTheControlItStartedOn) {
    MakeButton(Key::Fire1, {300, 0});
    Joystick* stick = MakeJoystick({-300, 0});
    // Starts on the button, slides over the stick: the stick does not move.
    std::int64_t f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({300, 0}));
    // This point is 40 px from the stick's centre and would give half speed if the stick took over
    // the finger.
    h.device.TouchMove(f + 1, 0, Screen({-260, 0}));
    h.device.TouchMove(f + 2, 0, Screen({-240, 0}));
    h.Frames(3);
    // The button uses neither release mode, so its key stays pressed while the finger is far away
    // from it.
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::Press);
    EXPECT_EQ(stick->speed(), 0.0f);
    h.device.TouchUp(h.nextFrame(), 0, Screen({-240, 0}));
    h.Frames(3);
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::None);
    // Starts on the stick, slides over the button: the button's key stays idle while a
    // second finger on the button still works.
    f = h.nextFrame();
    h.device.TouchDown(f, 0, Screen({-300, 0}));
    h.device.TouchMove(f + 1, 0, Screen({-250, 0}));
    // The finger is now 600 px from the stick's centre, which is clamped to full speed.
    h.device.TouchMove(f + 2, 0, Screen({300, 0}));
    h.Frames(3);
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::None);
    EXPECT_FLOAT_EQ(stick->speed(), 1.0f);
    h.device.TouchDown(h.nextFrame(), 1, Screen({290, 10}));
    h.Frame();
    EXPECT_EQ(Status(Key::Fire1), KeyStatus::Down);
    EXPECT_FLOAT_EQ(stick->speed(), 1.0f);
}

TEST(ThrottleTest, DemandsHalfSpeedOnlyWhenDivingLow) {
    struct Case {
        bool completed;
        float height;
        engine::Vector3 forward;
        float demand;
    };
    // Normalized, this points down with a y of about -0.98. The 45 degree case has about -0.71 and
    // still halves the speed, while the shallow one has about -0.20 and does not.
    const engine::Vector3 steep = engine::Vector3(0, -1, 0.2f).normalized();
    const Case cases[] = {
        {false, 100.0f, steep, 0.5f},                     // steep dive below half of 400
        {false, 100.0f, engine::Vector3(0, 0, 1), 1.0f},  // level at the same height
        {false, 300.0f, steep, 1.0f},                     // diving, but high
        {false, 100.0f, engine::Vector3(0, -1, 1).normalized(), 0.5f},  // 45° from down
        {false, 100.0f, engine::Vector3(0, -0.2f, 1).normalized(), 1.0f},
        {true, 100.0f, steep, 0.0f},  // the match is over
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Throttle::SpeedDemand(c.completed, c.height, 400.0f, c.forward), c.demand)
            << c.height << " " << c.forward.y;
    }
}

// The speed axis waits for the match, the character and the map area (see Throttle::Update);
// the direction is the authored one every frame.
TEST(ThrottleTest, WritesItsDirectionToTheMovementAxes) {
    UiHarness h;
    SceneObject* o = h.Ui("Throttle");
    o->SetActive(false);
    auto* throttle = o->AddComponent<Throttle>();
    // The x part goes to the Horizontal axis and the y part to the Vertical axis.
    throttle->direction = {-0.25f, 0.75f};
    o->SetActive(true);
    h.Frame();
    EXPECT_EQ(Throttle::active, throttle);
    EXPECT_FLOAT_EQ(InputManager::GetKeyAxis(Key::Vertical), 0.75f);
    EXPECT_FLOAT_EQ(InputManager::GetKeyAxis(Key::Horizontal), -0.25f);
    EXPECT_EQ(throttle->speed(), 0.0f);  // no slider
}

TEST(TouchTestingTest, ListsTheLastTouch) {
    UiHarness h;
    SceneObject* o = h.Ui("Touches");
    auto* text = o->AddComponent<engine::Text>();
    o->AddComponent<TouchTesting>();
    h.Frame();
    EXPECT_EQ(text->text, "- - -");
    h.device.TouchDown(h.nextFrame(), 3, {10, 20});
    // No frame runs between the two calls, so both fingers land in the same frame and only the
    // later one, finger 4, is listed. The positions are plain screen pixels, not canvas points.
    h.device.TouchDown(h.nextFrame(), 4, {30, 40});
    h.Frame();
    EXPECT_EQ(text->text, "Id : 4\nStatus : Began\nDelta : (0.0, 0.0)\nPosition : (30.0, 40.0)");
}

}  // namespace
}  // namespace game
