#include "game/services/Board.h"

#include <spdlog/spdlog.h>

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
    client()->ReportScore(GetLeaderboardId(mode), score, [callback = std::move(callback)](bool ok) {
        if (ok && callback) {
            callback();
        }
    });
}

}  // namespace game
