/*
 * Plays a bots-only match to its end and turns the state of its world into a JSON record. The
 * constructor seeds the random draws and registers the object as the world's match and damage
 * tally, so each reported hit adds to two maps keyed by player id. Every frame EndFrame looks at
 * the match controller: it sets up the seat's bot once the game is starting, then finishes on
 * completion, on the time limit or when no controller appears. Finish builds the record from live
 * players and teams, so it does so before asking the run to quit.
 */
#include "game/ai/BotMatch.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/BotManager.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/data/Profile.h"
#include "game/objects/Character.h"
#include "game/objects/Team.h"
#include "game/world/NetworkGame.h"
#include "game/world/PlayerSpawner.h"

namespace game {

namespace {

// A match controller that has not appeared by then never will: the scene is no map.
constexpr float kNoMatchSeconds = 5.0f;

// What a difficulty does to the roster's spread (BotManager::ApplyDifficulty).
float SpreadFactor(Difficulty d) {
    // The result multiplies the spread, so a smaller factor means tighter aim. Easy leaves the
    // switch and shares the final 1.0 with any value outside the enum.
    switch (d) {
        case Difficulty::Normal:
            return 0.9f;
        case Difficulty::Hard:
            return 0.8f;
        case Difficulty::Easy:
            break;
    }
    return 1.0f;
}

// The match is exact and case-sensitive: an empty or unknown name gives Easy.
Difficulty DifficultyOf(const std::string& name) {
    return name == "hard"     ? Difficulty::Hard
           : name == "normal" ? Difficulty::Normal
                              : Difficulty::Easy;
}

const char* DifficultyName(Difficulty d) {
    switch (d) {
        case Difficulty::Normal:
            return "normal";
        case Difficulty::Hard:
            return "hard";
        case Difficulty::Easy:
            break;
    }
    return "easy";
}

// Team result as the end of match reads it: more live objects than the rival's wins; a tie
// loses on both sides.
const char* TeamResult(const Team& team, GameMode mode) {
    // Outside team mode there is no team result. The rival is the first other team in the list, so
    // with three or more teams just that one is compared. With 3 live objects against 2 the answer
    // is "win" for one side and "loss" for the other; 2 against 2 gives "tie" to both.
    if (mode != GameMode::Team) {
        return "none";
    }
    const Team* rival = nullptr;
    for (const std::shared_ptr<Team>& t : Team::teams()) {
        if (t && t.get() != &team) {
            rival = t.get();
            break;
        }
    }
    if (rival == nullptr) {
        return "none";
    }
    const int own = team.GetAliveObjectCount();
    const int other = rival->GetAliveObjectCount();
    return other < own ? "win" : other > own ? "loss" : "tie";
}

}  // namespace

BotMatch::BotMatch(engine::World& world, BotMatchOptions options, std::function<void()> quit)
    : _world(world),
      _options(std::move(options)),
      _quit(std::move(quit)),
      _wallStart(std::chrono::steady_clock::now()) {
    const engine::World::Scope scope(_world);
    // Draws made before this object is constructed are not covered by the seed, so it has to be
    // built before anything random happens in the match.
    engine::Random::Seed(_options.seed);
    _world.Set<BotMatch>(this);
    _world.Set<CombatTally>(this);
}

BotMatch::~BotMatch() {
    // Each slot is cleared only if it still holds this object, so a newer match or tally that has
    // taken it over stays registered.
    if (_world.Get<BotMatch>() == this) {
        _world.Set<BotMatch>(nullptr);
    }
    if (_world.Get<CombatTally>() == this) {
        _world.Set<CombatTally>(nullptr);
    }
}

void BotMatch::OnDamage(const Character* dealer, const Character& victim, float damage) {
    // A new id starts at 0, so two hits of 30 and 12.5 add up to 42.5. Damage without a dealer
    // counts for the victim alone, which is why the dealt total over all players can be lower than
    // the taken total.
    _taken[victim.playerId] += damage;
    if (dealer != nullptr) {
        _dealt[dealer->playerId] += damage;
    }
}

std::string BotMatch::Report() const {
    using nlohmann::json;
    // Whoever asks, the record is this match's world's.
    const engine::World::Scope scope(_world);
    // Without a match controller the participants stay an empty array, while the teams are still
    // listed.
    const NetworkGame* match = NetworkGame::active;
    const GameMode mode = Game::gameMode();
    const Profile* profile = Profile::Of(&_world);
    const Difficulty difficulty =
        profile != nullptr && profile->settings ? profile->settings->difficulty : Difficulty::Easy;
    json report = json::object();
    report["map"] = _options.map;
    report["mode"] = _options.mode;
    report["difficulty"] = DifficultyName(difficulty);
    report["seed"] = _options.seed;
    report["simulatedSeconds"] = engine::Clock::time();
    report["wallSeconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _wallStart).count();
    json participants = json::array();
    if (match != nullptr) {
        // Best first, as the end-of-match table lists them.
        const std::vector<PlayerStats*> order = match->GetPlayersStats();
        const std::vector<Character*> players = match->GetPlayers();
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Character* c = nullptr;
            // The ordered list holds pointers to the stats inside the characters, so comparing
            // addresses finds the owner even when two players have equal figures. An entry without
            // an owner is skipped but still uses up its place: index 2 is rank 3 whatever happened
            // to index 1.
            for (const Character* p : players) {
                if (&p->stats == order[i]) {
                    c = p;
                    break;
                }
            }
            if (c == nullptr) {
                continue;
            }
            const PlayerStats& s = c->stats;
            const Team* team = c->team();
            // Team mode replaces the place in the table by the team's outcome: 1 for a win, 2 for
            // a loss, a tie or a player without a team. CalcScore below takes this rank, so it
            // must be settled first.
            int rank = static_cast<int>(i) + 1;
            if (mode == GameMode::Team) {
                rank =
                    team != nullptr && std::string_view(TeamResult(*team, mode)) == "win" ? 1 : 2;
            }
            // Shots are counted by the helicopter behaviour alone; a character without it reports
            // 0 shots and, through the guard below, an accuracy of 0 instead of a division by
            // zero. The cast keeps the fraction: 12 hits from 48 shots give 0.25.
            const auto* ai = c->object().GetComponent<AIAircraft>();
            const int shots = ai != nullptr ? ai->shots : 0;
            const auto dealt = _dealt.find(c->playerId);
            const auto taken = _taken.find(c->playerId);
            json p = json::object();
            p["name"] = c->playerName;
            p["id"] = c->playerId;
            p["bot"] = c->isBot();
            p["seat"] = !_seatId.empty() && c->playerId == _seatId;
            p["team"] = team != nullptr ? json(team->name) : json(nullptr);
            p["kills"] = s.kills;
            p["hits"] = s.hits;
            p["deaths"] = s.deaths;
            p["shots"] = shots;
            p["accuracy"] = shots > 0 ? static_cast<double>(s.hits) / shots : 0.0;
            p["damageDealt"] = dealt != _dealt.end() ? dealt->second : 0.0f;
            p["damageTaken"] = taken != _taken.end() ? taken->second : 0.0f;
            p["crates"] = s.crates;
            p["score"] = match->CalcScore(s, rank);
            p["rank"] = rank;
            participants.push_back(std::move(p));
        }
    }
    report["participants"] = std::move(participants);
    json teams = json::array();
    for (const std::shared_ptr<Team>& t : Team::teams()) {
        if (!t) {
            continue;
        }
        int kills = 0;
        int members = 0;
        // Members whose character no longer exists are left out of both the count and the kills.
        for (const auto& ref : t->players) {
            if (const Character* c = ref.get()) {
                kills += c->stats.kills;
                ++members;
            }
        }
        json j = json::object();
        j["id"] = t->id;
        j["name"] = t->name;
        j["players"] = members;
        j["kills"] = kills;
        j["aliveObjects"] = t->GetAliveObjectCount();
        j["result"] = TeamResult(*t, mode);
        teams.push_back(std::move(j));
    }
    report["teams"] = std::move(teams);
    return report.dump(2);
}

void BotMatch::EndFrame() {
    if (_finished) {
        return;
    }
    const NetworkGame* match = NetworkGame::active;
    const float now = engine::Clock::time();
    if (match == nullptr) {
        if (now > kNoMatchSeconds) {
            spdlog::error("bot match: scene \"{}\" has no match controller; no report",
                          _options.map);
            Finish(false);
        }
        return;
    }
    if (!_seatSet && match->isGameStarting) {
        SetUpSeat();
    }
    // Completion is tested before the time limit, so a match that ends in the very frame the limit
    // passes still gets its report.
    if (match->isGameCompleted) {
        Finish(true);
    } else if (now > _options.maxSeconds) {
        spdlog::error("bot match: not over after {} s of play; no report", _options.maxSeconds);
        Finish(false);
    }
}

void BotMatch::SetUpSeat() {
    // Set before anything can fail, so the seat is looked for once. If no bot turns out to belong
    // to the pad, the seat id stays empty and no participant is marked as the seat.
    _seatSet = true;
    // With no human every pad is free, so the seat is the first pad in the players' order.
    const PlayerSpawner* seat =
        PlayerSpawner::spawners().empty() ? nullptr : PlayerSpawner::spawners().front().get();
    if (seat == nullptr) {
        // A map without pads in this mode (Training on a map made for the online modes) would
        // play its whole time with no one in it and pass for a match.
        spdlog::error("bot match: scene \"{}\" has no player pads in mode {}; no report",
                      _options.map, _options.mode);
        Finish(false);
        return;
    }
    for (AIAircraft* ai : _world.FindObjectsOfType<AIAircraft>()) {
        const Character* c = ai->owner();
        if (c == nullptr || c->spawner() != &seat->object()) {
            continue;
        }
        _seatId = c->playerId;
        const BotManager* roster = BotManager::active;
        if (!_options.seatDifficulty.empty() && roster != nullptr) {
            const Profile* profile = Profile::Of(&_world);
            const Difficulty match = profile != nullptr && profile->settings
                                         ? profile->settings->difficulty
                                         : Difficulty::Easy;
            // hitRate already carries the match's own factor, so that is divided out before the
            // seat's is applied. With a base of 10 on Hard the roster holds 8; 8 / 0.8 is 10
            // again, and a Normal seat gets 10 * 0.9 = 9. This holds only while SpreadFactor
            // agrees with BotManager::ApplyDifficulty.
            ai->spread = roster->hitRate / SpreadFactor(match) *
                         SpreadFactor(DifficultyOf(_options.seatDifficulty));
            spdlog::info("bot match: {} in the seat aims at {} (spread {})", c->playerId,
                         _options.seatDifficulty, ai->spread);
        }
        return;
    }
}

void BotMatch::Finish(bool ok) {
    // Raised first so that later calls of EndFrame return at once. The quit callback runs on
    // failure too; callers tell the outcomes apart by ok(), which turns true only after the report
    // was written.
    _finished = true;
    if (ok) {
        std::ofstream out(_options.reportPath, std::ios::binary | std::ios::trunc);
        out << Report() << '\n';
        // Closing flushes what is still buffered, so the check that follows also catches a write
        // that fails at the very end, such as on a full disk.
        out.close();
        if (!out) {
            spdlog::error("bot match: could not write the report {}", _options.reportPath);
        } else {
            spdlog::info("bot match: report written to {}", _options.reportPath);
            _ok = true;
        }
    }
    if (_quit) {
        _quit();
    }
}

}  // namespace game
