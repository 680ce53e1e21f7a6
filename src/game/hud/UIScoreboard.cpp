/*
 * Shows a run's figures on the HUD by comparing them each frame with a stored copy and rewriting
 * just the widgets whose figures differ. SetupForMode creates or toggles the board, Awake
 * registers it as the active one and finds the bar, Start draws the first state through Refresh if
 * the run is already there, and Update handles changes from then on. The run is read through the
 * world and not modified.
 */
#include "game/hud/UIScoreboard.h"

#include <string>

#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/core/Utils.h"
#include "game/hud/MenuGame.h"
#include "game/ui/BarController.h"
#include "game/ui/UIMessage.h"

namespace game {

namespace {

// Takes a text on the named object itself before one on its descendants, inactive ones included,
// so a label can be the named object or sit inside it. Null when either is missing.
engine::Text* TextUnder(engine::Component& owner, std::string_view name) {
    engine::Transform* t = Utils::FindChild(&owner.transform(), name);
    if (t == nullptr) {
        return nullptr;
    }
    if (auto* own = t->object().GetComponent<engine::Text>()) {
        return own;
    }
    return t->object().GetComponentInChildren<engine::Text>(true);
}

}  // namespace

void UIScoreboard::DescribeFields(engine::FieldTable& t) {
    t.Add("colorHeart", &UIScoreboard::colorHeart);
    t.Add("colorPassiveHeart", &UIScoreboard::colorPassiveHeart);
    t.Add("hearts", &UIScoreboard::hearts);
}

void UIScoreboard::SetupForMode() {
    const bool run = Game::gameMode() == GameMode::HeliRun;
    // A board already registered is just shown or hidden; returning here keeps a repeated call
    // from adding a second one.
    if (UIScoreboard* board = active) {
        board->SetVisibility(run);
        return;
    }
    MenuGame* menu = MenuGame::active;
    engine::SceneObject* canvas = menu != nullptr ? menu->uiGame.get() : nullptr;
    if (run && canvas != nullptr) {
        InstantiateTemplate(*menu, kTemplate, &canvas->transform());
    }
}

void UIScoreboard::Awake() {
    Initialize();
    active.Set(this);
    levelBar = object().GetComponentInChildren<BarController>(true);
}

void UIScoreboard::Start() {
    const engine::World* w = world();
    if (const HudRun* run = w != nullptr ? w->Get<HudRun>() : nullptr) {
        Refresh(run->runState());
    }
}

void UIScoreboard::Update() {
    const engine::World* w = world();
    const HudRun* run = w != nullptr ? w->Get<HudRun>() : nullptr;
    if (run == nullptr) {
        return;
    }
    const HudRunState now = run->runState();
    if (now.level != _shown.level || now.maxLevel != _shown.maxLevel) {
        UpdateLevel(now.level, now.maxLevel);
    }
    if (now.kills != _shown.kills || now.score != _shown.score) {
        UpdateStats(now.kills, now.score);
    }
    if (now.hearts != _shown.hearts || now.maxHearts != _shown.maxHearts) {
        UpdateHearts(now.hearts, now.maxHearts);
    }
    if (now.levelPercent != _shown.levelPercent) {
        SetLevelPercent(now.levelPercent);
    }
    _shown = now;
}

void UIScoreboard::OnDestroy() {
    active.Clear(this);
}

void UIScoreboard::UpdateLevel(int level, int maxLevel) {
    if (engine::Text* t = TextUnder(*this, "level")) {
        t->SetText("Level\n" + std::to_string(level) + " / " + std::to_string(maxLevel));
    }
}

void UIScoreboard::UpdateStats(int kills, int score) {
    if (engine::Text* t = TextUnder(*this, "kills")) {
        t->SetText("Kills\n" + std::to_string(kills));
    }
    if (engine::Text* t = TextUnder(*this, "score")) {
        t->SetText("Score\n" + Utils::IntToDigit(score));
    }
}

void UIScoreboard::UpdateHearts(int heartCount, int maxHearts) {
    // Stops at the smaller of maxHearts and the images present: with maxHearts 3, heartCount 2 and
    // five images, the first two get colorHeart, the third colorPassiveHeart and the last two are
    // left untouched.
    for (int i = 0; i < maxHearts && i < static_cast<int>(hearts.size()); ++i) {
        if (engine::Image* img = hearts[static_cast<std::size_t>(i)].get()) {
            img->color = i < heartCount ? colorHeart : colorPassiveHeart;
        }
    }
}

void UIScoreboard::SetLevelPercent(float percent) {
    if (BarController* bar = levelBar.get()) {
        bar->SetPercent(percent);
    }
}

void UIScoreboard::Refresh(const HudRunState& run) {
    // Stored here so the next Update sees no difference from what this call draws.
    _shown = run;
    UpdateLevel(run.level, run.maxLevel);
    UpdateStats(run.kills, run.score);
    UpdateHearts(run.hearts, run.maxHearts);
    SetLevelPercent(run.levelPercent);
}

}  // namespace game
