// The rig re-reads the player's settings when they are applied (apart from the other camera
// tests: the saved records' enumerations and the match core's can't meet in one file yet).
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "CameraHarness.h"
#include "game/data/DataTestSupport.h"

namespace game {
namespace {

using testing::CameraHarness;

TEST(CameraSettings, ApplyingTheSettingsReachesTheLiveRigOnly) {
    {
        CameraHarness h;
        test::WorldProfile profile(*h.world);
        profile.settings = std::make_unique<Settings>();
        CameraController* rig = h.MakeRig();
        h.Activate();
        h.Frame();
        profile.settings->normalAimSens = 4.5f;
        profile.settings->zoomAimSens = 1.5f;
        profile.settings->freeLookSens = 7.0f;
        profile.ApplySettings(h.world.get());
        EXPECT_EQ(rig->rotationSpeedNormal, 4.5f);
        EXPECT_EQ(rig->rotationSpeedZoom, 1.5f);
        EXPECT_EQ(rig->rotationSpeedFree, 7.0f);
        EXPECT_TRUE(Settings::HasReader(*h.world, SettingsReader::Camera));
        h.world->Destroy(&rig->object());
        h.Frame();
        EXPECT_FALSE(Settings::HasReader(*h.world, SettingsReader::Camera)) << "the rig left";
    }
}

}  // namespace
}  // namespace game
