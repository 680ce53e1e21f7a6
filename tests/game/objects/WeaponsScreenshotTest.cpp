// What a fight looks like from the shooter's seat: a twin gun's tracers and a rocket pair with
// their smoke trails on their way to another helicopter, muzzle flashes at the guns, rendered
// under Xvfb and kept as a test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "WeaponsHarness.h"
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
using testing::WeaponsHarness;

// Renders thirty frames of a staged fight in a real window, then reads the saved picture back and
// counts pixels in the colours of tracers and of smoke. The scene and the media system join the
// harness loop first, and the platform joins only for the rendering block. The platform saves the
// picture at a frame number fixed beforehand, so the number of loop turns and that frame must
// agree. Without a display the test is skipped before anything is built.
TEST(WeaponsScreenshotTest, TracersRocketsAndMuzzleFlashes) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // A failed ASSERT returns from the test at once, so a destructor restores the screen size on
    // that path too.
    struct RestoreScreen {
        ~RestoreScreen() { engine::Screen::SetSize(1280, 720); }
    } restoreScreen;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "objects_weapons.png";
    std::filesystem::create_directories(shot.parent_path());
    // An old picture is removed first, or the later check that the file exists could pass on one
    // from an earlier run.
    std::filesystem::remove(shot);

    WeaponsHarness h;
    engine::MediaSystem media{h.world};
    h.loop.AddSystem(media, engine::FrameOrder::Media);
    engine::SceneObject& ground = Deref(h.world.CreateObject("Lawn"));
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({400, 1, 400});
    auto* floor = ground.AddComponent<engine::MeshRenderer>();
    floor->SetMesh(engine::Mesh::CreateBox());
    floor->material().mainColor = Color(0.35f, 0.45f, 0.3f, 1);

    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 8, 0}));
    Character& enemy = Deref(h.Spawn(true, "p2", "Enemy", 0, {6, 14, 120}));
    enemy.MakeFullHealth();
    h.MakeCamera({0, 13, -16}, {0, 10, 40});
    auto& gun = h.Mount<WeaponHeli>(me, "Weapons/wpn_mg_m30");
    gun.transform().SetLocalPosition({0, 0, 3});
    auto& pods = h.Mount<WeaponHeli>(me, "Weapons/wpn_rl_hydra");
    pods.transform().SetLocalPosition({0, -1, 2});
    pods.transform().SetLocalScale({4, 1, 1});

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 640;
    o.window.height = 360;
    o.screenshotPath = shot.string();
    constexpr int kFrames = 30;
    // The frame counter is not reset for this test, so the target is relative: a count of 100
    // gives frame 130.
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + kFrames;
    {
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        h.loop.AddSystem(platform);
        for (int i = 0; i < kFrames; ++i) {
            // The collider is switched off for 0.1 s and renewed each frame, so it stays off while
            // the player's own shots leave the guns.
            me.DisableCollider(0.1f);
            const Vector3 aim = enemy.centerPosition();
            gun.SpawnBullet(aim + Vector3(-0.5f, 0, 0), aim + Vector3(0.5f, 0, 0));
            // The rockets are fired once and early, which leaves most of the thirty frames for
            // their smoke trails to grow.
            if (i == 2) {
                pods.SpawnBullet(aim + Vector3(-1, 0, 0), aim + Vector3(1, 0, 0));
            }
            h.Frame();
        }
        // The loop must let go of the platform before the block ends and destroys it.
        h.loop.RemoveSystem(platform);
    }
    h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));
    // The enemy began at full health, so a lower value shows that shots reached it.
    EXPECT_LT(enemy.healthValue(), enemy.maxHealth);

    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    // Yellow-white tracer and flash light, grey rocket smoke against the sky.
    int bright = 0;
    int smoke = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const Color c = image->GetPixel(x, y);
            // Blue must lie more than 0.1 below green, so (0.9, 0.8, 0.5) counts while plain white
            // does not.
            if (c.r > 0.8f && c.g > 0.6f && c.b < c.g - 0.1f) {
                ++bright;
            }
            // Near-equal channels mean grey, and the red limit drops dark greys. No pixel counts
            // twice, as a bright one has green and blue too far apart.
            if (std::abs(c.r - c.g) < 0.05f && std::abs(c.g - c.b) < 0.05f && c.r > 0.55f) {
                ++smoke;
            }
        }
    }
    EXPECT_GT(bright, 30) << "tracers and muzzle flashes";
    EXPECT_GT(smoke, 30) << "rocket trails";
}

}  // namespace
}  // namespace game
