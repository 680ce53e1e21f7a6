/*
 * Fits the HUD to the mode of the match by switching widgets on or off through their static
 * handles, and hands the level's size and picture to the two maps. ShowModeWidgets calls SetupMaps
 * on its way, so one call covers both. The mode and the connection are read at that moment, so a
 * later change shows only after another call.
 */
#include "game/hud/HudSetup.h"

#include "engine/assets/Assets.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/hud/UIStatus.h"
#include "game/input/InputManager.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/ui/Gauges.h"

namespace game {

void SetupMaps() {
    Game* game = Game::active;
    if (game == nullptr) {
        return;
    }
    // Scenes name the picture as assetgen writes it ("mapimg_valley"); sprites live under Sprites/.
    engine::Asset<engine::Sprite> picture(game->mapImage.empty() ? std::string()
                                                                 : "Sprites/" + game->mapImage);
    // With no picture name or no asset database nothing is resolved, yet the maps are still set up
    // and get whatever the handle holds.
    if (auto* db = game->GetSystem<engine::AssetDatabase>(); db != nullptr && !picture.empty()) {
        db->Resolve(picture);
    }
    if (UIMapMini* mini = UIMapMini::active) {
        if (Game::gameMode() == GameMode::HeliRun) {
            // The panel to hide is the minimap's grandparent; in a shallower hierarchy nothing is
            // hidden.
            engine::Transform* p = mini->transform().parent();
            engine::Transform* panel = p != nullptr ? p->parent() : nullptr;
            if (panel != nullptr) {
                panel->object().SetActive(false);
            }
        } else {
            mini->Setup(game->mapSize, picture.shared());
        }
    }
    if (UIMapBig* big = UIMapBig::active; big != nullptr && Game::gameMode() != GameMode::HeliRun) {
        big->Setup(game->mapSize, picture.shared());
    }
}

void ShowModeWidgets() {
    const bool online = Connection::IsOnline();
    const GameMode mode = Game::gameMode();
    // Before an online start: the waiting text and the joined count; the zone only where the
    // match has one (it hides itself without); the object list in Team and Training.
    if (UIJoined::active != nullptr) {
        UIJoined::active->SetVisibility(online);
    }
    if (UIObjects::active != nullptr) {
        UIObjects::active->SetVisibility(mode == GameMode::Team || mode == GameMode::Training);
    }
    if (UIAlive::active != nullptr) {
        UIAlive::active->SetVisibility(mode == GameMode::Solo || mode == GameMode::Team ||
                                       mode == GameMode::Training);
    }
    if (UIGameTime::active != nullptr) {
        UIGameTime::active->SetVisibility(mode != GameMode::HeliRun);
    }
    SetupMaps();
    if (Ping::active != nullptr) {
        Ping::active->SetVisibility(Connection::IsOnline());
    }
    if (Game::gameMode() == GameMode::HeliRun) {
        // HeliRun drops these two touch buttons; a key without a button gives null and is skipped.
        for (Key key : {Key::Zoom, Key::FreeViewing}) {
            if (VirtualButton* b = InputManager::GetKeyButton(key).get()) {
                b->SetVisibility(false);
            }
        }
    }
    // The medic widget and the joystick start hidden in every mode, while the throttle is shown in
    // every mode.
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
