/*
 * Gathers the figures of a finished match or run from the live match objects, and supplies the
 * callbacks through which the pause, result and death menus reach the profile, room, video and
 * leaderboard code. WireMatchMenus can run again and again, since a check before each installation
 * leaves hooks already in place alone. The callbacks for the statistics and the early exit look up
 * the menu and the player when they fire, not when they are installed.
 */
#include "game/hud/MatchEnd.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/time/Time.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/data/Profile.h"
#include "game/hud/MenuDead.h"
#include "game/hud/MenuGame.h"
#include "game/objects/Character.h"
#include "game/objects/Team.h"
#include "game/services/Ads.h"
#include "game/services/Board.h"
#include "game/world/LevelManager.h"
#include "game/world/NetworkGame.h"

namespace game {

namespace {

// The figures come from the statistics, the name and icon from the character. When the character
// is gone those two stay empty and isLocal is false, but the figures are still filled in.
HudPlayerResult ResultOf(const PlayerStats& stats, const Character* me) {
    HudPlayerResult r;
    const Character* c = stats.player.get();
    if (c != nullptr) {
        r.player = c->playerName;
        r.icon = c->icon.shared();
    }
    r.kills = stats.kills;
    r.hits = stats.hits;
    r.deaths = stats.deaths;
    r.rank = stats.rank;
    r.isWin = stats.isWin;
    r.isLocal = c != nullptr && c == me;
    return r;
}

}  // namespace

HudMatchResult BuildMatchResult() {
    HudMatchResult r;
    r.mode = Game::gameMode();
    // A run has no player table: only its own figures are filled, and they stay zero without a
    // level manager.
    if (r.mode == GameMode::HeliRun) {
        if (const LevelManager* run = LevelManager::active) {
            r.run = {run->level, run->kills, run->score, run->oldScore};
        }
        return r;
    }
    const NetworkGame* match = NetworkGame::active;
    const Character* me = Character::active;
    // Without a match or a local character only the mode is set, so the table is empty and the
    // figures are zero.
    if (match == nullptr || me == nullptr) {
        return r;
    }
    r.local = ResultOf(me->stats, me);
    r.aircraftId = me->id;
    r.hitPoints = match->hitPoints;
    r.killPoints = match->killPoints;
    // The amount the profile was credited with, when it was.
    const MatchResult* saved = match->result();
    // With no saved result the score is worked out now from the player's current statistics and
    // rank.
    r.score = saved != nullptr ? saved->score : match->CalcScore(me->stats, me->stats.rank);
    std::vector<PlayerStats*> table;
    // Team lists the player's own team alone. The order of the table matters, because the result
    // screen numbers its rows by position.
    if (r.mode == GameMode::Team) {
        if (const Team* team = Team::myTeam()) {
            table = team->GetPlayersStats();
        }
    } else {
        table = match->GetPlayersStats();
    }
    for (const PlayerStats* stats : table) {
        if (stats != nullptr) {
            r.players.push_back(ResultOf(*stats, me));
        }
    }
    return r;
}

bool IsEarlyExit() {
    const NetworkGame* match = NetworkGame::active;
    if (match == nullptr || !IsOnlineMode(Game::gameMode())) {
        return false;
    }
    // The limit is exclusive: with a start at 100, leaving at 130 costs nothing and leaving at 131
    // counts as early. A completed match can be left freely.
    return match->isGameStarting && !match->isGameCompleted &&
           engine::Clock::time() - match->gameStartTime > kEarlyExitSeconds;
}

void WireMatchMenus() {
    if (MenuGame* menu = MenuGame::active) {
        if (!menu->onShowStats) {
            menu->onShowStats = [] {
                if (MenuEndGame* end = MenuEndGame::active) {
                    end->ShowStats(BuildMatchResult());
                }
            };
        }
        if (!menu->onExit) {
            menu->onExit = [] {
                const Character* me = Character::active;
                if (me == nullptr || !IsEarlyExit()) {
                    return;
                }
                spdlog::info("early exit: {} damaged", me->id);
                if (Profile* profile = Profile::Of(*me)) {
                    profile->MarkDamaged(me->id);
                }
            };
        }
        if (!menu->onLeaveRoom) {
            menu->onLeaveRoom = [w = menu->world()] {
                if (w != nullptr && Connection::IsOnline()) {
                    Network::Of(*w).LeaveRoom();
                }
            };
        }
    }
    if (MenuEndGame* end = MenuEndGame::active) {
        // An empty showVideo stands for all three hooks, so the two leaderboard hooks are set
        // together with it.
        if (!end->showVideo) {
            end->showVideo = [](std::function<void()> done) {
                Ads::ShowVideo(AdsZone::video, [done = std::move(done)](ShowResult) { done(); });
            };
            end->isBoardConnected = &Board::isConnected;
            end->showLeaderboard = &Board::ShowLeaderboard;
        }
    }
    if (MenuDead* dead = MenuDead::active; dead != nullptr && !dead->showRewardedVideo) {
        dead->showRewardedVideo = [](std::function<void()> done) {
            Ads::ShowVideo(AdsZone::rewardedVideo,
                           [done = std::move(done)](ShowResult) { done(); });
        };
    }
}

}  // namespace game
