/*
 * Starts a match, runs the steps that subsystems have hooked into it, and applies the desktop
 * cursor rules. Steps have to be registered before the event they belong to: Initialize replaces
 * the match state and runs one list, and UIReady raises the flag that the cursor rules wait for
 * and runs the other. The component half publishes itself through `active` and loads the UI scene
 * beside the map.
 */
#include "game/core/Game.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "game/core/App.h"

namespace game {

// Hands out 0, 1, 2 and so on from one counter for the whole process, so no two callers share an
// index.
std::size_t detail::NextMatchPart() {
    static std::size_t next = 0;
    return next++;
}

using engine::CursorLockMode;
using engine::Input;

void Game::DescribeFields(engine::FieldTable& t) {
    t.Add("lockCursor", &Game::lockCursor);
    t.Add("showHelpers", &Game::showHelpers);
    t.Add("destroyHelpers", &Game::destroyHelpers);
    t.Add("applyZoneDamage", &Game::applyZoneDamage);
    t.Add("respawnActive", &Game::respawnActive);
    t.Add("respawnTimeBot", &Game::respawnTimeBot, engine::FieldRange::NotNegative());
    t.Add("respawnTimePlayer", &Game::respawnTimePlayer, engine::FieldRange::NotNegative());
    t.Add("UIScene", &Game::UIScene);
    t.Add("mapSize", &Game::mapSize, engine::FieldRange::Positive());
    t.Add("mapImage", &Game::mapImage);
}

void Game::Initialize(bool restart) {
    // Copied before Replace, because a restart needs the old mode and helicopter after the new
    // match has taken their place. A restart therefore ignores any selection made since.
    const Match previous = Match::Current();
    Match& match = Match::Replace();
    const MatchSelection& choice = selection();
    match.gameMode = restart ? previous.gameMode : choice.mode;
    match.heliName = restart ? previous.heliName : choice.heliName;
    match.heliSkinId = restart ? previous.heliSkinId : choice.heliSkinId;
    // Set before the steps run, so they already see an initialised match.
    match.initialized = true;
    // The fresh match has empty lists; the steps the subsystems added fill what a match
    // starts with (the key table).
    for (Step step : initializeSteps()) {
        step();
    }
}

void Game::UIReady() {
    // Raised first, so a step that asks isUIReady() gets true.
    isUIReady() = true;
    spdlog::info("UIReady()");
    for (Step step : uiReadySteps()) {
        step();
    }
}

void Game::AddInitializeStep(Step step) {
    AddStep(initializeSteps(), step);
}

void Game::AddUIReadyStep(Step step) {
    AddStep(uiReadySteps(), step);
}

// Null and repeated steps are dropped, so a subsystem may register more than once without running
// twice. Steps run in the order they were first added.
void Game::AddStep(std::vector<Step>& steps, Step step) {
    if (step != nullptr && std::find(steps.begin(), steps.end(), step) == steps.end()) {
        steps.push_back(step);
    }
}

void Game::Awake() {
    active.Set(this);
}

void Game::Start() {
    if (Input* input = GetSystem<Input>()) {
        if (App::isConsolePlatform() && lockCursor) {
            input->SetCursorLockState(CursorLockMode::Locked);
            input->SetCursorVisible(false);
        }
    }
    if (!UIScene.empty()) {
        engine::World* w = world();
        const engine::Scene* own = object().scene();
        if (own != nullptr && own->name() == UIScene) {
            // Loading itself, the map would add a copy of itself (and its Game) without end.
            if (auto* db = GetSystem<engine::AssetDatabase>()) {
                db->ReportField(*this, "UIScene", "expected another scene than this one");
            }
        } else if (w != nullptr) {
            // Additive loading keeps the map, and this component with it, in place.
            w->LoadScene(UIScene, engine::SceneLoadMode::Additive);
        }
    }
}

void Game::Update() {
    ApplyCursorRules();
}

void Game::OnDestroy() {
    active.Clear(this);
}

void Game::ApplyCursorRules() {
    Input* input = GetSystem<Input>();
    if (input == nullptr || !App::isConsolePlatform() || !isUIReady() || !lockCursor) {
        return;
    }
    // Returns at once, so a click in the same frame cannot lock the cursor again; a click in a
    // later frame can.
    if (input->GetKeyDown(engine::KeyCode::Escape)) {
        input->SetCursorLockState(CursorLockMode::Confined);
        input->SetCursorVisible(true);
        return;
    }
    // Tested before the mouse buttons, so clicks do not capture the cursor while the test says it
    // must be free.
    if (CursorFreeTest test = cursorFreeTest(); test != nullptr && test()) {
        input->SetCursorLockState(CursorLockMode::Free);
        input->SetCursorVisible(true);
        return;
    }
    if (input->GetMouseButtonDown(engine::MouseButton::Left) ||
        input->GetMouseButtonDown(engine::MouseButton::Right)) {
        input->SetCursorLockState(CursorLockMode::Locked);
        input->SetCursorVisible(false);
    }
}

}  // namespace game
