#include "game/core/Game.h"

#include <spdlog/spdlog.h>

#include "engine/input/Input.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "game/core/App.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/ui/Gauges.h"

namespace game {

using engine::CursorLockMode;
using engine::Input;

void Game::DescribeFields(engine::FieldTable& t) {
    t.Add("lockCursor", &Game::lockCursor);
    t.Add("showHelpers", &Game::showHelpers);
    t.Add("destroyHelpers", &Game::destroyHelpers);
    t.Add("applyZoneDamage", &Game::applyZoneDamage);
    t.Add("respawnActive", &Game::respawnActive);
    t.Add("respawnTimeBot", &Game::respawnTimeBot);
    t.Add("respawnTimePlayer", &Game::respawnTimePlayer);
    t.Add("UIScene", &Game::UIScene);
    t.Add("mapSize", &Game::mapSize);
    t.Add("mapImage", &Game::mapImage);
}

void Game::Initialize(bool restart) {
    if (!restart) {
        gameMode = selection.mode;
        heliName = selection.heliName;
        heliSkinId = selection.heliSkinId;
        isOnline = selection.inRoom;
    }
    isUIReady = false;
    hasExited = false;
    initialized = true;
    // Each registry of the previous match is replaced by an empty one; subsystems add theirs
    // here in the order teams, items, damageable objects, spawn points, bot spawns, keys.
    InputManager::Initialize();
}

void Game::UIReady() {
    isUIReady = true;
    spdlog::info("UIReady()");
    // The widgets the mode needs; a widget the HUD lacks is skipped. The match timers, object
    // list, score board, compass and maps join this table as they are built.
    if (Ping::active != nullptr) {
        Ping::active->SetVisibility(isOnline);
    }
    if (gameMode == GameMode::HeliRun) {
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
    TakeOverMapCamera();
}

void Game::TakeOverMapCamera() {
    // Each map carries a camera of its own that sets its sky and view distance; the rig takes
    // both over and the map's camera goes away.
    CameraController* rig = CameraController::active;
    if (rig == nullptr) {
        return;
    }
    engine::World* world = rig->world();
    if (world == nullptr) {
        return;
    }
    engine::Camera* rigCamera = rig->cam.get();
    for (engine::Camera* camera : engine::Camera::all(*world)) {
        if (camera == rigCamera || !camera->isActiveAndEnabled()) {
            continue;
        }
        if (rigCamera != nullptr) {
            rigCamera->SetSky(camera->sky());
            rigCamera->farClipPlane = camera->farClipPlane;
        }
        if (engine::World* w = camera->world()) {
            w->Destroy(&camera->object());
        }
        return;
    }
}

void Game::Awake() {
    active = this;
}

void Game::Start() {
    if (Input* input = GetSystem<Input>()) {
        if (App::isConsolePlatform() && lockCursor) {
            input->SetCursorLockState(CursorLockMode::Locked);
            input->SetCursorVisible(false);
        }
    }
    if (!UIScene.empty()) {
        if (engine::World* w = world()) {
            w->LoadScene(UIScene, engine::SceneLoadMode::Additive);
        }
    }
}

void Game::Update() {
    ApplyCursorRules();
}

void Game::OnDestroy() {
    if (active == this) {
        active = nullptr;
    }
}

void Game::ApplyCursorRules() {
    Input* input = GetSystem<Input>();
    if (input == nullptr || !App::isConsolePlatform() || !isUIReady || !lockCursor) {
        return;
    }
    if (input->GetKeyDown(engine::KeyCode::Escape)) {
        input->SetCursorLockState(CursorLockMode::Confined);
        input->SetCursorVisible(true);
        return;
    }
    // Menus, the big map, the settings panel and dialogs free the cursor here once the HUD
    // has them.
    if (input->GetMouseButtonDown(engine::MouseButton::Left) ||
        input->GetMouseButtonDown(engine::MouseButton::Right)) {
        input->SetCursorLockState(CursorLockMode::Locked);
        input->SetCursorVisible(false);
    }
}

void RegisterCoreComponents() {
    engine::ComponentRegistry::Global().Add<Game>("Game");
}

}  // namespace game
