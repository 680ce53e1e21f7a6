/*
 * Runs the choices offered when a run is lost. Continue goes through the optional video to the
 * onContinue hook, while the other two buttons hand over to the result screen's reload or to the
 * pause menu's ShowStats. The menu switches itself off in Awake, and ShowMenu brings it back.
 */
#include "game/hud/MenuDead.h"

#include "game/core/Utils.h"
#include "game/hud/MenuEndGame.h"
#include "game/hud/MenuGame.h"
#include "game/ui/UIManager.h"

namespace game {

void MenuDead::Awake() {
    Initialize();
    active.Set(this);
    WireButton(&object(), "btnContinue", [this]() { Continue_OnClick(); });
    WireButton(&object(), "btnPlayAgain", [this]() { PlayAgain_OnClick(); });
    WireButton(&object(), "btnNext", [this]() { Next_OnClick(); });
    object().SetActive(false);
}

void MenuDead::OnDestroy() {
    active.Clear(this);
}

void MenuDead::ShowMenu() {
    object().SetActive(true);
    engine::Transform* p = Utils::FindChild(&transform(), "Panel");
    if (engine::Graphic* g = p != nullptr ? p->object().GetComponent<engine::Graphic>() : nullptr) {
        // The panel grows from 0.2 to 1.2 and then settles at 1.0; without a panel the menu simply
        // appears.
        UIManager::Scale(g, 6.0f, 0.2f, 1.2f, [g]() { UIManager::Scale(g, 6.0f, 1.0f); });
    }
}

void MenuDead::CloseMenu() {
    object().SetActive(false);
}

void MenuDead::Continue_OnClick() {
    if (_waitingForVideo) {
        return;
    }
    // Must be set before the call: without a video goOn runs at once and clears it again.
    _waitingForVideo = true;
    // The run goes on whatever the video's result.
    auto goOn = [this]() {
        _waitingForVideo = false;
        CloseMenu();
        if (onContinue) {
            onContinue();
        }
    };
    if (showRewardedVideo) {
        showRewardedVideo(goOn);
    } else {
        goOn();
    }
}

void MenuDead::PlayAgain_OnClick() {
    if (MenuEndGame* end = MenuEndGame::active) {
        end->ReloadGame();
    }
}

void MenuDead::Next_OnClick() {
    CloseMenu();
    if (MenuGame* menu = MenuGame::active) {
        menu->ShowStats();
    }
}

}  // namespace game
