// The match HUD as shipped, on a desktop and on a touch device: the on-screen controls exist
// only on the touch device, where each drives its key, the weapons panel finds its fire and
// reload buttons, and a touch that begins on one of them is kept from turning the camera.
#include <gtest/gtest.h>

#include <memory>

#include "../objects/ObjectsHarness.h"
#include "engine/app/Runtime.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"

namespace game {
namespace {

constexpr Key kTouchKeys[] = {Key::Fire1,  Key::Fire2,      Key::Up,   Key::Down,
                              Key::Reload, Key::FiringMode, Key::Zoom, Key::FreeViewing};

TEST(TouchHud, OnScreenControlsExistOnlyOnATouchDevice) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch device" : "desktop");
        RegisterGameComponents();
        engine::RuntimeOptions options;
        options.app.headless = true;
        options.app.scene = "map_valley";
        options.app.frames = 90;
        options.platform.headless = true;
        auto runtime = std::make_unique<engine::Runtime>(options);
        App::Initialize(touch);
        Game::selection() = {GameMode::Training, "heli_wasp", 0, false};
        Game::Initialize(false);
        ASSERT_EQ(runtime->Run(), 0);
        for (const Key key : kTouchKeys) {
            const VirtualButton* button = InputManager::GetKeyButton(key).get();
            EXPECT_EQ(button != nullptr, touch) << KeyName(key);
            if (button != nullptr) {
                EXPECT_TRUE(button->object().activeInHierarchy()) << KeyName(key);
            }
        }
        const Throttle* throttle = Throttle::active;
        EXPECT_EQ(throttle != nullptr, touch);
        if (touch) {
            const Joystick* stick = Joystick::active;
            ASSERT_NE(stick, nullptr);
            EXPECT_FALSE(stick->visibility()) << "hidden in every mode";
            // A touch on the fire button is the button's, not the camera's.
            const CameraController* rig = CameraController::active;
            ASSERT_NE(rig, nullptr);
            const VirtualButton& fire =
                testing::Deref(InputManager::GetKeyButton(Key::Fire1).get());
            const engine::Rect r =
                testing::Deref(fire.object().GetComponent<engine::RectTransform>()).screenRect();
            EXPECT_TRUE(rig->CheckActiveControls(r.center()));
            EXPECT_FALSE(rig->CheckActiveControls({r.center().x * 0.5f, r.center().y}))
                << "open screen beside it";
        }
        runtime.reset();
    }
}

}  // namespace
}  // namespace game
