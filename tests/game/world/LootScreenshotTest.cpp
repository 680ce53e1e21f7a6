// What loot looks like on the ground: the test map's pad cache spawned in front of the match
// camera, its twin gun and gun boxes floating and glowing, rendered under Xvfb and kept as a
// test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../objects/ObjectsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"
#include "game/objects/Item.h"
#include "game/world/BotSpawner.h"
#include "game/world/ItemSpawner.h"
#include "game/world/MapArea.h"
#include "game/world/PlayerSpawner.h"

namespace game {
namespace {

using engine::Color;
using testing::Deref;
using testing::ObjectsHarness;

// Spawns the cache, lets the platform render and save one frame, then classifies the saved
// picture's pixels by colour. Wide thresholds and minimum counts stand in for an exact image
// comparison.
TEST(LootScreenshotTest, ThePadCacheFloatsAndGlowsBesideThePad) {
    // The result is not checked, so a machine without this driver file simply goes on.
    // RTLD_NODELETE keeps the library mapped even after a dlclose.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // Declared before the harness, so it is destroyed after it and puts the process-wide settings
    // back for later tests, also when an ASSERT returns early.
    struct Restore {
        ~Restore() {
            engine::Screen::SetSize(1280, 720);
            Game::gameMode() = GameMode::None;
            Game::isUIReady() = false;
            MapArea::active.Reset();
        }
    } restore;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "world_loot.png";
    std::filesystem::create_directories(shot.parent_path());
    // An old picture would satisfy the existence check below even if this run wrote none.
    std::filesystem::remove(shot);

    ObjectsHarness h;
    engine::MediaSystem media{h.world};
    h.loop.AddSystem(media, engine::FrameOrder::Media);
    Game::gameMode() = GameMode::Team;
    Game::Initialize(true);
    h.world.LoadScene("map_test");
    h.Frames(2);
    ASSERT_TRUE(h.db.errors().empty());
    ItemSpawner* cache = nullptr;
    for (const auto& r : ItemSpawner::spawners()) {
        // Entries whose spawner is gone give null and are skipped.
        if (ItemSpawner* s = r.get(); s != nullptr && s->object().name() == "Cache") {
            cache = s;
        }
    }
    ASSERT_EQ(Deref(cache).Spawn(), 3);
    const engine::Vector3 at = cache->transform().position();
    h.MakeCamera(at + engine::Vector3{8, 11, -14}, at + engine::Vector3{0, 3, 0});
    Game::isUIReady() = true;

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 640;
    o.window.height = 360;
    o.screenshotPath = shot.string();
    // The shot is due 40 frames from now, matching the Frames(40) below; change one and the other
    // must follow.
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + 40;
    {
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        h.loop.AddSystem(platform);
        h.Frames(40);
        // The platform lives only in this block, so it leaves the loop before it is destroyed.
        h.loop.RemoveSystem(platform);
    }
    h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));
    int glowing = 0;
    for (const auto& r : Item::items()) {
        glowing += r.get() != nullptr && r.get()->isBlinking() ? 1 : 0;
    }
    EXPECT_EQ(glowing, 3);

    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    int boxes = 0;
    int gun = 0;
    int sky = 0;
    int grass = 0;
    // Every second pixel each way is read: 320 x 180 samples at 640 x 360. The colour tests are
    // independent, so one sample may count in several classes; (0.2, 0.3, 0.1) is both gun and
    // grass.
    for (int y = 0; y < image->height(); y += 2) {
        for (int x = 0; x < image->width(); x += 2) {
            const Color c = image->GetPixel(x, y);
            if (c.r > 0.5f && c.g > 0.45f && c.b < 0.3f) {
                ++boxes;  // the yellow gun-ammo boxes
            }
            if (c.r < 0.4f && c.g < 0.4f && c.b < 0.3f) {
                ++gun;  // the dark twin gun
            }
            // Blue must lead both other channels: (0.4, 0.6, 0.9) passes, an even grey does not.
            if (c.b > c.r + 0.15f && c.b > c.g + 0.1f) {
                ++sky;
            }
            if (c.g > c.r + 0.03f && c.g > c.b + 0.05f) {
                ++grass;
            }
        }
    }
    // Gives 57600 at full size, so sky and grass must each exceed 5760 samples, while the small
    // loot needs only a few dozen at most.
    const int samples = (image->width() / 2) * (image->height() / 2);
    EXPECT_GT(boxes, 30) << "the ammunition boxes";
    EXPECT_GT(gun, 10) << "the twin gun";
    EXPECT_GT(sky, samples / 10);
    EXPECT_GT(grass, samples / 10);
}

}  // namespace
}  // namespace game
