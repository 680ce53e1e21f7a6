// What flying looks like: the player's Wasp from its chase camera, climbing away from the test
// map's pad at full throttle, with the other three helicopters of the fleet in the air ahead,
// rendered under Xvfb at 1280x720 and kept as a test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "AircraftHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"

namespace game::testing {
namespace {

using engine::Color;
using engine::Vector3;

TEST(FleetScreenshotTest, TheWaspInFlightWithTheFleetAhead) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    struct RestoreScreen {
        ~RestoreScreen() { engine::Screen::SetSize(1280, 720); }
    } restoreScreen;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "aircraft_fleet.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);

    AircraftHarness f;
    engine::MediaSystem media{f.h.world};
    f.h.loop.AddSystem(media, engine::FrameOrder::Media);
    Aircraft& me = Deref(f.SpawnPlayer("heli_wasp", 21));
    me.OnStartGame();
    f.h.Frames(30);
    // Turn toward the map's middle and open the throttle while climbing.
    const auto frame = f.nextFrame();
    for (int i = 0; i < 20; ++i) {
        f.device.MoveMouseBy(frame + i, {20, 0});
    }
    f.device.MoveMouseBy(frame + 20, {0, 10});
    f.device.PressKey(frame, engine::KeyCode::W);
    f.device.ReleaseKey(frame + 40, engine::KeyCode::W);
    f.device.PressKey(frame, engine::KeyCode::Space);
    f.device.ReleaseKey(frame + 60, engine::KeyCode::Space);
    f.h.Frames(120);
    ASSERT_TRUE(me.isAlive());
    // The others, each a little farther, in the view.
    const Vector3 eye = CameraController::CameraPosition();
    const Vector3 view = CameraController::CameraDirection();
    const Vector3 side = Vector3::Cross(Vector3::up(), view).normalized();
    const char* others[] = {"heli_falcon", "heli_bison", "heli_tempest"};
    for (int i = 0; i < 3; ++i) {
        const Vector3 at = eye + view * (40.0f + 12.0f * static_cast<float>(i)) +
                           side * (static_cast<float>(i) - 1.0f) * 16.0f + Vector3(0, 2, 0);
        Aircraft& other = Deref(f.SpawnOther(others[i], at, true));
        other.transform().SetForward(side * (i == 1 ? -1.0f : 1.0f));
        other.engineStarting = true;
        other.engineReady = true;
    }

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 1280;
    o.window.height = 720;
    o.screenshotPath = shot.string();
    constexpr int kFrames = 20;
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + kFrames;
    {
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        f.h.loop.AddSystem(platform);
        f.h.Frames(kFrames);
        f.h.loop.RemoveSystem(platform);
    }
    f.h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_TRUE(me.isAlive());

    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    // The Wasp's scout yellow (#E8B422) in the lower middle, where the chase camera holds it.
    int yellow = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const Color c = image->GetPixel(x, y);
            if (c.r > 0.55f && c.g > 0.4f && c.b < 0.3f && c.r > c.b + 0.35f) {
                ++yellow;
            }
        }
    }
    EXPECT_GT(yellow, 300) << "the Wasp's livery";
}

}  // namespace
}  // namespace game::testing
