// The lobby's main menu frame (pages Play, Shop, Stats), the play menu with its mode chooser,
// difficulty and start, and the lobby object that starts a match: offline it loads the map
// of the chosen mode from the games catalogue after the loading screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/GameMode.h"
#include "game/core/UIElement.h"
#include "game/menus/Catalogue.h"

namespace game {

struct MenuHandler {
    engine::Ref<engine::Image> button;
    engine::ObjectRef content;
    static void DescribeFields(engine::FieldTable& t);
};

class PnlTop : public UIElement {
    struct OpenMenu {
        std::int32_t id = -1;
    };

public:
    static inline engine::Active<PnlTop> active;
    // The open menu of the world's lobby (-1: none).
    static std::int32_t& activeMenuId() { return engine::Context::Current().Ensure<OpenMenu>().id; }

    std::int32_t buttonSoundId = 0;
    engine::Color colorBtnNormal = engine::Color::white();
    engine::Color colorBtnActive = engine::Color::white();
    std::vector<MenuHandler> menus;  // Play, Shop, Stats
    // The parts shown with the pages: the preview, the slot row, the region panel and the
    // frame-rate readout.
    engine::ObjectRef pnlAircraft;
    engine::ObjectRef pnlAircrafts;
    engine::ObjectRef pnlServer;
    engine::Ref<engine::RectTransform> stats;

    static void DescribeFields(engine::FieldTable& t);

    bool ShowMenu(int id);
    void Click_Play();
    void Click_Shop();
    void Click_Stats();
    void ShowSettings();
    void UpdateStatsPosition();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    MenuHandler* _activeMenu = nullptr;
};

class MenuPlay : public UIElement {
public:
    static inline engine::Active<MenuPlay> active;

    std::int32_t buttonSoundId = 0;
    engine::Ref<engine::Text> gameName;
    engine::Ref<engine::Dropdown> difficulty;
    engine::ObjectRef pnlStart;
    engine::ObjectRef pnlKeybinds;
    engine::ObjectRef pnlGameModes;

    static void DescribeFields(engine::FieldTable& t);

    GameMode gameMode() const { return _gameMode; }
    void SetGameMode(GameMode mode);
    static std::string GameName(GameMode mode);

    void UpdateUI();
    // Mode buttons of a mode whose maps are missing are disabled with the reason beside them.
    void UpdateModeButtons();
    void OnDifficulty_Changed(int value);
    void Click_ShowModes();
    void Click_CloseModes();
    void Click_SelectMode(GameMode mode);
    void Click_Start();
    void Click_Training();
    void Click_Repair();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    GameMode _gameMode = GameMode::None;
};

class NetworkLobby : public engine::Component {
public:
    static inline engine::Active<NetworkLobby> active;

    float matchmakingDelay = 2.0f;
    std::vector<GameInfo> games;

    static void DescribeFields(engine::FieldTable& t);

    const GameInfo* GetGameInfo(GameMode mode) const;
    // Why the mode cannot start here (no catalogue entry, no map built); empty when it can.
    std::string UnavailableReason(GameMode mode) const;
    // Connected to the room service: the client of the service has no seam in the game yet,
    // so the lobby always plays offline and Solo and Team load their maps against bots.
    bool isConnected() const { return false; }
    // The scene the last start chose (empty before).
    const std::string& loadingMap() const { return _loadingMap; }

    void StartGame();
    void DoLoadGame();
    void LoadGame(const std::string& map);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool MapExists(const std::string& map) const;
    bool IsCatalogueMap(const std::string& map) const;
    GameMode _mode = GameMode::None;
    std::string _loadingMap;
    bool _starting = false;
};

}  // namespace game
