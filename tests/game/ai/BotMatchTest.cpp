// A whole bots-only match on the small arena map, played in this process: the seat left empty
// is taken by a bot, the match ends by its clock, the record lists every helicopter best first
// with its tallies, and one seed always plays the same match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../objects/ObjectsHarness.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/BotMatch.h"
#include "game/objects/Item.h"
#include "game/world/BotSpawner.h"
#include "game/world/ItemSpawner.h"
#include "game/world/MapArea.h"
#include "game/world/PlayerSpawner.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs complete bot matches frame by frame and checks what they leave behind. Play sets up a
// world, adds a BotMatch to the loop, loads the arena and steps until the match asks to quit, then
// copies its results into this struct before the world is cleared. The copies hold no pointers
// into the world, so the tests can compare several runs side by side. The last test drives a
// BotMatch by itself, to see it give up when no match ever begins.
struct Played {
    bool quit = false;
    bool ok = false;
    json report;                         // as written to the file
    json written;                        // the file's content
    std::vector<float> spreads;          // each helicopter's own spread, the seat's first
    std::vector<std::string> killBoard;  // the match's kill events, "killer>victim"
};

// The mode is given twice, as the enum for the game's selection and as text for the match's
// options, and the two must agree. A bots value of -1 sets no limit, so the arena's four Solo pads
// all fill, while 3 leaves three helicopters. The seat's difficulty may stay empty.
Played Play(GameMode mode, const char* modeName, std::uint64_t seed, int bots,
            const std::string& seatDifficulty = {}) {
    Played played;
    {
        testing::ObjectsHarness h;
        engine::RegisterPhysicsAssetLoaders(h.db);
        engine::RegisterNavigationComponents();
        h.world.Set<SpawnerLookup>(nullptr);  // the map's own spawn points answer
        BotMatchOptions options;
        options.map = "bot_arena";
        options.mode = modeName;
        options.seed = seed;
        options.bots = bots;
        options.seatDifficulty = seatDifficulty;
        // The name depends on the seed alone, so a later run with the same seed writes to the same
        // path.
        options.reportPath =
            (fs::path(RS_TEST_OUTPUT_DIR) / ("bot-match-" + std::to_string(seed) + ".json"))
                .string();
        fs::create_directories(fs::path(options.reportPath).parent_path());
        // A file left by an earlier run would otherwise pass for this run's record if the match
        // failed to write one.
        fs::remove(options.reportPath);
        // Quitting only sets a flag that the loop below watches, so the process goes on and the
        // results can be collected.
        BotMatch match(h.world, options, [&played] { played.quit = true; });
        h.loop.AddSystem(match);
        Game::selection() = {mode, "", 0, false};
        Game::Initialize(false);
        h.world.LoadScene("bot_arena");
        // The frame limit keeps a match that never ends from hanging the test; quit then stays
        // false and the caller can tell.
        for (int i = 0; i < 20000 && !played.quit; ++i) {
            h.Frame();
        }
        // The match is destroyed before the harness, so it has to leave the loop first.
        h.loop.RemoveSystem(match);
        played.killBoard = h.Feed().kills;
        played.ok = match.ok();
        played.report = json::parse(match.Report());
        std::ifstream in(options.reportPath);
        // With exceptions turned off, a missing or broken file gives a discarded value, which a
        // test can check with is_discarded.
        played.written = json::parse(in, nullptr, false);
        // Matches each record row to its helicopter by player id. The rows come best first, so the
        // seat's bot can be in any of them; inserting its spread at the front makes index 0 the
        // seat. With the seat in the second row the order becomes second, first, third.
        for (const json& q : played.report["participants"]) {
            for (AIAircraft* ai : h.world.FindObjectsOfType<AIAircraft>()) {
                const Character* c = ai->owner();
                if (c != nullptr && c->playerId == q["id"].get<std::string>()) {
                    auto at = q["seat"].get<bool>() ? played.spreads.begin() : played.spreads.end();
                    played.spreads.insert(at, ai->spread);
                }
            }
        }
        h.world.Clear();
    }
    // The active map area is a static that outlives the harness, so it is cleared before another
    // Play in the same process.
    MapArea::active.Reset();
    return played;
}

TEST(BotMatchTest, ASoloMatchOfBotsEndsByItsClockAndRecordsEveryHelicopterBestFirst) {
    const Played p = Play(GameMode::Solo, "solo", 7, -1);
    ASSERT_TRUE(p.quit) << "the run was asked to stop";
    ASSERT_TRUE(p.ok);
    ASSERT_FALSE(p.written.is_discarded()) << "the file holds one JSON object";
    EXPECT_EQ(p.written["map"], "bot_arena");
    EXPECT_EQ(p.written["mode"], "solo");
    EXPECT_EQ(p.written["seed"], 7);
    EXPECT_GE(p.written["simulatedSeconds"].get<double>(), 90.0);
    const json& people = p.written["participants"];
    // Stops here on a wrong count, as the loop compares neighbouring rows.
    ASSERT_EQ(people.size(), 4u) << "the four Solo pads, the seat's among them";
    int shots = 0;
    int hits = 0;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const json& q = people[i];
        SCOPED_TRACE(q.dump());
        EXPECT_TRUE(q["bot"].get<bool>());
        // Solo ranks follow the row order without gaps, 1 to 4, even when two pilots have the same
        // number of kills.
        EXPECT_EQ(q["rank"], static_cast<int>(i) + 1);
        EXPECT_TRUE(q["team"].is_null()) << "Solo is every pilot for himself";
        if (i > 0) {
            const json& prev = people[i - 1];
            EXPECT_GE(prev["kills"].get<int>(), q["kills"].get<int>()) << "best first";
        }
        const int s = q["shots"].get<int>();
        const int hi = q["hits"].get<int>();
        EXPECT_LE(hi, s);
        // A pilot who never fired has accuracy 0, not a division by zero.
        EXPECT_NEAR(q["accuracy"].get<double>(), s > 0 ? double(hi) / s : 0.0, 1e-9);
        // A lower bound: one point per hit and 100 per kill, so 30 hits and 2 kills need a score
        // of at least 230.
        EXPECT_GE(q["score"].get<int>(), hi + 100 * q["kills"].get<int>());
        shots += s;
        hits += hi;
    }
    EXPECT_GT(shots, 0) << "the bots fought";
    EXPECT_GT(hits, 0);
}

// No HUD scene is loaded here: the match's events are there all the same, one kill-board row for
// each kill the record credits (a crash into the ground is a row of its own, credited to nobody).
TEST(BotMatchTest, WithoutAHudTheMatchStillRecordsAKillEventForEveryKill) {
    const Played p = Play(GameMode::Solo, "solo", 7, -1);
    ASSERT_TRUE(p.ok);
    int credited = 0;
    for (const json& q : p.written["participants"]) {
        credited += q["kills"].get<int>();
    }
    int rows = 0;
    for (const std::string& row : p.killBoard) {
        const std::size_t cut = row.find('>');
        ASSERT_NE(cut, std::string::npos) << row;
        // A row "A>B" counts as a kill; a crash reads "A>A" and is left out, as no participant is
        // credited with it.
        if (row.substr(0, cut) != row.substr(cut + 1)) {
            ++rows;
        }
    }
    // Without this, a match with no kills would pass by comparing 0 with 0.
    EXPECT_GT(credited, 0) << "the bots fought";
    EXPECT_EQ(rows, credited);
}

TEST(BotMatchTest, OneSeedPlaysOneMatch) {
    Played a = Play(GameMode::Solo, "solo", 11, 3);
    Played b = Play(GameMode::Solo, "solo", 11, 3);
    Played c = Play(GameMode::Solo, "solo", 12, 3);
    for (Played* p : {&a, &b, &c}) {
        ASSERT_TRUE(p->ok);
        // Wall time differs from run to run even for the same match, and the seed field would make
        // the third report differ by itself. With both removed, only the play is compared.
        p->report.erase("wallSeconds");
        p->report.erase("seed");
    }
    EXPECT_EQ(a.report["participants"].size(), 3u) << "the cap";
    EXPECT_EQ(a.report.dump(), b.report.dump());
    EXPECT_NE(a.report.dump(), c.report.dump()) << "another seed, another match";
}

TEST(BotMatchTest, TheSeatsBotAimsAsItsOwnDifficultyAndTheOthersAsTheMatch) {
    const Played p = Play(GameMode::Solo, "solo", 3, 3, "hard");
    ASSERT_TRUE(p.ok);
    int seats = 0;
    for (const json& q : p.report["participants"]) {
        seats += q["seat"].get<bool>() ? 1 : 0;
    }
    EXPECT_EQ(seats, 1) << "the first pad's bot";
    ASSERT_EQ(p.spreads.size(), 3u);
    // Play puts the seat first, so index 0 is its bot: 9.0 times 0.8 gives 7.2. A negative spread
    // on the others means they have no value of their own.
    EXPECT_FLOAT_EQ(p.spreads[0], 9.0f * 0.8f) << "Hard's spread on the Easy roster";
    EXPECT_LT(p.spreads[1], 0.0f) << "the roster's own";
    EXPECT_LT(p.spreads[2], 0.0f);
}

TEST(BotMatchTest, ATeamMatchRanksEachSideByItsResult) {
    const Played p = Play(GameMode::Team, "team", 5, -1);
    ASSERT_TRUE(p.ok);
    const json& teams = p.report["teams"];
    ASSERT_EQ(teams.size(), 2u);
    // A side missing from the record reads as an empty string here, which is neither "win" nor
    // "tie" and so fails the checks below.
    std::map<std::string, std::string> result;
    for (const json& t : teams) {
        result[t["name"]] = t["result"];
        EXPECT_EQ(t["players"], 2) << t.dump();
    }
    const bool decided = result["Red"] == "win" || result["Blue"] == "win";
    if (decided) {
        EXPECT_NE(result["Red"], result["Blue"]);
    } else {
        EXPECT_EQ(result["Red"], "tie");
        EXPECT_EQ(result["Blue"], "tie");
    }
    for (const json& q : p.report["participants"]) {
        SCOPED_TRACE(q.dump());
        ASSERT_TRUE(q["team"].is_string());
        // Ranks go by side: the winners share 1 and the losers 2, and after a tie both sides are
        // ranked 2.
        EXPECT_EQ(q["rank"], result[q["team"]] == "win" ? 1 : 2) << "a tie loses";
    }
}

TEST(BotMatchTest, ASceneWithoutAMatchEndsTheRunWithoutARecord) {
    testing::ObjectsHarness h;
    BotMatchOptions options;
    options.map = "sample";
    options.reportPath = (fs::path(RS_TEST_OUTPUT_DIR) / "bot-match-none.json").string();
    fs::remove(options.reportPath);
    bool quit = false;
    BotMatch match(h.world, options, [&quit] { quit = true; });
    h.loop.AddSystem(match);
    // No scene is loaded and no game is initialized here, so the match has nothing to run. It must
    // give up by itself within these 400 frames.
    for (int i = 0; i < 400 && !quit; ++i) {
        h.Frame();
    }
    h.loop.RemoveSystem(match);
    EXPECT_TRUE(quit);
    EXPECT_FALSE(match.ok());
    EXPECT_FALSE(fs::exists(options.reportPath));
}

}  // namespace
}  // namespace game
