/*
 * Drives the lobby scene, from switching pages and choosing a mode to loading the map of the
 * match. MenuPlay holds the chosen mode and calls NetworkLobby::StartGame(), which reads it back
 * and takes one of two paths. Online, a delayed DoMatchmaking() joins or creates a room and the
 * client's OnJoinedRoom event leads to LoadGame(); offline, timers lead there through
 * DoLoadGame(). The panels find one another through static `active` pointers set in Awake() and
 * cleared in OnDestroy(), so they are tested before use. LobbyConnection outlives this scene, so
 * the lobby's listener must be taken off its client before the lobby goes.
 */
#include "game/menus/MainMenu.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/data/Profile.h"
#include "game/data/Settings.h"
#include "game/effects/SoundManager.h"
#include "game/menus/Hangar.h"
#include "game/menus/LobbyConnection.h"
#include "game/menus/MenuUtil.h"
#include "game/menus/PlayerCard.h"
#include "game/menus/SettingsPanel.h"
#include "game/net/Network.h"
#include "game/ui/DialogBox.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"
#include "service/client/Client.h"

namespace game {

namespace {

// The modes with a button in the picker. Binding and refreshing the buttons both walk this list,
// so a mode added here also needs a name in ModeKey() and an object in the scene.
constexpr GameMode kModes[] = {GameMode::Training, GameMode::HeliRun, GameMode::Solo,
                               GameMode::Team};

// The result is part of scene object names ("btn_mode_" and "Solo" give "btn_mode_Solo"), so
// changing a string here breaks the lookup. The text the player reads comes from
// MenuPlay::GameName().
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

// Reads the object's own active flag; an empty reference counts as hidden.
bool Showing(const engine::ObjectRef& ref) {
    engine::SceneObject* o = ref.get();
    return o != nullptr && o->activeSelf();
}

}  // namespace

// The table is indexed by the enum's number, so its order must follow ServerRegion: value 3 gives
// "usw". A negative value turns into a huge index in the cast and ends as "none", like one past
// the end.
std::string RegionCode(ServerRegion region) {
    static constexpr std::array<const char*, 11> kCodes = {"none", "eu",  "us", "usw", "sa", "cae",
                                                           "ru",   "rue", "jp", "kr",  "in"};
    const auto i = static_cast<std::size_t>(region);
    return i < kCodes.size() ? kCodes[i] : "none";
}

// --- PnlServer ---------------------------------------------------------------------------------

void PnlServer::DescribeFields(engine::FieldTable& t) {
    t.Add("dropdown", &PnlServer::dropdown);
}

void PnlServer::Awake() {
    Initialize();
    active.Set(this);
    // A dropdown set in the scene data wins; the search by name is the fallback.
    if (!dropdown) {
        if (auto* d = menu::FindComponent<engine::Dropdown>(object(), "dropdown")) {
            dropdown = engine::Ref<engine::Dropdown>(d);
        }
    }
    if (const Profile* profile = Profile::Of(*this); profile != nullptr && profile->user) {
        SetRegion(static_cast<int>(profile->user->GetServerRegion()));
    }
    if (auto* d = dropdown.get()) {
        // The lobby is looked up when the value changes, not captured here, because it may wake
        // later than this panel or be gone by then.
        d->onValueChanged.AddListener([](int v) {
            if (NetworkLobby* lobby = NetworkLobby::active) {
                lobby->OnServer_Changed(v);
            }
        });
    }
}

void PnlServer::OnDestroy() {
    active.Clear(this);
}

// Without a dropdown this is 0, which RegionCode() turns into "none" and OnServer_Changed()
// ignores.
int PnlServer::region() const {
    const auto* d = dropdown.get();
    return d != nullptr ? d->value : 0;
}

// Sets the value without notifying: showing a stored region must not look like a choice by the
// player, which would disconnect and reconnect.
void PnlServer::SetRegion(int value) {
    if (auto* d = dropdown.get()) {
        d->SetValueWithoutNotify(value);
    }
}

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
    // Back to "no page", or ShowMenu() could refuse the Click_Play() in Start() as already open.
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

// Ids are indices into `menus`: 0 play, 1 shop, 2 stats. False means nothing changed, for an id
// out of range or the page already open, and the callers stop there, so a second click on the open
// tab does not refill the aircraft row.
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
    // Points into the vector, so `menus` must not be resized while a page is open.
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
    // The region choice matters only to a game that goes online.
    const NetworkLobby* lobby = NetworkLobby::active;
    // Must come before UpdateStatsPosition(), which reads whether this panel is showing.
    ShowObject(pnlServer, lobby != nullptr ? lobby->isOnline() : Connection::IsOnline());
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
        // The preview stands in the 3D world, not inside the panel, so hiding the panel alone
        // would leave it on the stand.
        preview->DestroyAircraft();
    }
    if (MenuStats* s = MenuStats::active) {
        s->UpdateUI();
    }
}

// Does not go through ShowMenu(): the settings open over the current page, which stays the active
// one.
void PnlTop::ShowSettings() {
    SoundManager::PlayClick(buttonSoundId);
    if (SettingsPanel* panel = SettingsPanel::active) {
        panel->Show();
    }
}

// The offset follows the region panel: x is -285 while it shows and -10 while it is hidden. Call
// it after the panel's visibility has been set.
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

// Text for the player, on the play page and in StartGame()'s message. It differs from the mode's
// key: HeliRun reads "High Score".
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

// Only stores the mode and updates the label. StartGame() fetches the mode from here, so it has to
// be set before a start is asked for.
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
    // The keybinds panel's button runs the same handler as the main start button; Click_Start()
    // tells the two steps apart by whether the panel is showing.
    menu::Bind(object(), "btn_keybinds_start", [this] { Click_Start(); });
    menu::Bind(object(), "btn_host", [this] { Click_Host(); });
    menu::Bind(object(), "btn_join", [this] { Click_Join(); });
    for (GameMode mode : kModes) {
        // The mode is captured by value, since the loop variable is gone when the button is
        // clicked.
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
            // Set without notifying, so showing the stored difficulty does not write it back to
            // the settings.
            d->SetValueWithoutNotify(static_cast<int>(s->difficulty));
        }
    }
    // A mode the game already holds is kept; None becomes Solo, so the page opens with a mode that
    // has a name.
    SetGameMode(Game::gameMode() != GameMode::None ? Game::gameMode() : GameMode::Solo);
    UpdateModeButtons();
    UpdateUI();
}

void MenuPlay::OnDestroy() {
    active.Clear(this);
}

// The repair button and the start panel exclude each other, depending on the selected slot. With
// no aircraft row or no selected slot the aircraft counts as undamaged and the start panel shows.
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

// Builds the status text anew on each call. A ready client on region eu with a 42 ms round trip
// gives "eu · 42 ms"; lines for hosting and for the room with its players' nicknames follow when
// they apply.
std::string MenuPlay::ConnectionText() const {
    const NetworkLobby* lobby = NetworkLobby::active;
    const LobbyConnection* c = lobby != nullptr ? lobby->connection() : nullptr;
    if (c == nullptr) {
        return "Offline";
    }
    const service::Client& client = c->client();
    std::string text;
    // States between disconnected and ready all read as "Connecting to", whatever step the client
    // is at.
    if (!client.isConnectedAndReady()) {
        text = client.state() == service::ClientState::Disconnected
                   ? "Not connected"
                   : "Connecting to " + c->target();
    } else {
        text = c->target() + " · " + std::to_string(client.roundTripTime()) + " ms";
    }
    if (c->isHosting()) {
        text += c->hostsForFriends() ? "\nHosting at " + c->hostAddress() +
                                           " (the room lives only while this game runs)"
                                     : "\nHosting on this machine";
    }
    if (client.inRoom()) {
        text += "\nRoom: " + std::to_string(client.players().size()) + " players";
        for (const service::Player& p : client.players()) {
            text += "\n  " + p.nickname;
        }
    }
    return text;
}

// Opens a server on this machine that friends can reach, and connects to it. When one already runs
// for friends, Host() returns true at once, so another click just shows the address again.
void MenuPlay::Click_Host() {
    SoundManager::PlayClick(buttonSoundId);
    NetworkLobby* lobby = NetworkLobby::active;
    LobbyConnection* c = lobby != nullptr ? lobby->connection() : nullptr;
    if (c == nullptr) {
        DialogBox::Show("This game plays offline (--offline).", DialogButton::Ok);
        return;
    }
    std::string error;
    if (!c->Host(true, error)) {
        DialogBox::Show("No server could be started here.\n" + error, DialogButton::Ok);
        return;
    }
    // The address is read only after Host() has succeeded, because hostAddress() is empty without
    // a server.
    DialogBox::Show(
        "Friends join at " + c->hostAddress() + ".\nThe room lives only while this game runs.",
        DialogButton::Ok);
}

void MenuPlay::Click_Join() {
    SoundManager::PlayClick(buttonSoundId);
    NetworkLobby* lobby = NetworkLobby::active;
    LobbyConnection* c = lobby != nullptr ? lobby->connection() : nullptr;
    const auto* field = menu::FindComponent<engine::InputField>(object(), "join_address");
    const std::string address = menu::Trim(field != nullptr ? field->text : std::string());
    if (c == nullptr) {
        DialogBox::Show("This game plays offline (--offline).", DialogButton::Ok);
        return;
    }
    // The text is parsed before anything else happens, so a mistyped address leaves the current
    // connection as it was.
    if (!c->ConnectToAddress(address)) {
        DialogBox::Show("\"" + address + "\" is no address: type HOST:PORT.", DialogButton::Ok);
        return;
    }
    // Taken down by the listener's OnJoinedLobby() when the connection succeeds, or by
    // DoConnectionError() when it fails.
    LoadingAnim::Show("Connecting...");
}

// Rebuilt in each update, since the round trip time and the player list change without telling
// this page.
void MenuPlay::Update() {
    menu::SetText(object(), "connection", ConnectionText());
}

// An empty reason means the mode can be played: the button becomes clickable and the empty text
// clears an older reason. Runs again whenever the picker opens.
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
    // The dropdown's index is cast straight to Difficulty, so the range test keeps out numbers
    // other than 0 to 2. The change stays in memory here; LoadGame() saves the settings.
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

// Choosing a mode also starts it. The mode is set first, because StartGame() reads it from this
// page.
void MenuPlay::Click_SelectMode(GameMode mode) {
    SetGameMode(mode);
    Click_CloseModes();
    Click_Start();
}

// A new player's first game takes two clicks: the first shows the keybinds and returns, the second
// finds that panel showing, clears `firstGame` and goes on. Later games start on the first click.
void MenuPlay::Click_Start() {
    SoundManager::PlayClick(buttonSoundId);
    Profile* profile = Profile::Of(*this);
    User* user = profile != nullptr ? profile->user.get() : nullptr;
    if (user != nullptr && user->firstGame && !Showing(pnlKeybinds)) {
        ShowObject(pnlKeybinds, true);
        return;
    }
    if (user != nullptr && user->firstGame) {
        // Changed in memory only; LoadGame() saves the user before the map loads.
        user->firstGame = false;
        ShowObject(pnlKeybinds, false);
    }
    ShowObject(pnlKeybinds, false);
    if (NetworkLobby* lobby = NetworkLobby::active) {
        lobby->StartGame();
    }
}

// Shows the keybinds before a training start even when this is not the first game. The mode is set
// only on the second pass, so the first click leaves the chosen mode alone.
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

// The service's events the lobby acts on; the rest are ignored.
class NetworkLobby::Listener : public service::ClientListener {
public:
    // Keeps a plain reference. The lobby owns its listener and unhooks it in StopListening(), so
    // the listener does not outlive the lobby.
    explicit Listener(NetworkLobby& lobby) : _lobby(lobby) {}
    void OnConnected() override {
        spdlog::info("OnConnected()::{}", _lobby.connection()->target());
    }
    // Completes the connection: joining the lobby leads to OnJoinedLobby(), which closes the
    // "Connecting..." message.
    void OnConnectedToMaster() override {
        spdlog::info("OnConnectedToMaster()");
        _lobby.connection()->client().JoinLobby();
    }
    void OnJoinedLobby() override {
        spdlog::info("OnJoinedLobby()");
        // During a start the message on screen belongs to that start ("Matchmaking..."), so it is
        // left up.
        if (!_lobby._starting) {
            LoadingAnim::Close();
        }
    }
    void OnRoomListUpdate(const std::vector<service::RoomInfo>& rooms) override {
        // The new list replaces the old one and is copied, because DoMatchmaking() reads it later,
        // outside this event.
        _lobby._roomList = rooms;
        _lobby._hasRoomList = true;
    }
    void OnJoinedRoom() override { _lobby.OnJoinedRoom(); }
    // A room picked from the list can fill or close before the join arrives. Creating one instead
    // lets the start go on without asking the player.
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override {
        spdlog::info("OnJoinRoomFailed({}, {}) -> CreateRoom()", code, message);
        _lobby.CreateRandomRoom();
    }
    void OnCreateRoomFailed(std::int16_t code, const std::string& message) override {
        _lobby.OnCreateRoomFailed(code, message);
    }
    void OnDisconnected(service::DisconnectCause cause) override { _lobby.OnDisconnected(cause); }

private:
    NetworkLobby& _lobby;
};

// Constructor and destructor are defined here, after Listener, because destroying the owned
// listener needs its complete type.
NetworkLobby::NetworkLobby() = default;
NetworkLobby::~NetworkLobby() = default;

// The listener is added before Start() can connect, so the lobby hears the events of that
// connection. In an offline-only program there is no connection and no listener is made.
void NetworkLobby::Awake() {
    active.Set(this);
    if (LobbyConnection* c = connection()) {
        _listener = std::make_unique<Listener>(*this);
        c->client().AddListener(_listener.get());
    }
}

void NetworkLobby::Start() {
    if (const MenuHooks& hooks = MenuHooks::Of(object()); hooks.startBoard != nullptr) {
        hooks.startBoard();
    }
    if (SoundManager* sound = SoundManager::active) {
        sound->ApplySettings();
    }
    LobbyConnection* c = connection();
    if (c != nullptr && c->client().inRoom()) {
        // Back from a match: out of the old room before anything else happens here.
        c->client().LeaveRoom();
    }
    if (c != nullptr) {
        // Lets the last match's network seam go at a later poll, once the client is out of the
        // room.
        c->ForgetRoom();
        StartLobby();
    } else {
        LoadingAnim::Close();
    }
}

void NetworkLobby::OnDestroy() {
    StopListening();
    active.Clear(this);
}

// Runs when the lobby is destroyed and also when an online match loads, so a second call must do
// nothing; the null test sees to that. The listener is removed from the client before it is freed,
// since the client stays and would call into freed memory.
void NetworkLobby::StopListening() {
    if (_listener != nullptr) {
        if (LobbyConnection* c = connection()) {
            c->client().RemoveListener(_listener.get());
        }
        _listener.reset();
    }
}

// Asked of the world each time instead of being kept: LobbyConnection clears its entry when it is
// destroyed, and the callers then see nullptr.
LobbyConnection* NetworkLobby::connection() const {
    return LobbyConnection::Of(world());
}

bool NetworkLobby::isConnected() const {
    const LobbyConnection* c = connection();
    return c != nullptr && c->client().isConnectedAndReady();
}

// A stored "us" is returned as it is, without checking that the code is known; an unknown code
// comes back as an InvalidRegion disconnect. No profile, no user or an empty code gives "eu".
std::string NetworkLobby::ProfileRegion() const {
    const Profile* profile = Profile::Of(*this);
    // "none" is a new profile's "not chosen yet", not a wrong code: it plays in the first region.
    if (profile != nullptr && profile->user && profile->user->serverRegion &&
        *profile->user->serverRegion != "none" && !profile->user->serverRegion->empty()) {
        return *profile->user->serverRegion;
    }
    return "eu";
}

// Needs a connection, which Start() has checked. A disconnected client connects and a ready one
// joins the lobby. One still on its way only gets the loading message, and the listener joins the
// lobby when the master server answers.
void NetworkLobby::StartLobby() {
    LobbyConnection* c = connection();
    if (c->client().state() == service::ClientState::Disconnected) {
        DoConnect();
        return;
    }
    LoadingAnim::Show("Loading...");
    if (c->client().inLobby()) {
        // A client already in the lobby gets no new event for it, so the handler is called by hand
        // to close "Loading...".
        _listener->OnJoinedLobby();
    } else if (c->client().isConnectedAndReady()) {
        c->client().JoinLobby();
    }
}

// Called from StartLobby(), the Reconnect button and a timer, so it tests the state itself: if the
// client has begun another connection by then, that one is left alone.
void NetworkLobby::DoConnect() {
    LobbyConnection* c = connection();
    if (c == nullptr || c->client().state() != service::ClientState::Disconnected) {
        return;
    }
    DialogBox::Close();
    LoadingAnim::Show("Connecting...");
    c->ConnectToRegion(ProfileRegion());
}

// A disconnect the player asked for gives an empty text. Otherwise the cause's name stands in
// brackets on a last line of its own, which OnDisconnected() relies on.
std::string NetworkLobby::DisconnectText(service::DisconnectCause cause) {
    std::string reason;
    switch (cause) {
        case service::DisconnectCause::InvalidRegion:
            reason = "Invalid server region!";
            break;
        case service::DisconnectCause::MaxConcurrentUsers:
            reason = "Server is busy! After try again.";
            break;
        case service::DisconnectCause::ClientRequested:
            return {};
        default:
            reason = "Please check your internet connection!";
            break;
    }
    return "Connection error!\n" + reason + "\n(" +
           std::string(service::DisconnectCauseName(cause)) + ")";
}

void NetworkLobby::OnDisconnected(service::DisconnectCause cause) {
    // The rooms belonged to the server that is now gone, and matchmaking must not pick from them.
    _roomList.clear();
    _hasRoomList = false;
    LobbyConnection* c = connection();
    // Asking also clears the flag, so ask once per disconnect. This relies on LobbyConnection, the
    // client's first listener, having handled the event before the lobby does.
    if (c != nullptr && c->TakeHandledDisconnect()) {
        return;  // a server starts here instead; "Connecting..." stays
    }
    if (cause == service::DisconnectCause::ClientRequested) {
        return;
    }
    if (cause == service::DisconnectCause::InvalidRegion) {
        if (Profile* profile = Profile::Of(*this); profile != nullptr && profile->user) {
            // Stored so that Reconnect does not ask for the same unknown code again; the panel is
            // moved to match.
            profile->user->serverRegion = "eu";
            if (PnlServer* panel = PnlServer::active) {
                panel->SetRegion(static_cast<int>(profile->user->GetServerRegion()));
            }
        }
    }
    _starting = false;
    // A matchmaking step still waiting on its timer would act on the lost connection.
    CancelInvoke("DoMatchmaking");
    const std::string text = DisconnectText(cause);
    // Cuts off the last line, the bracketed cause, because DoConnectionError() adds it itself and
    // it would show twice.
    const std::size_t cut = text.rfind('\n');
    DoConnectionError(text.substr(0, cut), std::string(service::DisconnectCauseName(cause)));
}

void NetworkLobby::DoConnectionError(const std::string& message, const std::string& cause) {
    LoadingAnim::Close();
    LoadingGame::Close();
    std::string text = message;
    if (!cause.empty()) {
        text += "\n(" + cause + ")";
    }
    spdlog::warn("{}", text);
    DialogBox::Show(text, "Reconnect", "Continue",
                    [self = engine::Ref<NetworkLobby>(this)](int button) {
                        // The dialog can stay open longer than the lobby lives, so the callback
                        // holds a reference it can test rather than `this`.
                        if (NetworkLobby* lobby = self.get()) {
                            lobby->DoReconnect(button);
                        }
                    });
}

// Button 1 is "Reconnect". "Continue" does nothing, and a disconnected player can still start Solo
// or Team, which then load locally.
void NetworkLobby::DoReconnect(int button) {
    if (button == 1) {
        DoConnect();
    }
}

// The region is read from the panel, not from the argument. "none" and the region already stored
// are ignored, so picking the current region again does not drop the connection.
void NetworkLobby::OnServer_Changed(int /*value*/) {
    PnlServer* panel = PnlServer::active;
    Profile* profile = Profile::Of(*this);
    LobbyConnection* c = connection();
    if (panel == nullptr || profile == nullptr || !profile->user || c == nullptr) {
        return;
    }
    const std::string code = RegionCode(static_cast<ServerRegion>(panel->region()));
    if (code == "none" || code == profile->user->serverRegion.value_or("")) {
        return;
    }
    LoadingAnim::Show("Connecting...");
    if (c->client().state() != service::ClientState::Disconnected) {
        c->Disconnect();  // asked for: the lobby says nothing of it
    }
    // Must be stored before DoConnect() runs, which takes the region from the profile.
    profile->user->serverRegion = code;
    profile->SaveUser();
    // DoConnect() acts only on a disconnected client, so the delay of two seconds gives the
    // disconnect above time to finish.
    Invoke("DoConnect", 2.0f, [this] { DoConnect(); });
    spdlog::info("OnServer_Changed()");
}

// Takes the first room in list order that is open, visible, not full, of the right mode and on an
// accepted map. An empty `isMap` accepts any map name. The result points into `rooms` and is good
// only until that list changes.
const service::RoomInfo* NetworkLobby::FindRoom(
    const std::vector<service::RoomInfo>* rooms, GameMode mode,
    const std::function<bool(const std::string&)>& isMap) {
    if (rooms == nullptr) {
        return nullptr;
    }
    // The mode is compared as one byte because CreateRoom() publishes it as one; a room whose
    // "mode" has another type is skipped.
    const auto want = static_cast<std::uint8_t>(static_cast<int>(mode) & 0xff);
    for (const service::RoomInfo& r : *rooms) {
        if (!r.isOpen || !r.isVisible || r.playerCount >= r.maxPlayers) {
            continue;
        }
        const service::Value* m = service::FindProperty(r.properties, "mode");
        const auto* byte = m != nullptr ? std::get_if<std::uint8_t>(m) : nullptr;
        if (byte == nullptr || *byte != want) {
            continue;
        }
        // A room on a map this build lacks could only be left again.
        const service::Value* map = service::FindProperty(r.properties, "map");
        const auto* name = map != nullptr ? std::get_if<std::string>(map) : nullptr;
        if (name == nullptr || (isMap && !isMap(*name))) {
            continue;
        }
        return &r;
    }
    return nullptr;
}

void NetworkLobby::DoMatchmaking() {
    spdlog::info("DoMatchmaking()");
    LobbyConnection* c = connection();
    if (c == nullptr) {
        return;
    }
    // The map test is the same one OnJoinedRoom() makes, so a room chosen here is not left again
    // for its map.
    const service::RoomInfo* room =
        FindRoom(_hasRoomList ? &_roomList : nullptr, _mode,
                 [this](const std::string& map) { return MapExists(map) && IsCatalogueMap(map); });
    if (room != nullptr) {
        spdlog::info("JoinRoom()");
        // Only sends the request. The answer arrives at the listener, as OnJoinedRoom() or as
        // OnJoinRoomFailed(), which creates a room instead.
        c->client().JoinRoom(room->name);
        return;
    }
    spdlog::info("CreateAndJoinRoom()");
    CreateRandomRoom();
}

// Used when no listed room fits and when a join fails. `_mode` is still the one StartGame()
// stored.
void NetworkLobby::CreateRandomRoom() {
    const GameInfo* info = GetGameInfo(_mode);
    if (info == nullptr) {
        return;
    }
    CreateRoom(_mode, info->GetRandomMap(), info->maxPlayers);
}

void NetworkLobby::CreateRoom(GameMode mode, const std::string& map, int maxPlayers) {
    LobbyConnection* c = connection();
    if (c == nullptr) {
        return;
    }
    service::RoomOptions o;
    // Clamped before it is narrowed to a byte: 300 becomes 255, where a bare cast would wrap it to
    // 44.
    o.maxPlayers = static_cast<std::uint8_t>(std::clamp(maxPlayers, 0, 255));
    o.isVisible = true;
    o.isOpen = true;
    service::SetProperty(o.properties, "map", map);
    // FindRoom() looks for this exact type, so the two must change together.
    service::SetProperty(o.properties, "mode",
                         static_cast<std::uint8_t>(static_cast<int>(mode) & 0xff));
    // Names the two properties FindRoom() reads from the room list; it skips a room that lacks
    // either.
    o.lobbyKeys = {"map", "mode"};
    c->client().CreateRoom(o);
}

void NetworkLobby::OnCreateRoomFailed(std::int16_t code, const std::string& message) {
    // Without this, StartGame() would ignore further clicks.
    _starting = false;
    LoadingAnim::Close();
    const std::string text = "Room create failed!\n" + std::to_string(code) + " : " + message;
    spdlog::warn("{}", text);
    DialogBox::Show(text, DialogButton::Ok);
}

// Reached for a joined room and for one this client created. The map comes from the room's
// properties, not from the local choice, so the players load the same one.
void NetworkLobby::OnJoinedRoom() {
    LobbyConnection* c = connection();
    const service::Value* v = service::FindProperty(c->client().room().properties, "map");
    const auto* map = v != nullptr ? std::get_if<std::string>(v) : nullptr;
    // A missing or wrongly typed map becomes an empty name, which MapExists() refuses below.
    const std::string name = map != nullptr ? *map : std::string();
    spdlog::info("OnJoinedRoom({}, {})", c->client().room().name, name);
    if (!MapExists(name) || !IsCatalogueMap(name)) {
        // Nothing to load: out again, and say why rather than sit in an empty scene.
        spdlog::warn("OnJoinedRoom(): the room's map \"{}\" is not a map of this game", name);
        c->client().LeaveRoom();
        _starting = false;
        LoadingAnim::Close();
        DialogBox::Show("The room plays the map \"" + name + "\", which this game does not have.",
                        DialogButton::Ok);
        return;
    }
    LoadGame(name);
}

// The first entry that contains the mode wins. The pointer leads into `games`, and nullptr means
// the catalogue has no entry for the mode.
const GameInfo* NetworkLobby::GetGameInfo(GameMode mode) const {
    for (const GameInfo& g : games) {
        if (g.Contains(mode)) {
            return &g;
        }
    }
    return nullptr;
}

// A map counts as existing when the asset database finds a .json file of that name under "scenes".
// An empty name or a world without a database gives false.
bool NetworkLobby::MapExists(const std::string& map) const {
    auto* db = GetSystem<engine::AssetDatabase>();
    return db != nullptr && !map.empty() && !db->FindFile(map, {"scenes"}, {".json"}).empty();
}

// Empty means playable. One absent map blocks the whole mode, because GetRandomMap() chooses among
// them: with maps A and B and only A built, the answer is "Map not built yet: B".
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

// The checks come before `_starting` is set, so a refused start can be tried again at once. After
// that, further calls are ignored until LoadGame() or a failure clears the flag.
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
    _starting = true;
    if (isConnected() && IsOnlineMode(_mode)) {
        LoadingAnim::Show("Matchmaking...");
        // The timer has a name so that OnDisconnected() can cancel it.
        Invoke("DoMatchmaking", matchmakingDelay, [this] { DoMatchmaking(); });
        return;
    }
    // Offline, and Solo or Team while not connected: the map is loaded here, against bots.
    LoadingAnim::Show("Loading...");
    // Two waits follow each other, 1.25 seconds and then `matchmakingDelay`: with a delay of 2 the
    // map loads after 3.25 seconds. The lobby is held by a reference that is tested, as it may be
    // gone when the first wait ends.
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
    // With no catalogue entry the name is empty, and LoadGame() turns it down with a message.
    LoadGame(info != nullptr ? info->GetRandomMap() : std::string());
}

// Looks through the maps of the whole catalogue, whatever mode they belong to.
bool NetworkLobby::IsCatalogueMap(const std::string& map) const {
    for (const GameInfo& g : games) {
        if (std::find(g.maps.begin(), g.maps.end(), map) != g.maps.end()) {
            return true;
        }
    }
    return false;
}

// The last step of both paths. It saves the profile, records what the match needs in
// Game::selection() and then loads. The selection is filled before Game::Initialize() and before
// the scene changes, while the preview it reads still exists.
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
        // The first-game flag and the difficulty were changed only in memory by the menus, so they
        // are written out before the scene is left.
        profile->SaveUser();
        profile->SaveSettings();
        profile->SaveInventory();
    } else {
        spdlog::warn("LoadGame: no profile to save");
    }
    LobbyConnection* c = connection();
    // Depends on being in a room, not on the mode: Solo or Team started while disconnected is
    // recorded as not in a room and loads locally.
    const bool online = c != nullptr && c->client().inRoom();
    Game::selection().mode = _mode;
    Game::selection().inRoom = online;
    if (PnlAircraft* preview = PnlAircraft::active) {
        // Without a preview the aircraft and skin selected earlier stay in place.
        Game::selection().heliName = preview->previewName();
        Game::selection().heliSkinId = preview->skin();
    }
    Game::Initialize(false);
    _loadingMap = map;
    spdlog::info("LoadGame({})", map);
    // Cleared before the file test, so the player can start again after a missing map.
    _starting = false;
    if (!MapExists(map)) {
        LoadingGame::Close();
        DialogBox::Show("Map \"" + map + "\" is missing.", DialogButton::Ok);
        return;
    }
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (online) {
        // The lobby's part ends here. Events that arrive while the match loads must not open its
        // dialogs or start its handlers.
        StopListening();
        // A new room's master loads the map and the room follows; a joiner already follows
        // the level the room plays.
        if (c->client().isMaster() && c->client().room().level.empty()) {
            // Goes through the world's network seam, which LobbyConnection puts over the room when
            // it hears of the join.
            Network::Of(*w).LoadLevel(map);
        }
        return;
    }
    w->LoadScene(map);
}

}  // namespace game
