// The HeliRun high score and the per-mode match statistics with a window of the most recent
// matches (file "stats").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "game/data/DataClass.h"
#include "game/data/StoredEnums.h"
#include "nrbf/Binding.h"

namespace game {

struct HighScoreData {
    static const nrbf::ClassDescription<HighScoreData> description;

    std::int32_t level = 0;
    std::int32_t kills = 0;
    std::int32_t score = 0;

    bool operator==(const HighScoreData&) const = default;
};

// One finished match.
struct MatchStatsData {
    static const nrbf::ClassDescription<MatchStatsData> description;

    bool win = false;
    std::int32_t kills = 0;
    std::int32_t points = 0;

    bool operator==(const MatchStatsData&) const = default;
};

// The statistics of one mode.
struct GameStatsData {
    static const nrbf::ClassDescription<GameStatsData> description;

    GameMode mode = GameMode::None;
    std::int32_t points = 0;
    std::int32_t winCount = 0;
    std::int32_t killCount = 0;
    std::int32_t matchCount = 0;
    std::int32_t lastMatchIndex = 0;      // the most recent entry of matches
    std::vector<MatchStatsData> matches;  // the last up to 10, a ring once full

    GameStatsData() = default;
    explicit GameStatsData(GameMode gameMode) : mode(gameMode) {}

    void AddMatch(bool isWin, std::int32_t matchKills, std::int32_t matchPoints);

    std::int32_t GetRankedWinCount() const;
    std::int32_t GetRankedKillCount() const;
    std::int32_t GetRankedPoints() const;
    std::int32_t GetRankedAvgPoints() const;
    float GetRankedWinRate() const;
    float GetRankedKillRatio() const;
    float GetTotalWinRate() const;
    float GetTotalKillRatio() const;

    bool operator==(const GameStatsData&) const = default;
};

class UserStats : public DataClass {
public:
    static constexpr std::string_view className = "stats";
    static constexpr std::int32_t classVersion = 1;
    static constexpr std::int32_t maxRankedMatchCount = 10;
    static const nrbf::ClassDescription<UserStats> description;

    std::optional<HighScoreData> highScore;  // never null after Create or Load
    std::vector<GameStatsData> games;        // one per mode played, in order of first play

    UserStats() : DataClass(className, classVersion) {}

    bool Save() const;
    // A loaded record without a high score gets a zero one.
    static std::unique_ptr<UserStats> Load();
    static std::unique_ptr<UserStats> Create();

    GameStatsData* GetGame(GameMode gameMode);
    GameStatsData& CreateGame(GameMode gameMode);
    void AddMatch(GameMode gameMode, bool isWin, std::int32_t kills, std::int32_t points);
    std::int32_t GetTotalMatchCount() const;

    bool operator==(const UserStats&) const = default;
};

}  // namespace game
