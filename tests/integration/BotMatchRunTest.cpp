// The headless bots-only match of the real program: a short Solo match on the arena writes one
// JSON object of the documented shape, and the options it needs are checked before anything
// runs.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the program through rs_test::Rotorstorm and judges it by its exit code, its output and the
// report file it leaves. One test plays a short seeded match and reads the JSON back field by
// field; the other passes option sets that must be refused. Each test names its own work
// directory, so the refusal test does not look for its report where the match wrote one.
TEST(BotMatchRun, AShortMatchWritesItsRecord) {
    const fs::path dir = rs_test::WorkDir("bot-match");
    const fs::path file = dir / "report.json";
    const rs_test::ProgramRun run = rs_test::Rotorstorm(
        "--headless --scene bot_arena --mode solo --bots 3 --difficulty hard --seed 4"
        " --data-dir " +
        dir.string() + " --report " + file.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(file);
    // The last argument turns parse exceptions off, so a missing or malformed report gives a
    // discarded value, which is not an object, and the next line stops the test with a message.
    const json r = json::parse(in, nullptr, false);
    ASSERT_TRUE(r.is_object()) << "one JSON object";
    EXPECT_EQ(r["map"], "bot_arena");
    EXPECT_EQ(r["mode"], "solo");
    EXPECT_EQ(r["difficulty"], "hard");
    EXPECT_EQ(r["seed"], 4);
    EXPECT_GE(r["simulatedSeconds"].get<double>(), 90.0);
    EXPECT_TRUE(r["wallSeconds"].is_number());
    ASSERT_TRUE(r["participants"].is_array());
    // Bots only: --bots 3 gives three participants, with no extra entry for a player.
    ASSERT_EQ(r["participants"].size(), 3u);
    const char* numbers[] = {"kills",       "hits",        "deaths", "shots", "accuracy",
                             "damageDealt", "damageTaken", "crates", "score", "rank"};
    for (const json& p : r["participants"]) {
        SCOPED_TRACE(p.dump());
        EXPECT_TRUE(p["name"].is_string());
        EXPECT_EQ(p["bot"], true);
        EXPECT_TRUE(p.contains("team"));
        for (const char* key : numbers) {
            EXPECT_TRUE(p[key].is_number()) << key;
        }
    }
    ASSERT_TRUE(r["teams"].is_array());
    for (const json& t : r["teams"]) {
        EXPECT_TRUE(t["name"].is_string());
        EXPECT_TRUE(t["result"].is_string());
    }
    EXPECT_EQ(run.output.find("OnEndGame()", run.output.find("OnEndGame()") + 1), std::string::npos)
        << "the match ended once";
}

TEST(BotMatchRun, ABotMatchRefusesWhatItCannotPlay) {
    const fs::path dir = rs_test::WorkDir("bot-match-refused");
    const fs::path file = dir / "report.json";
    const std::string out = " --data-dir " + dir.string() + " --report " + file.string();
    for (const std::string& args : {
             std::string("--scene bot_arena --mode solo") + out,  // not headless
             std::string("--headless --scene bot_arena") + out,   // no mode
             std::string("--headless --scene bot_arena --mode helirun") + out,
             std::string("--headless --scene sample --mode solo") + out,  // no match there
             std::string("--headless --scene bot_arena --mode solo --bots 2 --frames 1"),
             std::string("--headless --scene bot_arena --mode solo --bots -1") + out,
         }) {
        SCOPED_TRACE(args);
        const rs_test::ProgramRun run = rs_test::Rotorstorm(args);
        EXPECT_NE(run.exitCode, 0) << run.output;
        // A refusal must come before a report is written. The cases share one path and the loop
        // never deletes it, so a file left by one case would fail the later ones too.
        EXPECT_FALSE(fs::exists(file));
    }
}

}  // namespace
