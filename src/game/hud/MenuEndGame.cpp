/*
 * Fills the result screen and leads out of it. ShowStats is the entry and calls ShowMenu first,
 * because SetValue and the search for the table work inside the panel that ShowMenu selects. A run
 * then gets its four figures and stops there, while a match also gets a caption and a row for each
 * player. Both the way to the lobby and the reload respect Game::hasExited, so only one of them
 * can start.
 */
#include "game/hud/MenuEndGame.h"

#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/core/Utils.h"
#include "game/hud/MenuGame.h"
#include "game/ui/GridControl.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

// Searches depth first, beginning with the object itself, and returns the first match. Where a
// name occurs more than once, the search has to start from the right parent.
engine::SceneObject* FindAny(engine::SceneObject& o, std::string_view name) {
    if (o.name() == name) {
        return &o;
    }
    for (engine::Transform* c : o.transform().children()) {
        if (engine::SceneObject* f = FindAny(c->object(), name)) {
            return f;
        }
    }
    return nullptr;
}

}  // namespace

void MenuEndGame::DescribeFields(engine::FieldTable& t) {
    t.Add("menuSolo", &MenuEndGame::menuSolo);
    t.Add("menuTeam", &MenuEndGame::menuTeam);
    t.Add("menuHighScore", &MenuEndGame::menuHighScore);
    t.Add("victoryTextColor", &MenuEndGame::victoryTextColor);
    t.Add("defeatTextColor", &MenuEndGame::defeatTextColor);
    t.Add("colorAlive", &MenuEndGame::colorAlive);
    t.Add("colorDead", &MenuEndGame::colorDead);
}

void MenuEndGame::Awake() {
    Initialize();
    active.Set(this);
    WireButton(&object(), "btnNext", [this]() { Next_OnClick(); });
    WireButton(&object(), "btnPlayAgain", [this]() { PlayAgain_OnClick(); });
    WireButton(&object(), "btnLeaderboard", [this]() { Leaderboard_OnClick(); });
    object().SetActive(false);
}

void MenuEndGame::OnDestroy() {
    active.Clear(this);
}

void MenuEndGame::Next_OnClick() {
    // The way out never waits on the video's result.
    auto leave = []() {
        if (MenuGame* menu = MenuGame::active) {
            // Passing 1 answers the exit question with yes in advance, so no dialog appears.
            menu->ExitGame(1);
        }
    };
    if (_waitingForVideo) {
        return;
    }
    // Once an exit is under way no video starts; leave then has no effect either, since ExitGame
    // checks the same flag.
    if (showVideo && !Game::hasExited()) {
        _waitingForVideo = true;
        showVideo(leave);
    } else {
        leave();
    }
}

void MenuEndGame::PlayAgain_OnClick() {
    ReloadGame();
}

void MenuEndGame::Leaderboard_OnClick() {
    if (isBoardConnected && isBoardConnected() && showLeaderboard) {
        // Uses the mode last given to ShowMenu, so the board belongs to the result on the screen.
        showLeaderboard(_mode);
    }
}

void MenuEndGame::ReloadGame() {
    // Leaving and reloading share the one way out of the match.
    if (Game::hasExited()) {
        return;
    }
    // Raised before the delay, so a second press during the wait is refused here and in
    // MenuGame::ExitGame.
    Game::hasExited() = true;
    LoadingAnim::Show("Loading...");
    engine::Ref<MenuEndGame> self(this);
    auto reload = [self]() {
        // The menu may be destroyed during the delay; the reload is then dropped.
        MenuEndGame* menu = self.get();
        engine::World* w = menu != nullptr ? menu->world() : nullptr;
        if (w == nullptr) {
            return;
        }
        // Kept as a string of its own, so the name does not depend on the scene being replaced.
        const std::string map = w->activeScene().name();
        Game::Initialize(true);
        w->LoadScene(map);
    };
    // The death menu calls this while the result screen is still switched off, and an inactive
    // object runs no delayed calls, so the UIManager is the preferred host.
    if (UIManager* host = UIManager::active()) {
        host->Invoke("ReloadGame", kReloadDelay, reload);
    } else {
        Invoke("ReloadGame", kReloadDelay, reload);
    }
}

void MenuEndGame::ShowMenu(GameMode mode) {
    // Solo and Team share one panel; what differs between them is the caption and the rows.
    if (mode == GameMode::Solo || mode == GameMode::Team) {
        _activeMenu = menuTeam;
    } else if (mode == GameMode::HeliRun) {
        _activeMenu = menuHighScore;
    }
    object().SetActive(true);
    _mode = mode;
    for (const engine::ObjectRef* m : {&menuSolo, &menuTeam, &menuHighScore}) {
        if (engine::SceneObject* o = m->get()) {
            o->SetActive(o == _activeMenu.get());
        }
    }
    if (engine::Graphic* g = graphic.get()) {
        UIManager::Fade(g, 1.5f, 0.0f, 1.0f);
    }
}

void MenuEndGame::SetTitle(const std::string& text, const engine::Color& color) {
    // Searches from the menu's root, unlike SetValue, which stays within the active panel.
    if (engine::SceneObject* t = FindAny(object(), "title")) {
        if (auto* label = t->GetComponent<engine::Text>()) {
            label->SetText(text);
            label->color = color;
        }
    }
}

void MenuEndGame::WriteCaption(bool isWin, GameMode mode) {
    if (isWin) {
        SetTitle("Victory :)", victoryTextColor);
    } else {
        // Solo names no defeat: a player who did not win sees a neutral caption, still in the
        // defeat color.
        SetTitle(mode == GameMode::Solo ? "Scores" : "Defeat :(", defeatTextColor);
    }
}

// Finds the parent inside the active panel and then the child beneath it, so that rank, kills and
// reward can each have a child called "value". If any step finds nothing, the text stays as it
// was.
void MenuEndGame::SetValue(std::string_view parent, std::string_view child,
                           const std::string& value) {
    engine::SceneObject* panel = _activeMenu.get();
    engine::SceneObject* p = panel != nullptr ? FindAny(*panel, parent) : nullptr;
    engine::SceneObject* c = p != nullptr ? FindAny(*p, child) : nullptr;
    if (auto* t = c != nullptr ? c->GetComponent<engine::Text>() : nullptr) {
        t->SetText(value);
    }
}

void MenuEndGame::OnRowAdded(RowControl& row, const HudPlayerResult& stats, GameMode mode,
                             bool teamWon) {
    // In Team all rows share the team's outcome. Otherwise the first three places count as alive,
    // so rank 3 gets colorAlive and rank 4 gets colorDead.
    const bool alive = mode == GameMode::Team ? teamWon : stats.rank >= 1 && stats.rank <= 3;
    const engine::Color c = alive ? colorAlive : colorDead;
    for (std::string_view cell : {"icon", "player"}) {
        if (engine::SceneObject* o = FindAny(row.object(), cell)) {
            if (auto* g = o->GetComponent<engine::Graphic>()) {
                g->color = c;
            }
        }
    }
    if (engine::Graphic* bg = row.object().GetComponent<engine::Graphic>()) {
        // The background marks the local player's row and is off for the others.
        bg->SetEnabled(stats.isLocal);
    }
}

void MenuEndGame::ShowStats(const HudMatchResult& r) {
    ShowMenu(r.mode);
    if (engine::SceneObject* board = FindAny(object(), "btnLeaderboard")) {
        // Asked again at each showing; without the hook the button stays hidden.
        board->SetActive(isBoardConnected && isBoardConnected());
    }
    if (r.mode == GameMode::HeliRun) {
        SetTitle("Your Score", victoryTextColor);
        SetValue("level", "value", std::to_string(r.run.level));
        SetValue("kills", "value", std::to_string(r.run.kills));
        SetValue("score", "value", Utils::IntToDigit(r.run.score));
        SetValue("oldScore", "value", Utils::IntToDigit(r.run.oldScore));
        return;
    }
    WriteCaption(r.local.isWin, r.mode);
    SetValue("rank", "value", "#" + std::to_string(r.local.rank));
    SetValue("rank", "player_name", r.local.player);
    SetValue("kills", "value", std::to_string(r.local.kills));
    SetValue("reward", "value", Utils::IntToDigit(r.score));
    engine::SceneObject* panel = _activeMenu.get();
    GridControl* grid =
        panel != nullptr ? panel->GetComponentInChildren<GridControl>(true) : nullptr;
    if (grid == nullptr) {
        return;
    }
    grid->ClearRows();
    // Rows are styled by the direct call to OnRowAdded below, so the grid's own callback is
    // cleared.
    grid->onRowAdded = nullptr;
    for (std::size_t i = 0; i < r.players.size(); ++i) {
        HudPlayerResult p = r.players[i];
        // The position in the list replaces the stored rank, and the row's color follows it: index
        // 0 becomes rank 1.
        p.rank = static_cast<int>(i) + 1;
        // Widened before multiplying so that large counts cannot overflow an int. For example, 12
        // hits at 10 points and 2 kills at 100 give 120 + 200 = 320.
        const std::int64_t score = static_cast<std::int64_t>(p.hits) * r.hitPoints +
                                   static_cast<std::int64_t>(p.kills) * r.killPoints;
        RowValues cells{
            {"rank", std::to_string(p.rank) + "."}, {"player", p.player},
            {"kills", std::int64_t{p.kills}},       {"hits", std::int64_t{p.hits}},
            {"deaths", std::int64_t{p.deaths}},     {"score", Utils::IntToDigit(score)}};
        if (p.icon) {
            cells.emplace_back("icon", p.icon);
        }
        if (RowControl* row = grid->AddRow(cells, std::int64_t{p.rank})) {
            OnRowAdded(*row, p, r.mode, r.local.isWin);
        }
    }
}

}  // namespace game
