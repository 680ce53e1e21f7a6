/*
 * Collects match results per game mode and derives the player's averages and rates from them.
 * UserStats::AddMatch finds or creates the entry for a mode and passes the result on to it. Each
 * entry keeps running totals along with a limited list of recent matches: the Ranked getters work
 * from that list, the Total getters from the totals. Load repairs a missing high score and unknown
 * modes before the record is used, and nothing is written until Save.
 */
#include "game/data/UserStats.h"

#include <string>

#include "game/data/DataFile.h"

namespace game {

namespace {

constexpr nrbf::Field<HighScoreData> kHighScoreFields[] = {
    nrbf::MakeField<HighScoreData, &HighScoreData::level>("level"),
    nrbf::MakeField<HighScoreData, &HighScoreData::kills>("kills"),
    nrbf::MakeField<HighScoreData, &HighScoreData::score>("score"),
};

constexpr nrbf::Field<MatchStatsData> kMatchFields[] = {
    nrbf::MakeField<MatchStatsData, &MatchStatsData::win>("win"),
    nrbf::MakeField<MatchStatsData, &MatchStatsData::kills>("kills"),
    nrbf::MakeField<MatchStatsData, &MatchStatsData::points>("points"),
};

constexpr nrbf::Field<GameStatsData> kGameFields[] = {
    nrbf::MakeField<GameStatsData, &GameStatsData::mode>("mode"),
    nrbf::MakeField<GameStatsData, &GameStatsData::points>("points"),
    nrbf::MakeField<GameStatsData, &GameStatsData::winCount>("winCount"),
    nrbf::MakeField<GameStatsData, &GameStatsData::killCount>("killCount"),
    nrbf::MakeField<GameStatsData, &GameStatsData::matchCount>("matchCount"),
    nrbf::MakeField<GameStatsData, &GameStatsData::lastMatchIndex>("lastMatchIndex"),
    nrbf::MakeField<GameStatsData, &GameStatsData::matches>("matches"),
};

constexpr nrbf::Field<UserStats> kFields[] = {
    nrbf::MakeField<UserStats, &UserStats::fileName>("fileName"),
    nrbf::MakeField<UserStats, &UserStats::fileVersion>("fileVersion"),
    // Older files have no high score (Load gives them a zero one).
    nrbf::MakeField<UserStats, &UserStats::highScore>("highScore", nrbf::Presence::Optional),
    nrbf::MakeField<UserStats, &UserStats::games>("games"),
};

// A mode read from a file can hold a number that names no enumerator, which then falls out of the
// switch. A new mode needs a case here, or Load will turn its entries into None.
bool IsKnownMode(GameMode mode) {
    switch (mode) {
        case GameMode::None:
        case GameMode::Training:
        case GameMode::HeliRun:
        case GameMode::Solo:
        case GameMode::Team:
            return true;
    }
    return false;
}

// The counters are plain 32-bit values that wrap like the platform's integers.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the sum is made unsigned and cast back: 2147483647
    // plus 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

const nrbf::ClassDescription<HighScoreData> HighScoreData::description{"HighScoreData",
                                                                       kHighScoreFields};
const nrbf::ClassDescription<MatchStatsData> MatchStatsData::description{"MatchStatsData",
                                                                         kMatchFields};
const nrbf::ClassDescription<GameStatsData> GameStatsData::description{"GameStatsData",
                                                                       kGameFields};
const nrbf::ClassDescription<UserStats> UserStats::description{"UserStats", kFields};

// Adds to the running totals first, then stores the match in a ring that overwrites its oldest
// entry once full. If the limit were 3, matches one to three would be appended with lastMatchIndex
// 0, 1 and 2; the fourth would move the index to 3, past the end, so it returns to 0 and replaces
// the first.
void GameStatsData::AddMatch(bool isWin, std::int32_t matchKills, std::int32_t matchPoints) {
    killCount = Add(killCount, matchKills);
    matchCount = Add(matchCount, 1);
    points = Add(points, matchPoints);
    if (isWin) {
        winCount = Add(winCount, 1);
    }
    const MatchStatsData match{isWin, matchKills, matchPoints};
    if (matches.size() < static_cast<std::size_t>(UserStats::maxRankedMatchCount)) {
        matches.push_back(match);
        // While the list grows, the index is set from its size, so whatever value was stored
        // before does not matter.
        lastMatchIndex = static_cast<std::int32_t>(matches.size()) - 1;
        return;
    }
    lastMatchIndex = Add(lastMatchIndex, 1);
    // The index may come from a file, so it is checked at both ends: a negative one, or one that
    // wrapped past the largest integer, also restarts at 0. The bound is the actual list size,
    // which in a loaded file may exceed the limit.
    if (lastMatchIndex < 0 || static_cast<std::size_t>(lastMatchIndex) >= matches.size()) {
        lastMatchIndex = 0;
    }
    matches[static_cast<std::size_t>(lastMatchIndex)] = match;
}

std::int32_t GameStatsData::GetRankedWinCount() const {
    std::int32_t count = 0;
    for (const MatchStatsData& match : matches) {
        count += match.win ? 1 : 0;
    }
    return count;
}

std::int32_t GameStatsData::GetRankedKillCount() const {
    std::int32_t count = 0;
    for (const MatchStatsData& match : matches) {
        count = Add(count, match.kills);
    }
    return count;
}

std::int32_t GameStatsData::GetRankedPoints() const {
    std::int32_t sum = 0;
    for (const MatchStatsData& match : matches) {
        sum = Add(sum, match.points);
    }
    return sum;
}

std::int32_t GameStatsData::GetRankedAvgPoints() const {
    if (matches.empty()) {
        return 0;
    }
    // Integer division drops the fraction: 100 points over 3 matches give 33. The empty check
    // above prevents a division by zero.
    return GetRankedPoints() / static_cast<std::int32_t>(matches.size());
}

float GameStatsData::GetRankedWinRate() const {
    if (matches.empty()) {
        return 0.0f;
    }
    // A fraction from 0 to 1, not a percentage: 3 wins in 4 kept matches give 0.75.
    return static_cast<float>(GetRankedWinCount()) / static_cast<float>(matches.size());
}

float GameStatsData::GetRankedKillRatio() const {
    if (matches.empty()) {
        return 0.0f;
    }
    // Kills per kept match, since deaths are not recorded: 9 kills in 6 matches give 1.5.
    return static_cast<float>(GetRankedKillCount()) / static_cast<float>(matches.size());
}

float GameStatsData::GetTotalWinRate() const {
    // Zero would divide by zero, and a count that wrapped or was stored negative would give a
    // meaningless rate, so both yield 0.
    if (matchCount <= 0) {
        return 0.0f;
    }
    return static_cast<float>(winCount) / static_cast<float>(matchCount);
}

float GameStatsData::GetTotalKillRatio() const {
    if (matchCount <= 0) {
        return 0.0f;
    }
    return static_cast<float>(killCount) / static_cast<float>(matchCount);
}

bool UserStats::Save() const {
    const bool saved = DataFile::Save(className, *this);
    Log(className, "save");
    return saved;
}

std::unique_ptr<UserStats> UserStats::Load() {
    std::unique_ptr<UserStats> active = DataFile::Load<UserStats>(className);
    // The high score is optional in the file, but after Load or Create it is always present.
    if (active && !active->highScore) {
        active->highScore.emplace();
    }
    if (active) {
        // A mode the game does not know counts as none; the entry's figures are kept.
        for (GameStatsData& game : active->games) {
            if (!IsKnownMode(game.mode)) {
                ReportOutOfRange(className, "games.mode",
                                 std::to_string(static_cast<std::int32_t>(game.mode)),
                                 "0, 100, 101, 200 or 201", "0");
                // Several unknown modes can all become None. They stay separate entries, and
                // GetGame then finds only the first of them.
                game.mode = GameMode::None;
            }
        }
    }
    Log(className, "load");
    return active;
}

std::unique_ptr<UserStats> UserStats::Create() {
    auto stats = std::make_unique<UserStats>();
    stats->highScore.emplace();
    Log(className, "create");
    return stats;
}

// Returns null for a mode never played; the pointer lasts only until games grows.
GameStatsData* UserStats::GetGame(GameMode gameMode) {
    for (GameStatsData& game : games) {
        if (game.mode == gameMode) {
            return &game;
        }
    }
    return nullptr;
}

GameStatsData& UserStats::CreateGame(GameMode gameMode) {
    // Does not look for an existing entry, so call GetGame first, as AddMatch does. A second entry
    // for a mode would never be reached by GetGame.
    return games.emplace_back(gameMode);
}

void UserStats::AddMatch(GameMode gameMode, bool isWin, std::int32_t kills, std::int32_t points) {
    GameStatsData* game = GetGame(gameMode);
    if (game == nullptr) {
        // The pointer is taken after the vector has grown, so it refers to the entry in its final
        // place.
        game = &CreateGame(gameMode);
    }
    game->AddMatch(isWin, kills, points);
}

std::int32_t UserStats::GetTotalMatchCount() const {
    std::int32_t total = 0;
    for (const GameStatsData& game : games) {
        // Sums the running counts of every entry, None included, and so counts matches the rings
        // have already overwritten.
        total = Add(total, game.matchCount);
    }
    return total;
}

}  // namespace game
