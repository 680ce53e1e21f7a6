// The leaderboards: sign-in, one board per mode, posting scores and showing a board. The boards
// live on our own service; until the game's network seam offers a board client, none is
// plugged in, the board reads as not connected and posting or showing is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Core.h"
#include "game/core/GameMode.h"

namespace game {

struct LeaderboardIds {
    static constexpr std::string_view leaderboard_heli_run = "RSLB-HELIRUN-00001";
    static constexpr std::string_view leaderboard_solo_war = "RSLB-SOLOWAR-00002";
    static constexpr std::string_view leaderboard_team_war = "RSLB-TEAMWAR-00003";
};

// What a board service offers the game (implemented over the network seam).
class BoardClient {
public:
    virtual ~BoardClient() = default;
    virtual bool isAuthenticated() const = 0;
    virtual void Authenticate() = 0;
    // `done(true)` when the service took the score.
    virtual void ReportScore(std::string_view boardId, std::int32_t score,
                             std::function<void(bool)> done) = 0;
    virtual void ShowBoard(std::string_view boardId) = 0;
};

class Board {
public:
    static bool isInitialized() { return state().initialized; }

    static bool isConnected();
    static void Initialize();
    static void SignIn();
    static std::string_view GetLeaderboardId(GameMode mode);
    static void ShowLeaderboard(GameMode mode);
    static void PostScore(GameMode mode, std::int32_t score, std::function<void()> callback);
    // Whether a board takes the score: 0 up to the int32 maximum.
    static bool IsPostableScore(std::int64_t score);

    // The service client, or null for none (not connected).
    static void SetClient(BoardClient* client) { state().client = client; }
    static BoardClient* client() { return state().client; }

private:
    // The world's: the client is not owned, and another world has its own (or none).
    struct State {
        bool initialized = false;
        BoardClient* client = nullptr;
    };
    static State& state() { return engine::Context::Current().Ensure<State>(); }
};

}  // namespace game
