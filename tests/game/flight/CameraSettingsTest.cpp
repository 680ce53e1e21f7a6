// The rig re-reads the player's settings when they are applied (apart from the other camera
// tests: the saved records' enumerations and the match core's can't meet in one file yet).
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "CameraHarness.h"
#include "game/data/Settings.h"

namespace game {
namespace {

using testing::CameraHarness;

TEST(CameraSettings, ApplyingTheSettingsReachesTheLiveRigOnly) {
    std::unique_ptr<Settings> saved = std::move(Settings::active);
    Settings::active = std::make_unique<Settings>();
    {
        CameraHarness h;
        CameraController* rig = h.MakeRig();
        h.Activate();
        h.Frame();
        Settings::active->normalAimSens = 4.5f;
        Settings::active->zoomAimSens = 1.5f;
        Settings::active->freeLookSens = 7.0f;
        Settings::Apply(nullptr);
        EXPECT_EQ(rig->rotationSpeedNormal, 4.5f);
        EXPECT_EQ(rig->rotationSpeedZoom, 1.5f);
        EXPECT_EQ(rig->rotationSpeedFree, 7.0f);
        EXPECT_TRUE(Settings::HasReader(SettingsReader::Camera));
    }
    EXPECT_FALSE(Settings::HasReader(SettingsReader::Camera)) << "the rig left with its world";
    Settings::active = std::move(saved);
}

}  // namespace
}  // namespace game
