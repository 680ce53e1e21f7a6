// What a base under attack looks like: the shipped buildings, an AA gun and a ground vehicle
// in front of the match camera, the fuel depot and the radar just destroyed (fireballs, dark
// ruins, their tanks and dish gone), rendered under Xvfb and kept as a test artefact.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ObjectsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/app/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Targets.h"
#include "game/objects/Weapon.h"

namespace game {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

// Builds the scene in a harness without a window, steps it until the hangar smokes, destroys the
// radar and the depot, then adds a windowed platform to the same loop for a few frames to save one
// picture. The picture is loaded back and judged by counting coloured pixels, so the order
// matters: damage first, window next, file last. The test is skipped where no display can be had.
TEST(TargetsScreenshotTest, ABaseUnderAttackShowsFireRuinsAndItsGuns) {
    // Being static, the load happens once per process. A null result is ignored, so a machine
    // without this driver file still runs the test.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // kept loaded to the end for the leak checker, as the render tests do
    // Declared before the harness, so it is destroyed after it and outlives the window opened
    // below.
    engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // The destructor also runs when an ASSERT returns early, so the static screen size does not
    // leak into later tests.
    struct RestoreScreen {
        ~RestoreScreen() { engine::Screen::SetSize(1280, 720); }
    } restoreScreen;
    const auto shot = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "objects_targets.png";
    std::filesystem::create_directories(shot.parent_path());
    // A picture left from an earlier run would satisfy the exists check below.
    std::filesystem::remove(shot);

    ObjectsHarness h;
    engine::MediaSystem media{h.world};
    h.loop.AddSystem(media, engine::FrameOrder::Media);
    h.MakeCamera({10, 22, -62}, {0, 4, 10});
    SceneObject& ground = Deref(h.world.CreateObject("Ground"));
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({400, 1, 400});
    auto* floor = ground.AddComponent<engine::MeshRenderer>();
    floor->SetMesh(engine::Mesh::CreateBox());
    floor->material().mainColor = Color(0.35f, 0.45f, 0.3f, 1);

    auto place = [&](const char* path, Vector3 at, float yaw) -> SceneObject& {
        const SceneObject& tpl = Deref(h.db.LoadTemplate(path));
        SceneObject& o = Deref(h.world.Instantiate(tpl, at, engine::Quaternion::Euler(0, yaw, 0)));
        return o;
    };
    Build& hq = Deref(place("Targets/bld_hq", {-4, 0, 30}, 0).GetComponent<Build>());
    Build& hangar = Deref(place("Targets/bld_hangar", {-34, 0, 22}, 20).GetComponent<Build>());
    Build& radar = Deref(place("Targets/bld_radar", {24, 0, 34}, 0).GetComponent<Build>());
    Build& fuel = Deref(place("Targets/bld_fuel", {20, 0, 4}, -15).GetComponent<Build>());
    place("Targets/blk_barrier", {-6, 0, -8}, 0);
    // Their bot behaviour would give them their health and mount their guns.
    SceneObject& aa = place("Characters/aa_twin23", {-22, 0, -2}, 200);
    for (SceneObject* unit : {&aa, &place("Characters/ugv_jackal", {4, 0, -4}, 150)}) {
        Deref(unit->GetComponent<Character>()).MakeFullHealth();
    }
    // The lookup is by the base class. The cast gives access to the gun's own type, and Deref
    // aborts if the template holds another weapon.
    auto& gun = Deref(dynamic_cast<WeaponAntiAircraft*>(
        Deref(
            h.world.Instantiate(Deref(h.db.LoadTemplate("Weapons/wpn_aa_twin23")), &aa.transform()))
            .GetComponent<WeaponBase>()));
    gun.SetParent(&aa.transform());
    Deref(aa.GetComponent<Character>()).SetWeapon(&gun);
    h.Frame();
    ASSERT_TRUE(hq.isAlive() && hangar.isAlive());
    hangar.SetHealthValue(300);  // smoking, long enough for its column to rise
    for (int i = 0; i < 125; ++i) {
        gun.LookAt({-60, 60, -80});
        h.Frame();
    }
    ASSERT_NE(hangar.smoke(), nullptr);
    for (Build* b : {&radar, &fuel}) {
        // Hits of 100 repeat until the building dies, so the test need not know its health.
        while (b->isAlive()) {
            b->ApplyDamage("", 100);
        }
    }
    h.Frames(3);

    engine::PlatformOptions o;
    o.headless = false;
    o.window.vsync = false;
    o.window.width = 800;
    o.window.height = 450;
    o.screenshotPath = shot.string();
    // Must match the frames stepped below: with the count at 200, the picture is due at frame 214,
    // which 14 steps reach.
    o.screenshotFrame = static_cast<int>(engine::Clock::frameCount()) + 14;
    {
        engine::Platform platform(o, [] {});
        ASSERT_TRUE(platform.hasWindow());
        h.loop.AddSystem(platform);
        h.Frames(14);
        // The platform ends with this block, so the loop has to let go of it first.
        h.loop.RemoveSystem(platform);
    }
    h.loop.RemoveSystem(media);
    ASSERT_TRUE(std::filesystem::exists(shot));

    auto image = engine::Texture::Load(shot.string());
    ASSERT_FALSE(image->isPlaceholder());
    int fire = 0;
    int tankRed = 0;
    // Every second pixel both ways is sampled, so the limits below count samples: 800 by 450 gives
    // 400 * 225 = 90000.
    for (int y = 0; y < image->height(); y += 2) {
        for (int x = 0; x < image->width(); x += 2) {
            const Color c = image->GetPixel(x, y);
            // Orange such as (0.9, 0.5, 0.2) counts, since 0.9 > 0.2 + 0.2. Light grey (0.8, 0.8,
            // 0.8) does not, since 0.8 is below 1.0.
            if (c.r > 0.55f && c.g > 0.3f && c.r > c.b + 0.2f) {
                ++fire;
            }
            // Green under 0.25 keeps this apart from fire, which needs more than 0.3, so no pixel
            // counts as both.
            if (c.r > 0.5f && c.g < 0.25f && c.b < 0.22f) {
                ++tankRed;
            }
        }
    }
    EXPECT_GT(fire, 40) << "the fireballs of the depot and the radar";
    // A few stray red samples are tolerated, so the limit is not zero.
    EXPECT_LT(tankRed, 20) << "the depot's red tanks are gone";
}

}  // namespace
}  // namespace game
