// A Training match started from the command line, headless: it starts as soon as its HUD is
// ready, lasts its five minutes (and not a second less), then ends and writes the match to the
// statistics file -- and credits no coins, having no profile of its own to pay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "game/data/DataFile.h"
#include "game/data/UserStats.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `seconds` of a Training match on the valley with a plain test character, at the fixed step.
// The clock's one-second tick is noticed in the frame after it falls due, so five minutes of
// ticks take up to a frame per second longer.
rs_test::ProgramRun Training(const fs::path& data, int seconds, const std::string& extra = {}) {
    return rs_test::Rotorstorm(
        "--headless --scene map_valley --mode training --aircraft test_heli"
        " --data-dir " +
        data.string() + " --dt 0.02 --frames " + std::to_string(seconds * 50) + " " + extra);
}

TEST(MatchRun, ATrainingMatchRunsItsTimeThenEndsAndRecordsItsStatistics) {
    const fs::path data = rs_test::WorkDir("match-training");

    // Four seconds short of the end: started, still running, nothing recorded.
    const rs_test::ProgramRun early = Training(data, 296);
    ASSERT_EQ(early.exitCode, 0) << early.output;
    EXPECT_NE(early.output.find("UIReady()"), std::string::npos);
    EXPECT_NE(early.output.find("OnStartGame()"), std::string::npos) << early.output;
    EXPECT_EQ(early.output.find("OnEndGame()"), std::string::npos) << early.output;
    EXPECT_FALSE(fs::exists(data / "stats"));

    const rs_test::ProgramRun full = Training(data, 312, "--difficulty hard");
    ASSERT_EQ(full.exitCode, 0) << full.output;
    const std::size_t start = full.output.find("OnStartGame()");
    const std::size_t end = full.output.find("OnEndGame()");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos) << full.output;
    EXPECT_LT(start, end);
    EXPECT_EQ(full.output.find("OnEndGame()", end + 1), std::string::npos) << "ends once";
    EXPECT_NE(full.output.find("stats -> save()"), std::string::npos);
    EXPECT_EQ(full.output.find("user -> save()"), std::string::npos) << "Training pays nothing";

    const std::vector<std::uint8_t> bytes = ReadFile(data / "stats");
    engine::LoadError error;
    const auto stats = game::DataFile::FromBytes<game::UserStats>(bytes, &error);
    ASSERT_TRUE(stats.has_value()) << error.message;
    ASSERT_EQ(stats->games.size(), 1u);
    const game::GameStatsData& training = stats->games.front();
    EXPECT_EQ(training.mode, game::GameMode::Training);
    EXPECT_EQ(training.matchCount, 1);
    EXPECT_EQ(training.killCount, 0);
    // The idle pilot is ranked among the Training bots (hits 0, so its score is the rank
    // reward alone): 1000 points at Hard's rate over its rank, as the match logged it.
    const std::size_t at = full.output.find("match result: 100 rank ");
    ASSERT_NE(at, std::string::npos) << full.output;
    const int rank =
        std::stoi(full.output.substr(at + std::string("match result: 100 rank ").size()));
    ASSERT_GE(rank, 1);
    EXPECT_EQ(training.points, 1200 / rank);
}

TEST(MatchRun, TheWayInRefusesAModeWithoutAMapAndUnknownValues) {
    const fs::path data = rs_test::WorkDir("match-refused");
    for (const std::string& args : {std::string("--headless --mode training --frames 1"),
                                    std::string("--headless --scene map_valley --mode arcade"),
                                    std::string("--headless --scene map_valley --mode training "
                                                "--difficulty brutal"),
                                    std::string("--headless --scene map_valley --aircraft x")}) {
        SCOPED_TRACE(args);
        const rs_test::ProgramRun run = rs_test::Rotorstorm(args + " --data-dir " + data.string());
        EXPECT_NE(run.exitCode, 0) << run.output;
    }
}

}  // namespace
