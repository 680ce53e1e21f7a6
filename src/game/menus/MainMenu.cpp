#include "game/menus/MainMenu.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/data/Profile.h"
#include "game/data/Settings.h"
#include "game/effects/SoundManager.h"
#include "game/menus/Hangar.h"
#include "game/menus/MenuUtil.h"
#include "game/menus/PlayerCard.h"
#include "game/menus/SettingsPanel.h"
#include "game/ui/DialogBox.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

constexpr GameMode kModes[] = {GameMode::Training, GameMode::HeliRun, GameMode::Solo,
                               GameMode::Team};

std::string ModeKey(GameMode mode) {
    switch (mode) {
        case GameMode::Training:
            return "Training";
        case GameMode::HeliRun:
            return "HeliRun";
        case GameMode::Solo:
            return "Solo";
        case GameMode::Team:
            return "Team";
        default:
            return "None";
    }
}

void ShowObject(const engine::ObjectRef& ref, bool show) {
    if (engine::SceneObject* o = ref.get()) {
        o->SetActive(show);
    }
}

bool Showing(const engine::ObjectRef& ref) {
    engine::SceneObject* o = ref.get();
    return o != nullptr && o->activeSelf();
}

}  // namespace

void MenuHandler::DescribeFields(engine::FieldTable& t) {
    t.Add("button", &MenuHandler::button);
    t.Add("content", &MenuHandler::content);
}

// --- PnlTop ------------------------------------------------------------------------------------

void PnlTop::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &PnlTop::buttonSoundId);
    t.Add("colorBtnNormal", &PnlTop::colorBtnNormal);
    t.Add("colorBtnActive", &PnlTop::colorBtnActive);
    t.Add("menus", &PnlTop::menus);
    t.Add("pnlAircraft", &PnlTop::pnlAircraft);
    t.Add("pnlAircrafts", &PnlTop::pnlAircrafts);
    t.Add("pnlServer", &PnlTop::pnlServer);
    t.Add("stats", &PnlTop::stats);
}

void PnlTop::Awake() {
    Initialize();
    active.Set(this);
    activeMenuId() = -1;
    _activeMenu = nullptr;
    menu::Bind(object(), "btn_play", [this] { Click_Play(); });
    menu::Bind(object(), "btn_shop", [this] { Click_Shop(); });
    menu::Bind(object(), "btn_stats", [this] { Click_Stats(); });
    menu::Bind(object(), "btn_settings", [this] { ShowSettings(); });
    for (MenuHandler& m : menus) {
        ShowObject(m.content, false);
    }
}

void PnlTop::Start() {
    Click_Play();
}

void PnlTop::OnDestroy() {
    active.Clear(this);
}

bool PnlTop::ShowMenu(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= menus.size() || id == activeMenuId()) {
        return false;
    }
    SoundManager::PlayClick(buttonSoundId);
    if (_activeMenu != nullptr) {
        ShowObject(_activeMenu->content, false);
        if (auto* b = _activeMenu->button.get()) {
            b->color = colorBtnNormal;
        }
    }
    activeMenuId() = id;
    _activeMenu = &menus[static_cast<std::size_t>(id)];
    ShowObject(_activeMenu->content, true);
    if (auto* b = _activeMenu->button.get()) {
        b->color = colorBtnActive;
    }
    return true;
}

void PnlTop::Click_Play() {
    if (!ShowMenu(0)) {
        return;
    }
    ShowObject(pnlAircraft, true);
    ShowObject(pnlAircrafts, true);
    ShowObject(pnlServer, Connection::IsOnline());
    UpdateStatsPosition();
    if (PnlAircrafts* row = PnlAircrafts::active) {
        row->ShowHangarAircrafts();
    }
}

void PnlTop::Click_Shop() {
    if (!ShowMenu(1)) {
        return;
    }
    ShowObject(pnlAircraft, true);
    ShowObject(pnlAircrafts, true);
    ShowObject(pnlServer, false);
    UpdateStatsPosition();
    if (PnlAircrafts* row = PnlAircrafts::active) {
        row->ShowShopAircrafts();
    }
}

void PnlTop::Click_Stats() {
    if (!ShowMenu(2)) {
        return;
    }
    ShowObject(pnlAircraft, false);
    ShowObject(pnlAircrafts, false);
    ShowObject(pnlServer, false);
    UpdateStatsPosition();
    if (PnlAircraft* preview = PnlAircraft::active) {
        preview->DestroyAircraft();
    }
    if (MenuStats* s = MenuStats::active) {
        s->UpdateUI();
    }
}

void PnlTop::ShowSettings() {
    SoundManager::PlayClick(buttonSoundId);
    if (SettingsPanel* panel = SettingsPanel::active) {
        panel->Show();
    }
}

void PnlTop::UpdateStatsPosition() {
    if (auto* r = stats.get()) {
        r->anchoredPosition.x = Showing(pnlServer) ? -285.0f : -10.0f;
        r->Apply();
    }
}

// --- MenuPlay ----------------------------------------------------------------------------------

void MenuPlay::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &MenuPlay::buttonSoundId);
    t.Add("gameName", &MenuPlay::gameName);
    t.Add("difficulty", &MenuPlay::difficulty);
    t.Add("pnlStart", &MenuPlay::pnlStart);
    t.Add("pnlKeybinds", &MenuPlay::pnlKeybinds);
    t.Add("pnlGameModes", &MenuPlay::pnlGameModes);
}

std::string MenuPlay::GameName(GameMode mode) {
    switch (mode) {
        case GameMode::HeliRun:
            return "High Score";
        case GameMode::Solo:
            return "Solo War";
        case GameMode::Team:
            return "Team War";
        case GameMode::Training:
            return "Training";
        default:
            return "";
    }
}

void MenuPlay::SetGameMode(GameMode mode) {
    _gameMode = mode;
    if (auto* t = gameName.get()) {
        t->SetText(GameName(mode));
    }
}

void MenuPlay::Awake() {
    Initialize();
    active.Set(this);
    menu::Bind(object(), "btn_start", [this] { Click_Start(); });
    menu::Bind(object(), "btn_modes", [this] { Click_ShowModes(); });
    menu::Bind(object(), "btn_close_modes", [this] { Click_CloseModes(); });
    menu::Bind(object(), "btn_repair", [this] { Click_Repair(); });
    menu::Bind(object(), "btn_training", [this] { Click_Training(); });
    menu::Bind(object(), "btn_keybinds_start", [this] { Click_Start(); });
    for (GameMode mode : kModes) {
        menu::Bind(object(), "btn_mode_" + ModeKey(mode), [this, mode] { Click_SelectMode(mode); });
    }
    if (auto* d = difficulty.get()) {
        d->onValueChanged.AddListener([this](int v) { OnDifficulty_Changed(v); });
    }
}

void MenuPlay::Start() {
    ShowObject(pnlGameModes, false);
    ShowObject(pnlKeybinds, false);
    if (const Settings* s = Profile::SettingsOf(*this); s != nullptr) {
        if (auto* d = difficulty.get()) {
            d->SetValueWithoutNotify(static_cast<int>(s->difficulty));
        }
    }
    SetGameMode(Game::gameMode() != GameMode::None ? Game::gameMode() : GameMode::Solo);
    UpdateModeButtons();
    UpdateUI();
}

void MenuPlay::OnDestroy() {
    active.Clear(this);
}

void MenuPlay::UpdateUI() {
    bool damaged = false;
    if (PnlAircrafts* row = PnlAircrafts::active) {
        if (SlotAircraft* slot = row->activeSlot.get()) {
            damaged = slot->damaged;
        }
    }
    menu::SetActive(object(), "btn_repair", damaged);
    menu::SetActive(object(), "pnl_start", !damaged);
    menu::SetActive(object(), "btn_training", false);
}

void MenuPlay::UpdateModeButtons() {
    NetworkLobby* lobby = NetworkLobby::active;
    for (GameMode mode : kModes) {
        const std::string key = "btn_mode_" + ModeKey(mode);
        const std::string reason =
            lobby != nullptr ? lobby->UnavailableReason(mode) : "No lobby in this scene";
        if (auto* b = menu::FindComponent<engine::Button>(object(), key)) {
            b->interactable = reason.empty();
        }
        if (engine::SceneObject* b = menu::Find(object(), key)) {
            menu::SetText(*b, "reason", reason);
        }
    }
}

void MenuPlay::OnDifficulty_Changed(int value) {
    Profile* profile = Profile::Of(*this);
    if (profile != nullptr && profile->settings && value >= 0 && value <= 2) {
        profile->settings->difficulty = static_cast<Difficulty>(value);
    }
}

void MenuPlay::Click_ShowModes() {
    SoundManager::PlayClick(buttonSoundId);
    UpdateModeButtons();
    ShowObject(pnlGameModes, true);
}

void MenuPlay::Click_CloseModes() {
    ShowObject(pnlGameModes, false);
}

void MenuPlay::Click_SelectMode(GameMode mode) {
    SetGameMode(mode);
    Click_CloseModes();
    Click_Start();
}

void MenuPlay::Click_Start() {
    SoundManager::PlayClick(buttonSoundId);
    Profile* profile = Profile::Of(*this);
    User* user = profile != nullptr ? profile->user.get() : nullptr;
    if (user != nullptr && user->firstGame && !Showing(pnlKeybinds)) {
        ShowObject(pnlKeybinds, true);
        return;
    }
    if (user != nullptr && user->firstGame) {
        user->firstGame = false;
        ShowObject(pnlKeybinds, false);
    }
    ShowObject(pnlKeybinds, false);
    if (NetworkLobby* lobby = NetworkLobby::active) {
        lobby->StartGame();
    }
}

void MenuPlay::Click_Training() {
    SoundManager::PlayClick(buttonSoundId);
    if (!Showing(pnlKeybinds)) {
        ShowObject(pnlKeybinds, true);
        return;
    }
    SetGameMode(GameMode::Training);
    if (Profile* profile = Profile::Of(*this); profile != nullptr && profile->user) {
        profile->user->firstGame = false;
    }
    ShowObject(pnlKeybinds, false);
    if (NetworkLobby* lobby = NetworkLobby::active) {
        lobby->StartGame();
    }
}

void MenuPlay::Click_Repair() {
    SoundManager::PlayClick(buttonSoundId);
    if (MenuRepair* repair = MenuRepair::active) {
        repair->Show();
    }
}

// --- NetworkLobby ------------------------------------------------------------------------------

void NetworkLobby::DescribeFields(engine::FieldTable& t) {
    t.Add("matchmakingDelay", &NetworkLobby::matchmakingDelay, engine::FieldRange::NotNegative());
    t.Add("games", &NetworkLobby::games);
}

void NetworkLobby::Awake() {
    active.Set(this);
}

void NetworkLobby::Start() {
    if (const MenuHooks& hooks = MenuHooks::Of(object()); hooks.startBoard != nullptr) {
        hooks.startBoard();
    }
    if (SoundManager* sound = SoundManager::active) {
        sound->ApplySettings();
    }
    LoadingAnim::Close();
}

void NetworkLobby::OnDestroy() {
    active.Clear(this);
}

const GameInfo* NetworkLobby::GetGameInfo(GameMode mode) const {
    for (const GameInfo& g : games) {
        if (g.Contains(mode)) {
            return &g;
        }
    }
    return nullptr;
}

bool NetworkLobby::MapExists(const std::string& map) const {
    auto* db = GetSystem<engine::AssetDatabase>();
    return db != nullptr && !map.empty() && !db->FindFile(map, {"scenes"}, {".json"}).empty();
}

std::string NetworkLobby::UnavailableReason(GameMode mode) const {
    const GameInfo* info = GetGameInfo(mode);
    if (info == nullptr || info->maps.empty()) {
        return "No map plays this mode";
    }
    for (const std::string& map : info->maps) {
        if (!MapExists(map)) {
            return "Map not built yet: " + map;
        }
    }
    return {};
}

void NetworkLobby::StartGame() {
    if (_starting) {
        return;
    }
    MenuPlay* play = MenuPlay::active;
    _mode = play != nullptr ? play->gameMode() : GameMode::None;
    const std::string reason = UnavailableReason(_mode);
    if (!reason.empty()) {
        spdlog::warn("StartGame({}): {}", MenuPlay::GameName(_mode), reason);
        DialogBox::Show(MenuPlay::GameName(_mode) + " can't start.\n" + reason, DialogButton::Ok);
        return;
    }
    // Offline, and Solo or Team while not connected: the map is loaded here, against bots.
    _starting = true;
    LoadingAnim::Show("Loading...");
    UIManager::Trigger(&object(), 1.25f, [self = engine::Ref<NetworkLobby>(this)] {
        NetworkLobby* lobby = self.get();
        if (lobby == nullptr) {
            return;
        }
        LoadingAnim::Close();
        LoadingGame::Show(lobby->_mode);
        lobby->Invoke("DoLoadGame", lobby->matchmakingDelay, [lobby] { lobby->DoLoadGame(); });
    });
}

void NetworkLobby::DoLoadGame() {
    spdlog::info("DoLoadGame()");
    const GameInfo* info = GetGameInfo(_mode);
    LoadGame(info != nullptr ? info->GetRandomMap() : std::string());
}

bool NetworkLobby::IsCatalogueMap(const std::string& map) const {
    for (const GameInfo& g : games) {
        if (std::find(g.maps.begin(), g.maps.end(), map) != g.maps.end()) {
            return true;
        }
    }
    return false;
}

void NetworkLobby::LoadGame(const std::string& map) {
    // A map named by a room or a save is played only when the catalogue offers it.
    if (!IsCatalogueMap(map)) {
        _starting = false;
        LoadingGame::Close();
        spdlog::warn("LoadGame({}): not a map of the games catalogue", map);
        DialogBox::Show("Map \"" + map + "\" is not in the games catalogue.", DialogButton::Ok);
        return;
    }
    if (SoundManager* sound = SoundManager::active) {
        if (auto* music = sound->lobbyAudioSource.get()) {
            music->Pause();
        }
    }
    if (const Profile* profile = Profile::Of(*this)) {
        profile->SaveUser();
        profile->SaveSettings();
        profile->SaveInventory();
    } else {
        spdlog::warn("LoadGame: no profile to save");
    }
    Game::selection().mode = _mode;
    Game::selection().inRoom = false;
    if (PnlAircraft* preview = PnlAircraft::active) {
        Game::selection().heliName = preview->previewName();
        Game::selection().heliSkinId = preview->skin();
    }
    Game::Initialize(false);
    _loadingMap = map;
    spdlog::info("LoadGame({})", map);
    _starting = false;
    if (!MapExists(map)) {
        LoadingGame::Close();
        DialogBox::Show("Map \"" + map + "\" is missing.", DialogButton::Ok);
        return;
    }
    if (engine::World* w = world()) {
        w->LoadScene(map);
    }
}

}  // namespace game
