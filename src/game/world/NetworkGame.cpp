/*
 * Drives a match from the loading of the map to the saved result. Awake publishes the rules and
 * clock to the world, Start makes the local character and sets the match length, and Update, on
 * the master alone, counts down, starts the match, runs its clock and detects its end. Offline
 * those steps call OnStartGame and OnEndGame directly; online they go out as commands through
 * SendToAll. Both handlers ignore repeats, and OnEndGame raises isGameCompleted before
 * SaveResults, which refuses to work without it. Spawners, teams and characters are reached
 * through shared static lists.
 */
#include "game/world/NetworkGame.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/core/Utils.h"
#include "game/data/Profile.h"
#include "game/input/InputRoute.h"
#include "game/net/NetworkView.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/Item.h"
#include "game/ui/DialogBox.h"
#include "game/world/BoardPoster.h"
#include "game/world/BotSpawner.h"
#include "game/world/Destroyer.h"
#include "game/world/ItemSpawner.h"
#include "game/world/NetworkPlayer.h"
#include "game/world/PlayerSpawner.h"

namespace game {

namespace {

// Single-precision product rounded half to even, as the score rates are scaled.
int ScaleRate(int value, float rate) {
    // The product is stored as a float before rounding, which decides the ties: 15 at 1.1 becomes
    // exactly 16.5 and rounds to 16, while 5 becomes 5.5 and rounds to 6.
    const float scaled = static_cast<float>(value) * rate;
    return static_cast<int>(std::nearbyint(scaled));
}

}  // namespace

void NetworkGame::DescribeFields(engine::FieldTable& t) {
    t.Add("isCountdown", &NetworkGame::isCountdown);
    t.Add("minPlayerCount", &NetworkGame::minPlayerCount);
    t.Add("remainingTime", &NetworkGame::remainingTime);
    t.Add("roomCloseTime", &NetworkGame::roomCloseTime);
    t.Add("createObjects", &NetworkGame::createObjects);
    t.Add("maxItemCount", &NetworkGame::maxItemCount);
    t.Add("soloGameTime", &NetworkGame::soloGameTime, engine::FieldRange::Positive());
    t.Add("teamGameTime", &NetworkGame::teamGameTime, engine::FieldRange::Positive());
    t.Add("trainingGameTime", &NetworkGame::trainingGameTime, engine::FieldRange::Positive());
    t.Add("zone", &NetworkGame::zone);
    t.Add("playerColor", &NetworkGame::playerColor);
    t.Add("botPlayerColor", &NetworkGame::botPlayerColor);
    t.Add("playerTypes", &NetworkGame::playerTypes);
    t.Add("teams", &NetworkGame::teams);
    t.Add("hitPoints", &NetworkGame::hitPoints);
    t.Add("killPoints", &NetworkGame::killPoints);
    t.Add("cratePoints", &NetworkGame::cratePoints);
    t.Add("maxRankPoints", &NetworkGame::maxRankPoints);
}

bool NetworkGame::isMaster() const {
    if (Connection::IsOffline()) {
        return true;
    }
    engine::World* w = const_cast<NetworkGame*>(this)->world();
    // Without a world there is no room to ask, so this client counts as master.
    return w == nullptr || Network::Of(*w).isMaster();
}

// --- players ---------------------------------------------------------------------------------

bool NetworkGame::IsPlayerType(ObjectType type) const {
    return std::find(playerTypes.begin(), playerTypes.end(), type) != playerTypes.end();
}

bool NetworkGame::IsPlayer(const BaseObject& obj) {
    const NetworkGame* game = active;
    // With no controller awake, the default rules for a null rule set answer instead.
    return game != nullptr ? game->IsPlayerType(obj.type)
                           : MatchRules::IsPlayerIn(nullptr, obj.type);
}

std::vector<Character*> NetworkGame::GetPlayers() const {
    std::vector<Character*> players;
    for (const engine::Ref<Character>& ref : BaseObject::characters()) {
        // The list holds references that may have gone dead, so each is resolved and tested before
        // its type is read.
        if (Character* c = ref.get(); c != nullptr && IsPlayerType(c->type)) {
            players.push_back(c);
        }
    }
    return players;
}

int NetworkGame::GetAlivePlayerCount() const {
    int count = 0;
    for (const Character* c : GetPlayers()) {
        count += c->isAlive() ? 1 : 0;
    }
    return count;
}

std::vector<PlayerStats*> NetworkGame::GetPlayersStats() const {
    std::vector<PlayerStats*> stats;
    for (Character* c : GetPlayers()) {
        stats.push_back(&c->stats);
    }
    // Stable, so players with equal statistics keep the order of the character list. Two tied
    // leaders therefore get ranks 1 and 2, not a shared first place.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const PlayerStats* a, const PlayerStats* b) { return *a < *b; });
    return stats;
}

int NetworkGame::GetPlayerRank(const Character& player) const {
    const std::vector<PlayerStats*> stats = GetPlayersStats();
    for (std::size_t i = 0; i < stats.size(); ++i) {
        // Compares addresses, not values: the sorted pointers lead to the characters' own records,
        // so a tied rival is never mistaken for this player.
        if (stats[i] == &player.stats) {
            return static_cast<int>(i) + 1;
        }
    }
    return static_cast<int>(stats.size());
}

// --- scoring ---------------------------------------------------------------------------------

int NetworkGame::CalcRankPoints(const PlayerStats& stats, int rank) const {
    (void)stats;
    // Rank 0 means not ranked yet and would divide by zero. Otherwise the division drops the
    // remainder: with maxRankPoints at 100, rank 1 earns 100 and rank 3 earns 33.
    return rank == 0 ? 0 : maxRankPoints / rank;
}

int NetworkGame::CalcScore(const PlayerStats& stats, int rank) const {
    return CalcHitPoints(stats) + CalcKillPoints(stats) + CalcCratePoints(stats) +
           CalcRankPoints(stats, rank);
}

int NetworkGame::CalcWarScore(const PlayerStats& stats) const {
    return CalcHitPoints(stats) + CalcKillPoints(stats);
}

void NetworkGame::UpdatePoints(float rate) {
    // Overwrites the authored rates in place, so repeated calls compound: 100 at 1.1 becomes 110,
    // and a second call makes it 121. Start calls this at most once.
    hitPoints = ScaleRate(hitPoints, rate);
    killPoints = ScaleRate(killPoints, rate);
    cratePoints = ScaleRate(cratePoints, rate);
    maxRankPoints = ScaleRate(maxRankPoints, rate);
}

// --- lifecycle -------------------------------------------------------------------------------

void NetworkGame::Awake() {
    active.Set(this);
    isConnected = true;
    isGameStarting = false;
    isGameCompleted = false;
    if (engine::World* w = world()) {
        // Remembers whichever rules were registered before, so that OnDestroy can put them back.
        // The read has to come before the Set that replaces them.
        _previousRules = w->Get<MatchRules>();
        w->Set<MatchRules>(&_rules);
        w->Set<MatchClock>(&_clock);
        Network::Of(*w).AddCallbacks(*this);
    }
    for (const Team& t : teams) {
        // The shared list receives its own copy of each authored team rather than a pointer into
        // `teams`.
        Team::Add(std::make_shared<Team>(t));
    }
}

void NetworkGame::Start() {
    PlayerSpawner::Sort();
    CreateMyCharacter();
    if (Connection::IsOffline()) {
        // Arms an already finished countdown, so the first tick in Update goes straight to
        // OnStartGame. The objects are created here, which is why OnStartGame creates them only
        // online.
        remainingTime = 0;
        isCountdown = true;
        if (createObjects) {
            CreateObjects();
        }
    }
    switch (Game::gameMode()) {
        case GameMode::Team:
            remainingGameTime = teamGameTime;
            break;
        case GameMode::Solo:
            remainingGameTime = soloGameTime;
            break;
        case GameMode::Training:
            remainingGameTime = trainingGameTime;
            break;
        default:
            // HeliRun lands here and leaves the clock at 0, which does not end it because
            // CheckGameCompleted returns before reading the clock in that mode.
            break;
    }
    const Settings* settings = Profile::SettingsOf(*this);
    // Missing settings count as Easy, which leaves the score rates as authored.
    const Difficulty difficulty = settings != nullptr ? settings->difficulty : Difficulty::Easy;
    if (difficulty == Difficulty::Normal) {
        UpdatePoints(1.1f);
    } else if (difficulty == Difficulty::Hard) {
        UpdatePoints(1.2f);
    }
}

void NetworkGame::OnDestroy() {
    if (engine::World* w = world()) {
        Network::Of(*w).RemoveCallbacks(*this);
        // The world holds pointers to members of this object, so they must be withdrawn before it
        // dies. Each is removed only if it is still the registered one; otherwise a controller
        // that woke later would lose its own registration.
        if (w->Get<MatchRules>() == &_rules) {
            w->Set<MatchRules>(_previousRules);
        }
        if (w->Get<MatchClock>() == &_clock) {
            w->Set<MatchClock>(nullptr);
        }
    }
    active.Clear(this);
}

void NetworkGame::CreateMyCharacter() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    Network& net = Network::Of(*w);
    // Online, only the per-client network object is created here, and the code below that builds
    // the aircraft is skipped. Both the connection and the network must report being online to
    // take this path.
    if (!Connection::IsOffline() && !net.isOffline()) {
        net.Instantiate("Network/NetworkPlayer", engine::Vector3::zero(),
                        engine::Quaternion::identity());
        return;
    }
    // A map opened on its own (a preview, a look at the scenery) has no aircraft chosen.
    if (Game::heliName().empty()) {
        spdlog::info("NetworkGame: no aircraft chosen, no character");
        return;
    }
    // May find no spawner. The character is then still created, at the origin with no rotation,
    // and with spawner and team ids of 0.
    PlayerSpawner* spawner = PlayerSpawner::ScanAndFind(1.0f);
    engine::AssetDatabase* db = GetSystem<engine::AssetDatabase>();
    const std::string path = "Characters/" + Game::heliName();
    engine::SceneObject* tpl = db != nullptr ? db->LoadTemplate(path) : nullptr;
    if (tpl == nullptr) {
        spdlog::warn("NetworkGame: no character template {}", path);
        return;
    }
    const RoomPlayer& me = net.localPlayer();
    std::string name = me.nickName;
    // The profile name is only a fallback for an empty nickname, and it may itself be unset, which
    // leaves the name empty.
    if (const Profile* profile = Profile::Of(*this); name.empty() && profile && profile->user) {
        name = profile->user->name.value_or(std::string());
    }
    const int spawnerId = spawner != nullptr ? spawner->id : 0;
    // The spawner's group becomes the team only in Team mode; in other modes the id is 0 even if
    // the spawner has a group.
    const int teamId =
        Game::gameMode() == GameMode::Team && spawner != nullptr ? spawner->groupId : 0;
    engine::InstanceData data =
        Character::CreateData(true, me.userId, name, Game::heliSkinId(), spawnerId, teamId);
    const engine::Vector3 at =
        spawner != nullptr ? spawner->transform().position() : engine::Vector3::zero();
    const engine::Quaternion rotation =
        spawner != nullptr ? spawner->transform().rotation() : engine::Quaternion::identity();
    if (w->Instantiate(*tpl, at, rotation, nullptr, std::move(data)) == nullptr) {
        spdlog::warn("NetworkGame: could not copy {}", path);
    }
}

void NetworkGame::Update() {
    // Clients that are not the master stop here, so their countdown and match clock are not
    // advanced by this method.
    if (!Game::isUIReady() || Game::hasExited() || !isConnected || !isMaster()) {
        return;
    }
    if (App::isConsolePlatform()) {
        if (InputRoute::Current().ShortcutDown(Shortcut::EndCountdown)) {
            // Only brings the countdown to its end; the start itself is left to a later frame,
            // which passes through the same steps below, closing the room included.
            remainingTime = 0;
            isCountdown = true;
            return;
        }
    }
    const bool online = !Connection::IsOffline();
    if (!isGameStarting) {
        if (!Tick()) {
            return;
        }
        if (isCountdown) {
            // Counts down only on ticks after isCountdown is set, since the tick that sets it
            // takes the other branch. The clamp holds the value at 0 while the start is still
            // pending.
            remainingTime = std::max(0, remainingTime - 1);
            if (online) {
                SendToAll("CmdStartTime", {NetValue(isCountdown), NetValue(remainingTime)});
            }
        } else {
            // The joined-players widget counts the room; without it the alive players do.
            isCountdown = GetAlivePlayerCount() >= minPlayerCount;
        }
        if (online) {
            if (!isCountdown) {
                return;
            }
            engine::World* w = world();
            // Closing the room uses up a whole tick. With roomCloseTime at 3, the tick that
            // reaches 3 closes the room and the next goes on to 2. With roomCloseTime at 0, the
            // room closes on reaching 0 and the start follows one tick later. The _roomClosed test
            // is what lets later ticks past this return.
            if (remainingTime <= roomCloseTime && w != nullptr && !Network::Of(*w).isOffline() &&
                !_roomClosed) {
                CloseRoom();
                return;
            }
        }
        if (isCountdown && remainingTime <= 0) {
            if (online) {
                // This branch does not raise isGameStarting itself. Until that flag is set the
                // command goes out again on each tick, which OnStartGame tolerates by ignoring
                // repeats.
                SendToAll("CmdStartGame", {});
            } else {
                OnStartGame();
            }
        }
        return;
    }
    // The completed test comes first, so a finished match no longer consults the timer, sends the
    // time or ends twice.
    if (isGameCompleted || !Tick()) {
        return;
    }
    // The second is taken off before the end is tested, so the tick that brings the clock from 1
    // to 0 also ends the match.
    remainingGameTime = std::max(0, remainingGameTime - 1);
    if (online) {
        SendToAll("CmdGameTime", {NetValue(remainingGameTime)});
    }
    if (CheckGameCompleted(Game::gameMode())) {
        if (online) {
            SendToAll("CmdEndGame", {});
        } else {
            OnEndGame();
        }
    }
}

bool NetworkGame::Tick() {
    // The first tick is due at once, whenever the map was loaded; the next a second later.
    if (!_ticked) {
        _ticked = true;
        _timer.Reset();
        return true;
    }
    return _timer.IsFull(1.0f);
}

MatchPartners* NetworkGame::partners() {
    engine::World* w = world();
    return w != nullptr ? w->Get<MatchPartners>() : nullptr;
}

void NetworkGame::SendToAll(std::string_view command, NetValues args) {
    // Online the match's commands travel through this client's command object.
    if (NetworkPlayer* player = NetworkPlayer::active) {
        player->SendToAll(command, std::move(args));
        return;
    }
    if (MatchPartners* p = partners()) {
        p->SendToAll(command, std::move(args));
    }
}

void NetworkGame::CloseRoom() {
    spdlog::info("CloseRoom()");
    // Raised even if there is no world to act on, because Update waits for this flag before it
    // lets the countdown go on.
    _roomClosed = true;
    if (engine::World* w = world()) {
        Network::Of(*w).CloseRoom();
    }
}

void NetworkGame::OnStartGame() {
    spdlog::info("OnStartGame()");
    if (isGameStarting) {
        return;
    }
    isGameStarting = true;
    gameStartTime = engine::Clock::time();
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::CountdownEnded});
    // Runs as a task because the start can arrive before the local character exists; the remaining
    // steps here do not wait for it.
    StartTask(StartMyCharacter(), "StartMyCharacter");
    if (!Connection::IsOffline() && createObjects) {
        CreateObjects();
    }
}

engine::Task NetworkGame::StartMyCharacter() {
    // Polls once per frame with no time limit, so the local start is held back for as long as the
    // character or the UI is missing.
    while (Character::active == nullptr || !Game::isUIReady()) {
        co_await engine::NextFrame();
    }
    // The HUD sets up its object list and shows the game canvas.
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::LocalStarted});
    if (Character* me = Character::active) {
        me->OnStartGame();
    }
}

bool NetworkGame::CheckGameCompleted(GameMode mode) const {
    // A run ends by its hearts, never by the clock.
    if (mode == GameMode::HeliRun) {
        return false;
    }
    if (remainingGameTime <= 0) {
        return true;
    }
    if (mode == GameMode::Team) {
        for (const std::shared_ptr<Team>& t : Team::teams()) {
            // One team with nobody alive is enough to end the match, however many others are still
            // flying. Empty entries in the list are skipped.
            if (t && t->GetAliveObjectCount() <= 0) {
                return true;
            }
        }
    }
    return false;
}

void NetworkGame::OnEndGame() {
    spdlog::info("OnEndGame()");
    if (isGameCompleted) {
        return;
    }
    isGameCompleted = true;
    if (Character* me = Character::active) {
        // Must come before SaveResults: the aircraft may set its own rank here, and SaveResults
        // works one out only if the rank is still 0.
        me->OnEndGame();
    }
    SaveResults();
}

const MatchResult& NetworkGame::SaveResults() {
    if (_resultSaved) {
        return _result;
    }
    Character* me = Character::active;
    // Leaves before _resultSaved is raised, so a call made too early returns the blank result and
    // does not use up the one save.
    if (me == nullptr || !isGameCompleted) {
        return _result;
    }
    _resultSaved = true;
    const GameMode mode = Game::gameMode();
    _result.mode = mode;
    // Training and the run credit nothing here: Training ends with its own dialog and the run
    // keeps its high score itself.
    if (!IsOnlineMode(mode)) {
        return _result;
    }
    PlayerStats& stats = me->stats;
    // The player's aircraft ranks itself when the match ends; a character that does not (a
    // test pilot) is ranked by the same rules here.
    if (stats.rank == 0) {
        if (mode == GameMode::Team) {
            stats.isWin = Team::isMyTeamWinning();
            // Team mode has only two outcomes here, 1 for the winning side and 2 for every other.
            // Solo takes the position among all players, and only rank 1 is a win.
            stats.rank = stats.isWin ? 1 : 2;
        } else {
            stats.rank = GetPlayerRank(*me);
            stats.isWin = stats.rank == 1;
        }
    }
    _result.rank = stats.rank;
    _result.score = CalcScore(stats, stats.rank);
    if (Profile* profile = Profile::Of(*this)) {
        _result.credited = profile->Credit(_result.score);
        _result.recorded = profile->AddMatch(mode, stats.isWin, stats.kills, _result.score);
        // In Solo the first three places keep the aircraft intact, so rank 3 is spared and rank 4
        // is damaged. In the other modes reaching this point, not winning is enough.
        const bool damaged = mode == GameMode::Solo ? stats.rank > 3 : !stats.isWin;
        if (damaged) {
            profile->MarkDamaged(me->id);
        }
    }
    spdlog::info("match result: {} rank {} win {} kills {} hits {} crates {} score {}",
                 static_cast<int>(mode), stats.rank, stats.isWin, stats.kills, stats.hits,
                 stats.crates, _result.score);
    if (engine::World* w = world()) {
        // Outside the profile block on purpose of order: the score is posted even when there was
        // no profile to credit.
        if (BoardPoster* board = w->Get<BoardPoster>()) {
            board->PostScore(mode, _result.score);
        }
    }
    return _result;
}

void NetworkGame::DoConnectionError(const std::string& message) {
    spdlog::warn("{}", message);
    // The dialog can outlast this controller, so the callback holds a Ref and resolves it on the
    // click instead of capturing `this`. Any button but 1 does nothing.
    DialogBox::Show(message, "Exit", "", [self = engine::Ref<NetworkGame>(this)](int button) {
        NetworkGame* game = self.get();
        if (button != 1 || game == nullptr) {
            return;
        }
        // The in-match menu runs the way back to the lobby (its early-exit rules included).
        MatchEvents::Of(game->object()).Add({.kind = MatchEventKind::LeaveMatch});
    });
}

// --- objects of the match ----------------------------------------------------------------------

void NetworkGame::CreateObjects() {
    CreateItems();
    // Bots and the zone come from the master alone. CreateItems runs on every client because it
    // also clears away helper objects, and checks for the master itself before spawning.
    if (isMaster()) {
        CreateBots();
        CreateZone();
    }
}

void NetworkGame::CreateItems() {
    const bool master = isMaster();
    const Game* game = Game::active;
    const bool destroyHelpers = game != nullptr && game->destroyHelpers;
    // Spawning may register items and a removed spawner leaves the list: walk a copy.
    const std::vector<engine::Ref<ItemSpawner>> spawners = ItemSpawner::spawners();
    for (const engine::Ref<ItemSpawner>& ref : spawners) {
        ItemSpawner* spawner = ref.get();
        if (spawner == nullptr) {
            continue;
        }
        // The count is read again for each spawner because the previous Spawn may have raised it.
        // Once maxItemCount is reached, the remaining spawners create nothing.
        if (master && static_cast<int>(Item::items().size()) < maxItemCount &&
            !Destroyer::IsDestroying(spawner->object())) {
            spawner->Spawn();
        }
        // Independent of the spawn test, so the helper goes even if it was skipped over the item
        // limit or this client is not the master.
        if (destroyHelpers) {
            if (engine::World* w = world()) {
                w->Destroy(&spawner->object());
            }
        }
    }
}

void NetworkGame::CreateBots() {
    // Walks a copy, as CreateItems does, so changes to the shared list during spawning cannot
    // disturb the loop.
    const std::vector<engine::Ref<BotSpawner>> spawners = BotSpawner::spawners();
    for (const engine::Ref<BotSpawner>& ref : spawners) {
        BotSpawner* spawner = ref.get();
        if (spawner == nullptr || Destroyer::IsDestroying(spawner->object())) {
            continue;
        }
        // A bot spawner that shares its object with a player pad must find the pad available; one
        // without a pad is not tested.
        if (const PlayerSpawner* pad = spawner->object().GetComponent<PlayerSpawner>();
            pad != nullptr && !PlayerSpawner::IsAvailable(*pad, 1.0f)) {
            continue;
        }
        if (MatchPartners* p = partners()) {
            p->SpawnBot(*spawner);
        }
    }
}

void NetworkGame::CreateZone() {
    const engine::SceneObject* tpl = zone.get();
    engine::World* w = world();
    if (tpl == nullptr || w == nullptr) {
        return;
    }
    Network& net = Network::Of(*w);
    if (!Connection::IsOffline() && !net.isOffline()) {
        // The network path is built from the template's name, so the zone needs an entry of that
        // same name under "Network/". Offline the template is copied directly.
        net.InstantiateRoomObject("Network/" + tpl->name(), engine::Vector3::zero(),
                                  engine::Quaternion::identity());
        return;
    }
    w->Instantiate(*tpl, engine::Vector3::zero(), engine::Quaternion::identity());
}

// --- the room's events -------------------------------------------------------------------------

void NetworkGame::OnDisconnected(const std::string& cause) {
    if (Connection::IsOffline()) {
        return;
    }
    // Stops Update at its first test. Only Awake sets the flag again, so this controller does not
    // resume the match after a disconnection.
    isConnected = false;
    DoConnectionError("Connection error! " + cause);
}

void NetworkGame::OnPlayerLeftRoom(const RoomPlayer& player) {
    // Once the match has started, a leaver's character is not removed here. Before that, the
    // master alone removes it.
    if (isGameStarting || !isMaster()) {
        return;
    }
    Character* c = Character::FindByPlayerId(player.userId);
    if (c == nullptr) {
        return;
    }
    if (engine::World* w = world()) {
        // A character with a network view is destroyed through the network; one without is known
        // only to this world and is removed locally.
        if (NetworkView* view = c->networkView()) {
            Network::Of(*w).Destroy(*view);
        } else {
            w->Destroy(&c->object());
        }
    }
    spdlog::info("OnPlayerLeftRoom()->{}", player.nickName);
}

void NetworkGame::OnOwnershipRequest(NetworkView& view, const RoomPlayer& requester) {
    Item* item = Item::FindByViewId(view.viewId());
    if (item == nullptr) {
        // Only items change hands on request: bots, ground units, buildings and the zone stay
        // the master's, or any client could take a bot or stop the zone by asking for it.
        spdlog::warn("ownership request for view {} from player {} refused: not an item",
                     view.viewId(), requester.actorNumber);
        return;
    }
    if (item->isHeld()) {
        spdlog::info("ownership request for view {} from player {} refused: the item is held",
                     view.viewId(), requester.actorNumber);
        return;
    }
    // The view is handed over by actor number, whereas the item's owner is looked up by user id.
    // That lookup can find no character, in which case SetOwner receives null.
    view.TransferOwnership(requester.actorNumber);
    item->SetOwner(Character::FindByPlayerId(requester.userId));
}

}  // namespace game
