#include "game/OnlineMatch.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/data/Profile.h"
#include "game/data/User.h"
#include "game/net/NetworkView.h"
#include "game/net/ServiceNetwork.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/Item.h"
#include "game/objects/Team.h"
#include "game/services/ServiceBoard.h"
#include "game/world/NetworkGame.h"
#include "service/client/Client.h"

namespace game {

namespace {
constexpr const char* kModeKey = "mode";
constexpr const char* kMapKey = "map";

std::string TextOf(const service::Properties& props, const char* key) {
    const service::Value* v = service::FindProperty(props, key);
    const auto* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
    return s != nullptr ? *s : std::string();
}
}  // namespace

// The connection's events that steer the matchmaking.
class OnlineMatch::Listener : public service::ClientListener {
public:
    explicit Listener(OnlineMatch& match) : _match(match) {}
    void OnConnectedToMaster() override {
        if (_match._step == Step::Connecting) {
            _match.OnConnected();
        }
    }
    void OnRoomListUpdate(const std::vector<service::RoomInfo>& /*rooms*/) override {
        if (_match._step == Step::Lobby) {
            _match.Matchmake();
        }
    }
    void OnJoinedRoom() override {
        _match._step = Step::Playing;
        _match._room = _match._client->room().name;
        spdlog::info("online: in room {} as player {}{}", _match._room,
                     _match._client->actorNumber(), _match._client->isMaster() ? " (master)" : "");
        if (_match._client->isMaster() && _match._client->room().level.empty()) {
            // The room is new: its master loads the map and the room follows.
            _match._net->LoadLevel(_match._options.map);
        }
    }
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override {
        spdlog::info("online: joining failed ({}: {}); making a room", code, message);
        _match._step = Step::Lobby;
        _match.Matchmake(true);
    }
    void OnCreateRoomFailed(std::int16_t code, const std::string& message) override {
        _match.Finish(false,
                      "no room could be made (" + std::to_string(code) + ": " + message + ")");
    }
    void OnMasterClientSwitched(const service::Player& master) override {
        spdlog::info("online: player {} is the master now", master.actor);
        _match._masters.push_back(master.actor);
        const engine::World::Scope scope(_match._world);
        if (const NetworkGame* game = NetworkGame::active;
            game != nullptr && game->isGameStarting) {
            // What the clock showed when the master changed, beside how long the match had run.
            _match._switchClock = game->remainingGameTime;
            _match._switchElapsed = engine::Clock::time() - game->gameStartTime;
        }
    }
    void OnDisconnected(service::DisconnectCause cause) override {
        _match._disconnected = std::string(service::DisconnectCauseName(cause));
    }

private:
    OnlineMatch& _match;
};

OnlineMatch::OnlineMatch(engine::World& world, OnlineMatchOptions options,
                         std::function<void()> quit)
    : _world(world),
      _options(std::move(options)),
      _quit(std::move(quit)),
      _client(std::make_unique<service::Client>()),
      _wallStart(std::chrono::steady_clock::now()) {
    _listener = std::make_unique<Listener>(*this);
    _client->AddListener(_listener.get());
    std::string nickname = _options.nickname;
    if (const Profile* profile = Profile::Of(&_world);
        nickname.empty() && profile != nullptr && profile->user && profile->user->name) {
        nickname = *profile->user->name;
    }
    _client->SetNickname(nickname);
    _net = std::make_unique<ServiceNetwork>(_world, *_client);
    // Signs in to the boards once connected, so the match's score is posted at its end.
    _board = ServiceBoardClient::Install(_world, *_client);
    spdlog::info("online: connecting to {}:{} for a {} match", _options.host, _options.port,
                 _options.mode);
    if (!_client->Connect(_options.host, _options.port)) {
        _error = "could not reach " + _options.host + ":" + std::to_string(_options.port);
    }
}

OnlineMatch::~OnlineMatch() {
    _board.reset();
    _client->RemoveListener(_listener.get());
    _net.reset();
    _client->Disconnect();
}

void OnlineMatch::OnConnected() {
    _step = Step::Lobby;
    _client->JoinLobby();
}

void OnlineMatch::Matchmake(bool create) {
    if (!create) {
        for (const service::RoomInfo& r : _client->roomList()) {
            if (r.isOpen && TextOf(r.properties, kModeKey) == _options.mode &&
                (r.maxPlayers == 0 || r.playerCount < r.maxPlayers)) {
                _step = Step::Joining;
                spdlog::info("online: joining room {} ({} players)", r.name, r.playerCount);
                _client->JoinRoom(r.name);
                return;
            }
        }
    }
    service::RoomOptions room;
    room.maxPlayers = 8;
    service::SetProperty(room.properties, kModeKey, _options.mode);
    service::SetProperty(room.properties, kMapKey, _options.map);
    room.lobbyKeys = {kModeKey, kMapKey};
    _step = Step::Joining;
    spdlog::info("online: making a {} room on {}", _options.mode, _options.map);
    _client->CreateRoom(room);
}

void OnlineMatch::DispatchNetwork() {
    _net->Pump();
}

void OnlineMatch::EndFrame() {
    if (_finished) {
        return;
    }
    if (!_error.empty()) {
        Finish(false, _error);
        return;
    }
    const engine::World::Scope scope(_world);
    Pace();
    MatchEvents::Current().Read(_eventCursor, [this](const MatchEvent& e) {
        if (e.kind == MatchEventKind::KillWritten) {
            _kills.push_back({e.text, e.otherText, e.number});
        }
    });
    NetworkGame* match = NetworkGame::active;
    if (match != nullptr && match != _tuned) {
        // Woken in this frame's scene load, not started yet: the times are still its own.
        _tuned = match;
        if (_options.countdownSeconds > 0) {
            match->remainingTime = _options.countdownSeconds;
        }
        if (_options.matchSeconds > 0) {
            match->soloGameTime = _options.matchSeconds;
            match->teamGameTime = _options.matchSeconds;
        }
    }
    _sawMatch = _sawMatch || (match != nullptr && _step == Step::Playing);
    if (match != nullptr && match->isGameStarting && !match->isGameCompleted) {
        WatchRemote();
    }
    if (!_disconnected.empty()) {
        Finish(false, "disconnected: " + _disconnected);
        return;
    }
    if (match != nullptr && _step == Step::Playing) {
        if (match->isGameCompleted) {
            // The owners' statistics stop at the end, but their last state sends are still on
            // the way (a bot's last hit on the master, say): the table is read once they landed,
            // so that it is the same on every client.
            const auto now = std::chrono::steady_clock::now();
            if (!_completedAt) {
                _completedAt = now;
            }
            if (now - *_completedAt < kSettle) {
                return;
            }
            if (!_completed) {
                // The room as it ended: once a client is done it leaves, and its objects pass
                // to the room on the clients still waiting for their score's answer.
                _completed = true;
                const nlohmann::json ended = nlohmann::json::parse(Report());
                _endTable = ended["endTable"].dump();
                _endObjects = ended["objects"].dump();
            }
            // The score goes to the board as the result is saved: stay for its answer (a
            // little while at most) so the run's end does not cut it off.
            const bool waiting = _board && _board->isAuthenticated() &&
                                 (match->result() == nullptr || _board->pendingPosts() > 0);
            // Stay in the room a moment as a player on the result screen would: the others
            // read the room as it ended before anyone's objects pass to it.
            const bool lingered = now - *_completedAt >= kSettle + kLinger;
            if (lingered && (!waiting || now - *_completedAt > kSettle + std::chrono::seconds(3))) {
                Finish(true, "");
            }
            return;
        }
        if (_options.leaveAfterSeconds >= 0.0f && match->isGameStarting &&
            engine::Clock::time() - match->gameStartTime >= _options.leaveAfterSeconds) {
            _left = true;
            Finish(true, "");
            _client->LeaveRoom();
            _client->Service();
            return;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _wallStart).count();
    if (wall > _options.maxSeconds) {
        Finish(false, "the match did not end within " +
                          std::to_string(static_cast<int>(_options.maxSeconds)) + " s");
    }
}

void OnlineMatch::WatchRemote() {
    const NetworkGame* match = NetworkGame::active;
    std::map<std::int32_t, engine::Vector3> shown;
    for (const Character* c : match->GetPlayers()) {
        if (c == nullptr || c->isMine() || !c->isAlive()) {
            continue;  // a death and its respawn are jumps the smoothing has no part in
        }
        const engine::Vector3 at = c->transform().position();
        if (auto it = _remoteShown.find(c->viewId()); it != _remoteShown.end()) {
            _remoteMaxStep = std::max(_remoteMaxStep, engine::Vector3::Distance(at, it->second));
            ++_remoteSteps;
        }
        shown[c->viewId()] = at;
    }
    _remoteShown = std::move(shown);
}

void OnlineMatch::Pace() {
    // A room lives on the server's clock: a headless client that stepped faster than real time
    // would run its countdown in a blink and flood the room with a minute's shots a second.
    const double game = engine::Clock::time();
    const auto now = std::chrono::steady_clock::now();
    if (_gameStart < 0.0) {
        _gameStart = game;
        _paceStart = now;
        return;
    }
    const double wall = std::chrono::duration<double>(now - _paceStart).count();
    const double ahead = (game - _gameStart) - wall;
    if (ahead > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.1)));
    }
}

std::string OnlineMatch::Report() const {
    using nlohmann::json;
    const engine::World::Scope scope(_world);
    const NetworkGame* match = NetworkGame::active;
    json report = json::object();
    report["mode"] = _options.mode;
    report["map"] = _options.map;
    report["room"] = _room;
    report["actor"] = _client->actorNumber();
    report["userId"] = _client->userId();
    report["nickname"] = _client->nickname();
    report["master"] = _client->inRoom() && _client->isMaster();
    report["masterSwitches"] = _masters;
    if (_switchElapsed >= 0.0f) {
        report["clockAtMasterSwitch"] = _switchClock;
        report["secondsPlayedAtMasterSwitch"] = _switchElapsed;
    }
    report["matchSeconds"] =
        match != nullptr
            ? (Game::gameMode() == GameMode::Team ? match->teamGameTime : match->soloGameTime)
            : 0;
    report["left"] = _left;
    report["disconnected"] = _disconnected.empty() ? json(nullptr) : json(_disconnected);
    report["error"] = _why.empty() ? json(nullptr) : json(_why);
    report["started"] = match != nullptr && match->isGameStarting;
    report["completed"] = match != nullptr && match->isGameCompleted;
    report["remainingGameTime"] = match != nullptr ? match->remainingGameTime : 0;
    report["roundTripMs"] = _client->roundTripTime();
    report["remoteMaxStep"] = _remoteMaxStep;
    report["remoteSteps"] = _remoteSteps;
    report["bytesReceived"] = _client->bytesReceived();
    report["bytesSent"] = _client->bytesSent();
    report["wallSeconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _wallStart).count();
    report["gameSeconds"] = engine::Clock::time();
    // The end table: best first, as every client ranks the same statistics.
    json table = json::array();
    if (match != nullptr) {
        const std::vector<PlayerStats*> order = match->GetPlayersStats();
        const std::vector<Character*> players = match->GetPlayers();
        for (std::size_t i = 0; i < order.size(); ++i) {
            for (const Character* c : players) {
                if (&c->stats != order[i]) {
                    continue;
                }
                const PlayerStats& s = c->stats;
                const Team* team = c->team();
                json row = json::object();
                row["rank"] = static_cast<int>(i) + 1;
                row["name"] = c->playerName;
                row["id"] = c->playerId;
                row["bot"] = c->isBot();
                row["me"] = c->isLocalPlayer;
                row["team"] = team != nullptr ? json(team->name) : json(nullptr);
                row["kills"] = s.kills;
                row["hits"] = s.hits;
                row["deaths"] = s.deaths;
                row["crates"] = s.crates;
                row["score"] = match->CalcWarScore(s);
                row["alive"] = c->isAlive();
                if (const NetworkView* v = c->networkView()) {
                    row["viewId"] = v->viewId();
                    row["owner"] = v->ownerActor();
                }
                table.push_back(std::move(row));
            }
        }
    }
    // Taken once the match's last sends landed: what trickles in while the score's answer is
    // awaited is after the end.
    report["endTable"] = _endTable.empty() ? std::move(table) : json::parse(_endTable);
    json kills = json::array();
    for (const KillRecord& k : _kills) {
        kills.push_back({{"killer", k.killer}, {"victim", k.victim}, {"type", k.type}});
    }
    report["killBoard"] = std::move(kills);
    // Every object the room knows as this client holds it: a late joiner's list reads the same
    // as the others'.
    json objects = json::array();
    if (_client->inRoom()) {
        const Network& net = Network::Of(_world);
        for (std::int32_t id = 1; id <= Network::kMaxViewId; ++id) {
            const NetworkView* v = net.Find(id);
            if (v == nullptr || (id > Network::kMaxSceneViewId &&
                                 _client->object(static_cast<std::int16_t>(id)) == nullptr)) {
                continue;  // a local object, which nobody else has
            }
            json o = json::object();
            o["viewId"] = id;
            o["path"] = v->resourcePath();
            o["owner"] = v->ownerActor();
            if (const auto* b = v->object().GetComponent<BaseObject>()) {
                o["alive"] = b->isAlive();
            }
            if (const Item* item = Item::FindByViewId(id)) {
                o["visible"] = item->visibility();
                o["holder"] = item->ownerId();
            }
            objects.push_back(std::move(o));
        }
    }
    report["objects"] = _endObjects.empty() ? std::move(objects) : json::parse(_endObjects);
    json result = json::object();
    if (const MatchResult* r = match != nullptr ? match->result() : nullptr) {
        result["rank"] = r->rank;
        result["score"] = r->score;
        result["credited"] = r->credited;
        result["recorded"] = r->recorded;
    }
    if (const Profile* profile = Profile::Of(&_world); profile != nullptr && profile->user) {
        result["coins"] = profile->user->coin;
        result["levelPoints"] = profile->user->levelPoints;
    }
    report["result"] = std::move(result);
    report["boardSignedIn"] = _board && _board->isAuthenticated();
    return report.dump(2);
}

void OnlineMatch::Finish(bool ok, const std::string& why) {
    if (_finished) {
        return;
    }
    _finished = true;
    _why = why;
    _step = Step::Done;
    if (!why.empty()) {
        spdlog::error("online: {}", why);
    }
    bool written = true;
    if (!_options.reportPath.empty()) {
        std::ofstream out(_options.reportPath, std::ios::binary | std::ios::trunc);
        out << Report() << '\n';
        written = static_cast<bool>(out);
        if (!written) {
            spdlog::error("online: could not write the report to {}", _options.reportPath);
        }
    }
    _ok = ok && written;
    if (_quit) {
        _quit();
    }
}

}  // namespace game
