// The pause menu; it also owns the HUD's three top-level canvases: the waiting screen before
// the player's aircraft starts, the in-match HUD and the full-screen map. Offline the pause
// menu stops the game clock; online it only covers the controls.
#pragma once

#include <functional>

#include "game/core/UIElement.h"

namespace game {

class MenuGame : public UIElement {
public:
    static inline engine::Active<MenuGame> active;

    engine::ObjectRef uiStart;
    engine::ObjectRef uiGame;
    engine::ObjectRef uiMap;

    // What the exit runs at once when confirmed: the early-exit penalty, which the match decides.
    std::function<void()> onExit;
    // Leaves the service's room on the way out, when there is one.
    std::function<void()> onLeaveRoom;
    // Opens the settings panel, which lives above the HUD's floor.
    std::function<void()> onSettings;
    // What the end of the match shows after its delay (the result screen).
    std::function<void()> onShowStats;

    static void DescribeFields(engine::FieldTable& t);

    void ShowMenu();
    void CloseMenu();
    bool isMenuShowing() const;
    void ShowSettings();
    // Asks "Do you want to exit the game?"; Yes exits.
    void ExitGame();
    // 1 is Yes; a second Yes does nothing. The lobby loads 2 s later (the room is left at 0.5 s).
    void ExitGame(int btn);
    static constexpr float kLeaveRoomDelay = 0.5f;
    static constexpr float kLoadLobbyDelay = 1.5f;
    // The player's aircraft started: the HUD replaces the waiting screen.
    void StartGame();
    // The map replaces the HUD, and back.
    void ShowMap(bool show);
    bool isMapShowing() const;
    // Once per match: after statsShowTime seconds the result screen.
    void ShowEndGame(float statsShowTime);
    void ShowStats();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool _showingEndGame = false;
    bool _pausedClock = false;
    float _savedTimeScale = 1.0f;
};

// A canvas object switched on or off; none is skipped.
void SetCanvasShown(const engine::ObjectRef& obj, bool on);
// The button named `name` under `root` runs `action` after the menu click sound.
void WireButton(engine::SceneObject* root, std::string_view name, std::function<void()> action);

}  // namespace game
