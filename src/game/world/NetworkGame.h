// The match controller of a map scene, online and offline: the local player's helicopter, the
// pre-match countdown, the start, the items, bots and zone created for the match, the match
// clock, the end and the scoring rules. Online only the room's master runs the clock and
// decides; offline this client is its own master and the match starts at the first tick.
//
// Training runs for `trainingGameTime` seconds and then ends (the player's aircraft shows
// "Training Completed!"); the clock never ends a HeliRun, whose hearts do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/Tasks.h"
#include "game/aircraft/MatchClock.h"
#include "game/core/GameMode.h"
#include "game/core/Timer.h"
#include "game/net/Network.h"
#include "game/objects/MatchRules.h"
#include "game/objects/ObjectType.h"
#include "game/objects/PlayerStats.h"
#include "game/objects/Team.h"

namespace game {

class BaseObject;
class BotSpawner;
class Character;

// What the end of a match left in the profile: the reward, and what was recorded and saved.
struct MatchResult {
    GameMode mode = GameMode::None;
    std::int32_t rank = 0;
    std::int32_t score = 0;
    bool credited = false;  // coins and level points were added
    bool recorded = false;  // the match joined the statistics
};

// What the match asks of the floors above it, which implement this and register it with their
// world (world.Set<MatchPartners>(...)): the bot roster spawns a spawner's bot, the per-client
// command object sends a lifecycle command to every client, the in-match menu leaves for the
// lobby. Without one nothing is spawned, sent or left.
class MatchPartners {
public:
    virtual ~MatchPartners() = default;
    virtual void SpawnBot(BotSpawner& spawner) { (void)spawner; }
    // The values are a sink: an implementation moves them into its send.
    virtual void SendToAll(std::string_view command,
                           NetValues args) {  // NOLINT(performance-unnecessary-value-param)
        (void)command;
        (void)args;
    }
};

class NetworkGame : public engine::Component, public NetworkCallbacks {
public:
    static inline engine::Active<NetworkGame> active;

    // --- scene values ---
    bool isCountdown = false;
    int minPlayerCount = 1;
    int remainingTime = 0;
    int roomCloseTime = 0;
    bool createObjects = false;
    int maxItemCount = 0;
    int soloGameTime = 0;
    int teamGameTime = 0;
    int trainingGameTime = 300;
    engine::ObjectRef zone;
    engine::Color playerColor = engine::Color::green();
    engine::Color botPlayerColor = engine::Color::white();
    std::vector<ObjectType> playerTypes;
    std::vector<Team> teams;
    int hitPoints = 0;
    int killPoints = 0;
    int cratePoints = 0;
    int maxRankPoints = 0;

    // --- run-time state ---
    bool isConnected = true;
    float gameStartTime = 0.0f;
    int remainingGameTime = 0;
    bool isGameStarting = false;
    bool isGameCompleted = false;

    static void DescribeFields(engine::FieldTable& t);

    bool isMaster() const;

    // --- queries over the match's players ---
    static bool IsPlayer(const BaseObject& obj);
    std::vector<Character*> GetPlayers() const;
    int GetAlivePlayerCount() const;
    // The players' statistics, best first. The pointers are the characters' own records.
    std::vector<PlayerStats*> GetPlayersStats() const;
    // 1-based; the number of players when `player` is not among them.
    int GetPlayerRank(const Character& player) const;

    // --- scoring ---
    int CalcHitPoints(const PlayerStats& stats) const { return stats.hits * hitPoints; }
    int CalcKillPoints(const PlayerStats& stats) const { return stats.kills * killPoints; }
    int CalcCratePoints(const PlayerStats& stats) const { return stats.crates * cratePoints; }
    int CalcRankPoints(const PlayerStats& stats, int rank) const;
    int CalcScore(const PlayerStats& stats, int rank) const;
    int CalcWarScore(const PlayerStats& stats) const;
    // Every rate times `rate`, rounded half to even.
    void UpdatePoints(float rate);

    // --- match steps ---
    void OnStartGame();
    void OnEndGame();
    bool CheckGameCompleted(GameMode mode) const;
    void CloseRoom();
    void DoConnectionError(const std::string& message);
    // The local player's reward and statistics, written to the save files once per match
    // (Training records its statistics and credits nothing; HeliRun keeps its high score
    // elsewhere). The end-of-match screen reads the result.
    const MatchResult& SaveResults();
    const MatchResult* result() const { return _resultSaved ? &_result : nullptr; }

    bool IsPlayerType(ObjectType type) const;

    // --- NetworkCallbacks ---
    void OnDisconnected(const std::string& cause) override;
    void OnPlayerLeftRoom(const RoomPlayer& player) override;
    void OnOwnershipRequest(NetworkView& view, const RoomPlayer& requester) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CreateMyCharacter();
    void CreateObjects();
    void CreateItems();
    void CreateBots();
    void CreateZone();
    engine::Task StartMyCharacter();
    void SendToAll(std::string_view command, NetValues args);
    // The one-second tick of the countdown and of the match clock.
    bool Tick();
    MatchPartners* partners();

    // What the objects below ask of the match, answered from this controller's fields.
    class Rules : public MatchRules {
    public:
        explicit Rules(const NetworkGame& game) : _game(game) {}
        bool IsPlayer(ObjectType type) const override { return _game.IsPlayerType(type); }
        engine::Color playerColor() const override { return _game.playerColor; }
        engine::Color botPlayerColor() const override { return _game.botPlayerColor; }
        bool isGameCompleted() const override { return _game.isGameCompleted; }
        int PlayerRank(const Character& player) const override {
            return _game.GetPlayerRank(player);
        }

    private:
        const NetworkGame& _game;
    };

    // What the aircraft ask of the match's clock (the engine starts in the countdown).
    class Clock : public MatchClock {
    public:
        explicit Clock(const NetworkGame& game) : _game(game) {}
        float remainingTime() const override { return static_cast<float>(_game.remainingTime); }
        bool isGameStarting() const override { return _game.isGameStarting; }

    private:
        const NetworkGame& _game;
    };

    Rules _rules{*this};
    MatchRules* _previousRules = nullptr;
    Clock _clock{*this};
    Timer _timer;
    MatchResult _result;
    bool _resultSaved = false;
    bool _roomClosed = false;
    bool _ticked = false;
};

}  // namespace game
