// The HUD's hint when the local player pulls the trigger on a spent weapon: it reads the
// arsenal the match reports and names the key of the loaded one.
#include <gtest/gtest.h>

#include "../aircraft/AircraftHarness.h"
#include "game/hud/HudFeed.h"

namespace game::testing {
namespace {

using engine::KeyCode;

// The pad of the test map kept in Training.
constexpr int kPad = 21;

class OutOfAmmoHint : public ::testing::Test {
protected:
    // Spawned on the pad, the countdown already over, the match started.
    Aircraft& Ready() {
        Aircraft* a = f.SpawnPlayer("heli_wasp", kPad);
        EXPECT_NE(a, nullptr);
        a->OnStartGame();
        f.h.Frames(40);  // engine ready, camera swung behind the nose
        return Deref(a);
    }

    AircraftHarness f;
};

// Out of rounds on the gun with a loaded rocket pod beside it, a press of the trigger only
// clicks: the message line says which key brings the rockets.
TEST_F(OutOfAmmoHint, FiringASpentGunSaysWhichKeyBringsTheRockets) {
    UIMessage& line = Deref(f.h.MessageLine());
    f.h.world.CreateObject("HudFeed")->AddComponent<HudFeed>();  // the arsenal the hint reads
    Aircraft& a = Ready();
    for (const char* item : {"Weapons/wpn_mg_m30", "Weapons/wpn_rl_hydra", "Items/ammo_m260"}) {
        f.h.world.Instantiate(Deref(f.h.db.LoadTemplate(item)), a.transform().position(),
                              engine::Quaternion::identity(), nullptr,
                              Item::CreateData(true, true, 0));
        f.h.Frames(10);  // the nearby scan takes it
    }
    ASSERT_NE(a.weapon(), nullptr);
    ASSERT_EQ(a.weapon()->type, WeaponType::MachineGun) << "the first weapon taken stays current";
    ASSERT_EQ(a.weapon()->GetTotalAmmoCount(), 0);
    EXPECT_FALSE(line.isShowing());
    const auto frame = f.nextFrame();
    f.device.PressKey(frame, KeyCode::F);
    f.device.ReleaseKey(frame + 5, KeyCode::F);
    f.h.Frames(10);
    EXPECT_EQ(testing::ObjectsHarness::ShownMessage(), "Press 2 for Rockets");
}

}  // namespace
}  // namespace game::testing
