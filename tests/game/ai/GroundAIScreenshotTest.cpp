// What a gun site in action looks like: an anti-aircraft gun under its bot behaviour turned
// toward a helicopter and firing at it, rendered under Xvfb and kept as a test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../objects/WeaponsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/nav/Nav.h"
#include "engine/platform/Screen.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotManager.h"
#include "game/objects/Weapon.h"
#include "game/world/BotSpawner.h"

namespace game {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

// Stages a gun site and a helicopter, lets the gun's bot behaviour find the target and open fire,
// and then has a real window draw the scene to a PNG. The simulation runs without a window first;
// the platform joins the loop only once bullets are flying, so the picture catches the burst. The
// file is then loaded back and its pixels are counted, to show that the scene was really drawn.
// Without a display the test is skipped.
TEST(GroundAIScreenshotTest, AGunSiteTurnsToAndFiresAtAHelicopter) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // A destructor restores the screen size on every way out, including the early returns that a
    // failed ASSERT makes.
    struct RestoreScreen {
        ~RestoreScreen() { engine::Screen::SetSize(1280, 720); }
    } restoreScreen;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "ai_gun_site.png";
    std::filesystem::create_directories(shot.parent_path());
    // Removes an older picture, so that the existence check below can only be met by this run.
    std::filesystem::remove(shot);

    engine::RegisterNavigationComponents();
    WeaponsHarness h;
    engine::MediaSystem media{h.world};
    h.loop.AddSystem(media, engine::FrameOrder::Media);
    h.MakeCamera({-14, 5, -16}, {10, 22, 60});
    SceneObject& ground = Deref(h.world.CreateObject("Floor"));
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({400, 1, 400});
    auto* floor = ground.AddComponent<engine::MeshRenderer>();
    floor->SetMesh(engine::Mesh::CreateBox());
    floor->material().mainColor = Color(0.35f, 0.45f, 0.3f, 1);

    const SceneObject& rosterTemplate = Deref(h.db.LoadTemplate("Bots/bot_manager"));
    Deref(h.world.Instantiate(rosterTemplate));
    SceneObject& site = Deref(h.world.CreateObject("AA Site"));
    site.SetActive(false);
    auto& spawner = Deref(site.AddComponent<BotSpawner>());
    spawner.id = 41;
    spawner.type = BotType::AntiAircraft;
    spawner.grounded = false;
    site.SetActive(true);
    // Entered by hand in the harness's lookup, under the same id as the spawner, so the bot can be
    // matched to its site.
    h.spawners.bots[41] = &site;
    // Gives the roster a frame to start before it is asked for a bot.
    h.Frame();
    SceneObject& gunObject = Deref(BotManager::Spawn(spawner));
    h.Frame();
    auto& ai = Deref(gunObject.GetComponent<AIAntiAircraft>());
    Character& heli = Deref(h.Spawn(true, "u-1", "Me", 0, {12, 30, 70}));
    heli.MakeFullHealth();
    heli.MakeFullArmor();
    // Until a burst is in the air.
    for (int i = 0; i < 400 && h.Bullets().size() < 2; ++i) {
        h.Frame();
    }
    ASSERT_EQ(ai.enemy.get(), &heli);
    ASSERT_GE(h.Bullets().size(), 2u);

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 800;
    o.window.height = 450;
    o.screenshotPath = shot.string();
    // The frame number is absolute and the wait for the burst takes a varying number of frames, so
    // the target is counted from the current one. It lies 4 ahead, which is exactly how many
    // frames run below.
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + 4;
    {
        // The platform lives in its own block and leaves the loop before it is destroyed, so no
        // later frame can reach it.
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        h.loop.AddSystem(platform);
        h.Frames(4);
        h.loop.RemoveSystem(platform);
    }
    h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));
    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    int groundPixels = 0;
    // Looks at every second pixel in both directions: 400 by 225, or 90,000 samples, in an 800 by
    // 450 picture. The threshold of 1000 is little more than one percent of them.
    for (int y = 0; y < image->height(); y += 2) {
        for (int x = 0; x < image->width(); x += 2) {
            const Color c = image->GetPixel(x, y);
            // Counts pixels where green is the strongest channel and not too dark, as in the
            // floor's colour of 0.35, 0.45, 0.3. An all-black picture counts none.
            if (c.g > c.r && c.g > c.b && c.g > 0.3f) {
                ++groundPixels;
            }
        }
    }
    EXPECT_GT(groundPixels, 1000) << "the field is drawn";
    h.world.Destroy(&heli.object());
}

}  // namespace
}  // namespace game
