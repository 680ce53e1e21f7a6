/*
 * Checks which modes count as online, with two values outside the enum that must not, and that the
 * argument of App::Initialize flips the platform queries. The platform choice is static state, so
 * it outlives the test that sets it.
 */
#include <gtest/gtest.h>

#include "game/core/App.h"
#include "game/core/GameMode.h"

namespace game {
namespace {

TEST(GameMode, OnlyTheRoomModesCountAsOnlineModes) {
    struct Case {
        GameMode mode;
        bool online;
    };
    const Case cases[] = {{GameMode::None, false},
                          {GameMode::Training, false},
                          {GameMode::HeliRun, false},
                          {GameMode::Solo, true},
                          {GameMode::Team, true},
                          {static_cast<GameMode>(202), false},
                          {static_cast<GameMode>(199), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsOnlineMode(c.mode), c.online) << static_cast<int>(c.mode);
    }
}

TEST(App, MobileSimulationTurnsOffTheDesktopRules) {
    App::Initialize(false);
    EXPECT_TRUE(App::isConsolePlatform());
    App::Initialize(true);
    EXPECT_TRUE(App::isMobilePlatform());
    EXPECT_FALSE(App::isConsolePlatform());
    // Back to the desktop choice, so that a test run later in this process doesn't start as
    // mobile.
    App::Initialize(false);
}

}  // namespace
}  // namespace game
