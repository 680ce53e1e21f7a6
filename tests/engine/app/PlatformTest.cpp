// The platform of a run: a window frame by frame through the frame loop, the screenshot
// option, and the headless stand-ins.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/audio/Audio.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Runs a small scene, one camera and a red box five units ahead of it, through the frame loop with
// a Platform attached. SceneWithCamera owns the world, the loop and the media system; a test
// creates the Platform, adds it to the loop, steps frames and removes it again. The window tests
// need an X display and skip themselves without one. The headless test expects the same scene to
// be counted and projected through the null devices.
struct SceneWithCamera {
    World world;
    FrameLoop loop{world};
    MediaSystem media{world};

    SceneWithCamera() {
        // Registration comes before the components are added below.
        RegisterEngineComponents();
        Clock::Reset();
        loop.AddSystem(media);
        SceneObject* eye = world.CreateObject("eye");
        eye->AddComponent<Camera>();
        SceneObject* box = world.CreateObject("box");
        // The eye keeps its default place and rotation, so a box on the z axis lies straight ahead
        // and lands in the middle of the picture.
        box->transform().SetPosition({0, 0, 5});
        auto* r = box->AddComponent<MeshRenderer>();
        r->SetMesh(Mesh::CreateBox());
        r->material().mainColor = Color::red();
    }
    ~SceneWithCamera() { Clock::Reset(); }
};

TEST(Platform, WindowRunWritesTheScreenshotOfTheAskedFrameAndAsksToQuit) {
    // A static local loads the driver once per process, and RTLD_NODELETE keeps it mapped even if
    // its last handle is closed.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // see VisualSmokeTest
    test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "platform_frame3.png";
    // A picture from an earlier run would make the check that nothing exists after two frames
    // fail.
    std::filesystem::remove(shot);
    SceneWithCamera s;
    PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.screenshotPath = shot.string();
    o.screenshotFrame = 3;
    int quits = 0;
    {
        // The callback counts into a local of the test, which outlives the platform. The inner
        // block ends the platform's life before the device is checked again below.
        Platform platform(o, [&quits] { ++quits; });
        ASSERT_TRUE(platform.hasWindow());
        EXPECT_EQ(Graphics::device(), GraphicsDevice::OpenGL);
        s.loop.AddSystem(platform);
        for (int i = 0; i < 2; ++i) {
            s.loop.Step(1.0f / 60.0f);
        }
        EXPECT_FALSE(std::filesystem::exists(shot));
        EXPECT_EQ(quits, 0);
        // The third step is the asked frame: the file appears and quit is requested once, within
        // the same step.
        s.loop.Step(1.0f / 60.0f);
        EXPECT_TRUE(std::filesystem::exists(shot));
        EXPECT_EQ(quits, 1);
        // The platform is taken out of the loop before the block destroys it, as the loop in s
        // lives on.
        s.loop.RemoveSystem(platform);
    }
    EXPECT_EQ(Graphics::device(), GraphicsDevice::Null);
    auto image = Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    // The red box straight ahead fills the middle of the frame.
    const Color centre = image->GetPixel(image->width() / 2, image->height() / 2);
    // Loose bounds: red must clearly dominate, but the exact shade is left open.
    EXPECT_GT(centre.r, 0.4f);
    EXPECT_LT(centre.g, 0.2f);
}

TEST(Platform, TheCommandLinesFrameRateTargetOutlastsTheSettings) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // see VisualSmokeTest
    test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    struct Case {
        bool locked;
        int fromSettings;
        int expected;
    };
    // The first case passes the setting through, the second keeps the locked 0 although 30 is
    // asked for, and the third turns a negative rate into 0.
    for (const Case c : {Case{false, 30, 30}, Case{true, 30, 0}, Case{false, -5, 0}}) {
        PlatformOptions o;
        o.headless = false;
        o.window.vsync = false;
        o.window.targetFrameRate = 0;
        o.window.targetFrameRateLocked = c.locked;
        Platform platform(o, nullptr);
        ASSERT_TRUE(platform.hasWindow());
        platform.window()->SetTargetFrameRate(c.fromSettings);
        EXPECT_EQ(platform.window()->targetFrameRate(), c.expected)
            << "locked " << c.locked << ", settings ask for " << c.fromSettings;
    }
}

// The screenshot is asked for at frame 1 and one frame is stepped, yet no file may appear. The
// null quit callback is fine for this run. The mesh is still counted without a window, and a point
// straight ahead still projects to half the screen width.
TEST(Platform, HeadlessRunUsesTheNullDevicesAndKeepsQueriesWorking) {
    SceneWithCamera s;
    PlatformOptions o;
    o.headless = true;
    o.screenshotPath = "never.png";
    o.screenshotFrame = 1;
    Platform platform(o, nullptr);
    EXPECT_FALSE(platform.hasWindow());
    EXPECT_EQ(Graphics::device(), GraphicsDevice::Null);
    EXPECT_EQ(Audio::device(), AudioDevice::Null);
    s.loop.AddSystem(platform);
    s.loop.Step(1.0f / 60.0f);
    EXPECT_EQ(Graphics::stats().meshesDrawn, 1);
    ASSERT_TRUE(Camera::main(s.world));
    const Vector3 p = Camera::main(s.world)->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(p.x, Screen::width() * 0.5f, 1e-3f);
    EXPECT_FALSE(std::filesystem::exists("never.png"));
    s.loop.RemoveSystem(platform);
}

}  // namespace
}  // namespace engine
