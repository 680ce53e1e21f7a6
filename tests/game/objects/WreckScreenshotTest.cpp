// What a kill looks like: a helicopter blown up by a rocket in front of the match camera, its
// wreck smoking beside an intact one, rendered under Xvfb and kept as a test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ObjectsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"

namespace game {
namespace {

using engine::Color;
using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

TEST(WreckScreenshotTest, AKillShowsFireSmokeAndADarkWreck) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // The window sets the screen's size; the next test starts from the usual one.
    struct RestoreScreen {
        ~RestoreScreen() { engine::Screen::SetSize(1280, 720); }
    } restoreScreen;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "objects_wreck.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);

    ObjectsHarness h;
    engine::MediaSystem media{h.world};
    h.loop.AddSystem(media, engine::FrameOrder::Media);
    h.MakeCamera({0, 6, -22}, {0, 3, 0});
    engine::SceneObject& ground = Deref(h.world.CreateObject("Ground"));
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({200, 1, 200});
    auto* floor = ground.AddComponent<engine::MeshRenderer>();
    floor->SetMesh(engine::Mesh::CreateBox());
    floor->material().mainColor = Color(0.35f, 0.45f, 0.3f, 1);

    Character& victim = Deref(h.Spawn(false, "bot", "Bot", 0, {-4, 0, 0}));
    Character& wing = Deref(h.Spawn(false, "bot2", "Bot 2", 0, {6, 0, 4}, 1));
    victim.SetHealthValue(50);
    DamageCommand rocket;
    rocket.damageRate = 84;
    rocket.damageType = DamageType::Rocket;
    victim.ApplyDamage(rocket);
    ASSERT_TRUE(victim.isDead());
    ASSERT_NE(victim.smoke(), nullptr);
    EXPECT_TRUE(wing.isAlive());

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 640;
    o.window.height = 360;
    o.screenshotPath = shot.string();
    // Frames count from the start of the run.
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + 12;
    {
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        h.loop.AddSystem(platform);
        h.Frames(12);
        h.loop.RemoveSystem(platform);
    }
    h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));

    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    // Sky above, ground below, warm fire light where the victim was.
    int fire = 0;
    int sky = 0;
    int grass = 0;
    for (int y = 0; y < image->height(); y += 2) {
        for (int x = 0; x < image->width(); x += 2) {
            const Color c = image->GetPixel(x, y);
            if (c.r > 0.55f && c.g > 0.3f && c.r > c.b + 0.2f) {
                ++fire;
            }
            if (c.b > c.r + 0.15f && c.b > c.g + 0.1f) {
                ++sky;
            }
            if (c.g > c.r + 0.05f && c.g > c.b + 0.05f) {
                ++grass;
            }
        }
    }
    const int samples = (image->width() / 2) * (image->height() / 2);
    EXPECT_GT(fire, 40) << "the explosion's fire";
    EXPECT_GT(sky, samples / 4);
    EXPECT_GT(grass, samples / 4);
    // The wreck is tinted dark; the intact one is not.
    EXPECT_EQ(Deref(victim.bodies.back()).material().mainColor, Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(Deref(wing.bodies.back()).material().mainColor, Color::white());
}

}  // namespace
}  // namespace game
