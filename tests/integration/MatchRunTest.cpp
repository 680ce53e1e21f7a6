// A Training match started from the command line, headless: it starts as soon as its HUD is
// ready, lasts its five minutes (and not a second less), then ends with "Training Completed!"
// and leaves the profile as it was: no coins, no statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// `seconds` of a Training match on the valley, at the fixed step (a plain test character
// unless `extra` names an aircraft).
// The clock's one-second tick is noticed in the frame after it falls due, so five minutes of
// ticks take up to a frame per second longer.
rs_test::ProgramRun Training(const fs::path& data, int seconds, const std::string& extra = {}) {
    return rs_test::Rotorstorm(
        "--headless --scene map_valley --mode training --data-dir " + data.string() +
        " --dt 0.02 --frames " + std::to_string(seconds * 50) + " " +
        (extra.find("--aircraft") == std::string::npos ? "--aircraft test_heli " : "") + extra);
}

TEST(MatchRun, ATrainingMatchRunsItsTimeThenEndsWithItsDialogAndCreditsNothing) {
    const fs::path data = rs_test::WorkDir("match-training");

    // Four seconds short of the end: started, still running.
    const rs_test::ProgramRun early = Training(data, 296);
    ASSERT_EQ(early.exitCode, 0) << early.output;
    EXPECT_NE(early.output.find("UIReady()"), std::string::npos);
    EXPECT_NE(early.output.find("OnStartGame()"), std::string::npos) << early.output;
    EXPECT_EQ(early.output.find("OnEndGame()"), std::string::npos) << early.output;

    const rs_test::ProgramRun full =
        Training(data, 312, "--difficulty hard --dump-scene --aircraft heli_wasp");
    ASSERT_EQ(full.exitCode, 0) << full.output;
    const std::size_t start = full.output.find("OnStartGame()");
    const std::size_t end = full.output.find("OnEndGame()");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos) << full.output;
    EXPECT_LT(start, end);
    EXPECT_EQ(full.output.find("OnEndGame()", end + 1), std::string::npos) << "ends once";
    EXPECT_EQ(full.output.find("stats -> save()"), std::string::npos) << "nothing recorded";
    EXPECT_EQ(full.output.find("user -> save()"), std::string::npos) << "nothing paid";
    EXPECT_EQ(full.output.find("match result:"), std::string::npos) << full.output;
    EXPECT_FALSE(fs::exists(data / "stats"));
    const auto dump = rs_test::SceneDump(full.output);
    ASSERT_TRUE(dump && !dump->is_discarded());
    const nlohmann::json* text = rs_test::SceneFields(*dump, "Persistent/Dialog/text", "Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value("text", ""), "Training Completed!");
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
