/*
 * Forwards sign-in, score posting and board display to the plugged-in client, after translating
 * the game mode into a board id. Calls that need the client do nothing beyond logging when there
 * is none. Initialize only sets a flag; being connected depends on the client alone.
 */
#include "game/services/Board.h"

#include <spdlog/spdlog.h>

#include <limits>

#include "game/menus/PlayerCard.h"

namespace game {

bool Board::isConnected() {
    return client() != nullptr && client()->isAuthenticated();
}

void Board::Initialize() {
    spdlog::info("Board::Initialize()");
    state().initialized = true;
}

void Board::SignIn() {
    spdlog::info("Board::SignIn()");
    if (client() != nullptr) {
        client()->Authenticate();
    }
}

// Takes 64 bits so that a sum can be tested before it is narrowed: 2147483647 passes, 2147483648
// does not.
bool Board::IsPostableScore(std::int64_t score) {
    return score >= 0 && score <= std::numeric_limits<std::int32_t>::max();
}

std::string_view Board::GetLeaderboardId(GameMode mode) {
    switch (mode) {
        case GameMode::HeliRun:
            return LeaderboardIds::leaderboard_heli_run;
        case GameMode::Solo:
            return LeaderboardIds::leaderboard_solo_war;
        case GameMode::Team:
            return LeaderboardIds::leaderboard_team_war;
        default:
            return {};
    }
}

void Board::ShowLeaderboard(GameMode mode) {
    spdlog::info("Board::ShowLeaderboard({})", ModeName(mode));
    if (client() != nullptr) {
        client()->ShowBoard(GetLeaderboardId(mode));
    }
}

void Board::PostScore(GameMode mode, std::int32_t score, std::function<void()> callback) {
    spdlog::info("Board::PostScore({}, {})", ModeName(mode), score);
    if (client() == nullptr) {
        return;
    }
    // A negative score is a wrapped sum or a fault upstream: no board takes it.
    if (!IsPostableScore(score)) {
        spdlog::warn("Board::PostScore: {} refused, not a score", score);
        return;
    }
    // The callback runs only when the client reports success; a missing client, a refused score or
    // a failed report leaves it uncalled. It is moved into the lambda so that it outlives this
    // call.
    client()->ReportScore(GetLeaderboardId(mode), score, [callback = std::move(callback)](bool ok) {
        if (ok && callback) {
            callback();
        }
    });
}

}  // namespace game
