/*
 * Drives the pause menu, switches between the start, game and map canvases, and runs the steps
 * that end a match. ShowEndGame waits and then calls ShowStats, which clears the screen and fires
 * the hook for the result screen. ExitGame asks first, then raises the shared exit flag and goes
 * through two delayed steps, leaving the room and loading the lobby. Offline the shown menu stops
 * the global clock, so code that hides it must go through CloseMenu, which restores the time
 * scale.
 */
#include "game/hud/MenuGame.h"

#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/Utils.h"
#include "game/effects/SoundManager.h"
#include "game/ui/DialogBox.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

constexpr float kPopSpeed = 6.0f;

}  // namespace

// The click sound plays before the action. A missing root, child or Button leaves the name unwired
// without an error. Listeners add up, so wiring the same button twice runs both actions.
void WireButton(engine::SceneObject* root, std::string_view name, std::function<void()> action) {
    engine::SceneObject* o = root != nullptr ? root->FindChild(name) : nullptr;
    if (auto* b = o != nullptr ? o->GetComponent<engine::Button>() : nullptr) {
        b->onClick.AddListener([action = std::move(action)]() {
            SoundManager::PlayClick(0);
            action();
        });
    }
}

namespace {

// The pause menu's own object is off most of the time, and an inactive object runs no delayed
// calls: they run on the HUD's UIManager, which is always on.
void Later(engine::Component& fallback, std::string name, float delay, std::function<void()> f) {
    // Without a UIManager the call is queued on the given component and then depends on that
    // object staying active.
    engine::Component* host = UIManager::active();
    (host != nullptr ? *host : fallback).Invoke(std::move(name), delay, std::move(f));
}

}  // namespace

void SetCanvasShown(const engine::ObjectRef& obj, bool on) {
    if (engine::SceneObject* o = obj.get()) {
        o->SetActive(on);
    }
}

void MenuGame::DescribeFields(engine::FieldTable& t) {
    t.Add("uiStart", &MenuGame::uiStart);
    t.Add("uiGame", &MenuGame::uiGame);
    t.Add("uiMap", &MenuGame::uiMap);
}

void MenuGame::Awake() {
    Initialize();
    active.Set(this);
    WireButton(&object(), "btnContinue", [this]() { CloseMenu(); });
    WireButton(&object(), "btnSettings", [this]() { ShowSettings(); });
    WireButton(&object(), "btnExit", [this]() { ExitGame(); });
    WireButton(uiGame.get(), "btnPause", [this]() { ShowMenu(); });
    WireButton(uiGame.get(), "btnMap", [this]() { ShowMap(true); });
}

void MenuGame::Start() {
    // The start canvas holds the screen until StartGame swaps it for the game canvas.
    SetCanvasShown(uiStart, true);
    SetCanvasShown(uiGame, false);
    SetCanvasShown(uiMap, false);
    object().SetActive(false);
}

void MenuGame::OnDestroy() {
    // The time scale is global, so a menu destroyed while paused must give it back, or the next
    // scene would begin with a stopped clock.
    if (_pausedClock) {
        engine::Clock::SetTimeScale(_savedTimeScale);
    }
    active.Clear(this);
}

void MenuGame::ShowMenu() {
    object().SetActive(true);
    engine::Transform* p = Utils::FindChild(&transform(), "Panel");
    engine::Graphic* panel = p != nullptr ? p->object().GetComponent<engine::Graphic>() : nullptr;
    // Offline nothing else runs the match: its clock stops while the menu shows, and with it
    // the tweens, so the menu stands at once instead of popping.
    if (Connection::IsOffline()) {
        // A second ShowMenu must not save the zero set by the first: if the scale was 1,
        // _savedTimeScale stays 1 and CloseMenu can restore it.
        if (!_pausedClock) {
            _savedTimeScale = engine::Clock::timeScale();
            engine::Clock::SetTimeScale(0.0f);
            _pausedClock = true;
        }
        if (panel != nullptr) {
            UIManager::SetScale(panel, 1.0f);
        }
        return;
    }
    if (panel != nullptr) {
        UIManager::Scale(panel, kPopSpeed, 0.2f, 1.2f,
                         [panel]() { UIManager::Scale(panel, kPopSpeed, 1.0f); });
    }
}

void MenuGame::CloseMenu() {
    object().SetActive(false);
    if (_pausedClock) {
        engine::Clock::SetTimeScale(_savedTimeScale);
        _pausedClock = false;
    }
}

bool MenuGame::isMenuShowing() const {
    return object().activeSelf();
}

void MenuGame::ShowSettings() {
    // Closing first also restarts a clock that an offline pause had stopped.
    CloseMenu();
    if (onSettings) {
        onSettings();
    }
}

void MenuGame::ExitGame() {
    DialogBox::Show("Do you want to exit the game?", DialogButton::YesNo,
                    [this](int btn) { ExitGame(btn); });
}

void MenuGame::ExitGame(int btn) {
    // Any button but 1 cancels. The flag is shared with the result screen's reload, so whichever
    // comes first wins.
    if (btn != 1 || Game::hasExited()) {
        return;
    }
    Game::hasExited() = true;
    // Runs at once, before the room is left, while the match can still be judged for an early
    // exit.
    if (onExit) {
        onExit();
    }
    CloseMenu();
    LoadingAnim::Show("Loading...");
    engine::Ref<MenuGame> self(this);
    // The second delay is queued only when the first has run out, so the lobby loads after the sum
    // of both. The menu is checked again at each step because it may be gone by then.
    Later(*this, "LeaveRoom", kLeaveRoomDelay, [self]() {
        MenuGame* menu = self.get();
        if (menu == nullptr) {
            return;
        }
        if (menu->onLeaveRoom) {
            menu->onLeaveRoom();
        }
        Later(*menu, "ExitGame", kLoadLobbyDelay, [self]() {
            MenuGame* m = self.get();
            engine::World* w = m != nullptr ? m->world() : nullptr;
            if (w == nullptr) {
                return;
            }
            Game::initialized() = false;
            w->LoadScene(1);
        });
    });
}

void MenuGame::StartGame() {
    SetCanvasShown(uiStart, false);
    SetCanvasShown(uiGame, true);
}

void MenuGame::ShowMap(bool show) {
    // The map and game canvases are switched in opposite directions, so one replaces the other.
    SetCanvasShown(uiMap, show);
    SetCanvasShown(uiGame, !show);
}

bool MenuGame::isMapShowing() const {
    const engine::SceneObject* m = uiMap.get();
    return m != nullptr && m->activeSelf();
}

void MenuGame::ShowEndGame(float statsShowTime) {
    if (_showingEndGame) {
        return;
    }
    // Stays set after the wait, so repeated calls cannot queue the result screen twice.
    _showingEndGame = true;
    Later(*this, "ShowStats", statsShowTime, [this]() { ShowStats(); });
}

void MenuGame::ShowStats() {
    SetCanvasShown(uiMap, false);
    SetCanvasShown(uiGame, false);
    // Comes before the hook because it restarts a clock stopped by the pause menu; tweens stand
    // still without it, and the result screen fades in with one.
    CloseMenu();
    if (onShowStats) {
        onShowStats();
    }
}

}  // namespace game
