#include "game/hud/HudSetup.h"

#include "game/core/Game.h"
#include "game/input/InputManager.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/ui/Gauges.h"

namespace game {

void ShowModeWidgets() {
    // The match timers, object list, score board, compass and maps join this table as they
    // are built.
    if (Ping::active != nullptr) {
        Ping::active->SetVisibility(Game::isOnline);
    }
    if (Game::gameMode == GameMode::HeliRun) {
        for (Key key : {Key::Zoom, Key::FreeViewing}) {
            if (VirtualButton* b = InputManager::GetKeyButton(key).get()) {
                b->SetVisibility(false);
            }
        }
    }
    if (UIMedic::active != nullptr) {
        UIMedic::active->SetVisibility(false);
    }
    if (Joystick::active != nullptr) {
        Joystick::active->SetVisibility(false);
    }
    if (Throttle::active != nullptr) {
        Throttle::active->SetVisibility(true);
    }
}

}  // namespace game
