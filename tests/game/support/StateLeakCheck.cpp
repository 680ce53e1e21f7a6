// Fails the test that leaves process-wide game state behind: a record left active, a widget's
// `active` pointing into a destroyed world, the platform flags or the match statics changed.
// Whatever test runs next in the same process would otherwise inherit it (a frame counter
// hidden by someone else's settings), so a leak is reported where it is made, not where it
// bites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/widgets/WidgetSystem.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "game/effects/SoundManager.h"
#include "game/flight/CameraController.h"
#include "game/hud/UIScreen.h"
#include "game/input/TouchControls.h"
#include "game/ui/BarController.h"
#include "game/ui/Gauges.h"
#include "game/ui/LoadingController.h"
#include "game/ui/UIMessage.h"
#include "game/world/MapArea.h"
#include "support/LeakCheck.h"

namespace game {
namespace {

std::vector<std::string> Leaks() {
    std::vector<std::string> leaks;
    auto check = [&leaks](bool clean, const char* what) {
        if (!clean) {
            leaks.emplace_back(what);
        }
    };
    check(Settings::active == nullptr, "Settings::active");
    check(!Settings::isReseted && !Settings::isApplied, "Settings::isReseted/isApplied");
    check(User::active == nullptr, "User::active");
    check(UserInventory::active == nullptr, "UserInventory::active");
    check(UserStats::active == nullptr, "UserStats::active");
    check(!App::isOnline() && !App::isMobilePlatform(), "App flags (online, touch mode)");
    check(Game::active == nullptr, "Game::active");
    check(!Game::isOnline() && !Game::isUIReady() && !Game::hasExited() &&
              Game::gameMode() == GameMode::None && Game::heliName().empty() &&
              Game::heliSkinId() == 0 && Game::selection().mode == GameMode::None &&
              Game::selection().heliName.empty() && !Game::selection().inRoom,
          "Game's match statics");
    check(CameraController::active == nullptr, "CameraController::active");
    check(SoundManager::active == nullptr, "SoundManager::active");
    check(UIScreen::active == nullptr, "UIScreen::active");
    check(Joystick::active == nullptr && Throttle::active == nullptr, "Joystick/Throttle::active");
    check(Speedometer::active == nullptr && HeightIndicator::active == nullptr &&
              Ping::active == nullptr && Fps::active == nullptr && UIMedic::active == nullptr,
          "a gauge's active");
    check(UIHealth::active == nullptr && UIArmor::active == nullptr, "a bar's active");
    check(UILoading::active == nullptr && UIRepair::active == nullptr, "a loading bar's active");
    check(UIMessage::active == nullptr && UITakeUp::active == nullptr, "a message's active");
    check(MapArea::active == nullptr, "MapArea::active");
    check(engine::Clock::timeScale() == 1.0f, "engine::Clock::timeScale");
    check(engine::Screen::width() == 1280 && engine::Screen::height() == 720,
          "engine::Screen size");
    return leaks;
}

const bool kInstalled = testsupport::InstallLeakCheck(&Leaks);

}  // namespace
}  // namespace game
