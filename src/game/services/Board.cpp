#include "game/services/Board.h"

#include <spdlog/spdlog.h>

#include "game/menus/PlayerCard.h"

namespace game {

bool Board::isConnected() {
    return _client != nullptr && _client->isAuthenticated();
}

void Board::Initialize() {
    spdlog::info("Board::Initialize()");
    isInitialized = true;
}

void Board::SignIn() {
    spdlog::info("Board::SignIn()");
    if (_client != nullptr) {
        _client->Authenticate();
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
    if (_client != nullptr) {
        _client->ShowBoard(GetLeaderboardId(mode));
    }
}

void Board::PostScore(GameMode mode, std::int32_t score, std::function<void()> callback) {
    spdlog::info("Board::PostScore({}, {})", ModeName(mode), score);
    if (_client == nullptr) {
        return;
    }
    _client->ReportScore(GetLeaderboardId(mode), score, [callback = std::move(callback)](bool ok) {
        if (ok && callback) {
            callback();
        }
    });
}

}  // namespace game
