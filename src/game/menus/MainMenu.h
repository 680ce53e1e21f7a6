// The lobby's main menu frame (pages Play, Shop, Stats), the play menu with its mode chooser,
// difficulty and start, and the lobby object that starts a match: offline it loads the map
// of the chosen mode from the games catalogue after the loading screens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/GameMode.h"
#include "game/core/UIElement.h"
#include "game/data/StoredEnums.h"
#include "game/menus/Catalogue.h"
#include "service/protocol/Messages.h"

namespace game {

class LobbyConnection;

// The lower-case code of a region ("eu"), "none" for None.
std::string RegionCode(ServerRegion region);

// The menu panel with the region drop-down; its option index is the ServerRegion value.
class PnlServer : public UIElement {
public:
    static inline engine::Active<PnlServer> active;

    engine::Ref<engine::Dropdown> dropdown;

    static void DescribeFields(engine::FieldTable& t);

    int region() const;
    void SetRegion(int value);

    void Awake() override;
    void OnDestroy() override;
};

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
    // The connection line: region or host, round trip, and the room's players while
    // matchmaking.
    std::string ConnectionText() const;
    void Update() override;
    // Mode buttons of a mode whose maps are missing are disabled with the reason beside them.
    void UpdateModeButtons();
    void OnDifficulty_Changed(int value);
    void Click_ShowModes();
    void Click_CloseModes();
    void Click_SelectMode(GameMode mode);
    void Click_Start();
    void Click_Training();
    void Click_Repair();
    // Makes this game's server reachable from the network and shows the address to give out.
    void Click_Host();
    // Connects to a friend's host at the address typed beside the button.
    void Click_Join();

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

    NetworkLobby();
    ~NetworkLobby() override;

    static void DescribeFields(engine::FieldTable& t);

    const GameInfo* GetGameInfo(GameMode mode) const;
    // Why the mode cannot start here (no catalogue entry, no map built); empty when it can.
    std::string UnavailableReason(GameMode mode) const;
    // The program's connection to the room service; nullptr when it plays offline only.
    LobbyConnection* connection() const;
    bool isOnline() const { return connection() != nullptr; }
    bool isConnected() const;
    // The scene the last start chose (empty before).
    const std::string& loadingMap() const { return _loadingMap; }
    const std::vector<service::RoomInfo>& roomList() const { return _roomList; }

    void StartGame();
    void DoLoadGame();
    void LoadGame(const std::string& map);
    void OnServer_Changed(int value);
    void DoReconnect(int button);

    // The first room of the list that is open, visible, not full, of `mode` (its "mode" byte)
    // and on a map `isMap` knows; nullptr when none (or no list yet).
    static const service::RoomInfo* FindRoom(const std::vector<service::RoomInfo>* rooms,
                                             GameMode mode,
                                             const std::function<bool(const std::string&)>& isMap);
    // The dialog text of a lost connection ("" for one the client asked for).
    static std::string DisconnectText(service::DisconnectCause cause);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    class Listener;
    void StartLobby();
    void DoConnect();
    void DoConnectionError(const std::string& message, const std::string& cause);
    void DoMatchmaking();
    void CreateRoom(GameMode mode, const std::string& map, int maxPlayers);
    void CreateRandomRoom();
    void OnDisconnected(service::DisconnectCause cause);
    void OnJoinedRoom();
    void OnCreateRoomFailed(std::int16_t code, const std::string& message);
    void StopListening();
    std::string ProfileRegion() const;
    bool MapExists(const std::string& map) const;
    bool IsCatalogueMap(const std::string& map) const;
    GameMode _mode = GameMode::None;
    std::string _loadingMap;
    bool _starting = false;
    std::vector<service::RoomInfo> _roomList;
    bool _hasRoomList = false;
    std::unique_ptr<Listener> _listener;
};

}  // namespace game
