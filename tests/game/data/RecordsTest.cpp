// The rules of the profile, inventory, statistics and settings records.
#include <gtest/gtest.h>

#include <cmath>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/Device.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "game/support/GameState.h"

namespace game {
namespace {

// Each test starts without live records and leaves the process's records as it found them.
class RecordTest : public ::testing::Test {
protected:
    test::SavedGameState state;
};
using UserRecord = RecordTest;
using InventoryRecord = RecordTest;
using StatsRecord = RecordTest;
using SettingsRecord = RecordTest;

TEST_F(UserRecord, MapsOnlyExactLowerCaseCodesToRegions) {
    const struct {
        std::optional<std::string> code;
        ServerRegion region;
    } cases[] = {
        {"eu", ServerRegion::EU},   {"us", ServerRegion::US},          {"usw", ServerRegion::USW},
        {"cae", ServerRegion::CAE}, {"rue", ServerRegion::RUE},        {"in", ServerRegion::IN},
        {"EU", ServerRegion::None}, {"none", ServerRegion::None},      {" eu", ServerRegion::None},
        {"", ServerRegion::None},   {std::nullopt, ServerRegion::None}};
    for (const auto& c : cases) {
        User user;
        user.serverRegion = c.code;
        EXPECT_EQ(user.GetServerRegion(), c.region) << c.code.value_or("null");
    }
}

TEST_F(UserRecord, CreateMakesANewProfileOfThisDeviceWithoutSaving) {
    test::ScratchDirectory scratch;
    test::LogCapture log;
    User::Create("Pilot", "none", 10000, 1);
    ASSERT_NE(User::active, nullptr);
    EXPECT_EQ(User::active->id, Device::uniqueIdentifier());
    EXPECT_EQ(User::active->name, "Pilot");
    EXPECT_EQ(User::active->serverRegion, "none");
    EXPECT_TRUE(User::active->firstGame);
    EXPECT_EQ(User::active->coin, 10000);
    EXPECT_EQ(User::active->level, 1);
    EXPECT_EQ(User::active->levelPoints, 0);
    EXPECT_EQ(User::active->fileName, "user");
    EXPECT_EQ(User::active->fileVersion, 1);
    EXPECT_TRUE(log.Has("info user -> create()"));
    EXPECT_FALSE(DataFile::Exists("user"));
    User::Save();
    EXPECT_TRUE(log.Has("info user -> save()"));
    User::active.reset();
    User::Load();
    ASSERT_NE(User::active, nullptr);
    EXPECT_EQ(User::active->name, "Pilot");
}

TEST_F(UserRecord, LoadOfAMissingFileLogsOnlyTheLoadLine) {
    test::ScratchDirectory scratch;
    test::LogCapture log;
    User::Load();
    EXPECT_EQ(User::active, nullptr);
    EXPECT_EQ(log.text(), "info user -> load()\n");
}

TEST_F(UserRecord, LoadOfRandomBytesWarnsWithTheReadersMessage) {
    test::ScratchDirectory scratch;
    std::ofstream(scratch.engine() + "/user") << "this is not a save file";
    test::LogCapture log;
    User::Load();
    EXPECT_EQ(User::active, nullptr);
    EXPECT_NE(log.text().find("warning Class loading error : at byte 0"), std::string::npos)
        << log.text();
}

TEST_F(InventoryRecord, CreateWithStartersSelectsTheFirst) {
    UserInventory::Create({"heli_a", "heli_b"});
    ASSERT_NE(UserInventory::active, nullptr);
    EXPECT_EQ(UserInventory::active->activeObjId, "heli_a");
    ASSERT_EQ(UserInventory::active->aircrafts.size(), 2u);
    EXPECT_EQ(UserInventory::active->aircrafts[1], (AircraftData{"heli_b", 0, false}));

    UserInventory::Create({});
    EXPECT_EQ(UserInventory::active->activeObjId, std::nullopt);
    EXPECT_TRUE(UserInventory::active->aircrafts.empty());
}

TEST_F(InventoryRecord, FindsAndDamagesOnlyOwnedAircraft) {
    UserInventory::Create({"heli_a"});
    UserInventory::SetDamage("heli_a", true);
    UserInventory::SetDamage("heli_x", true);
    ASSERT_NE(UserInventory::GetData("heli_a"), nullptr);
    EXPECT_TRUE(UserInventory::GetData("heli_a")->damaged);
    EXPECT_EQ(UserInventory::GetData("heli_x"), nullptr);
    EXPECT_EQ(UserInventory::active->aircrafts.size(), 1u);
}

TEST_F(StatsRecord, AFreshRecordCountsTheFirstMatch) {
    UserStats::Create();
    UserStats& stats = *UserStats::active;
    ASSERT_TRUE(stats.highScore.has_value());
    EXPECT_EQ(*stats.highScore, HighScoreData{});
    EXPECT_TRUE(stats.games.empty());
    stats.AddMatch(GameMode::Solo, true, 3, 120);
    GameStatsData* solo = stats.GetGame(GameMode::Solo);
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->matchCount, 1);
    EXPECT_EQ(solo->winCount, 1);
    EXPECT_EQ(solo->killCount, 3);
    EXPECT_EQ(solo->points, 120);
    EXPECT_EQ(solo->matches.size(), 1u);
    EXPECT_EQ(solo->lastMatchIndex, 0);
    EXPECT_EQ(stats.GetGame(GameMode::Team), nullptr);
}

TEST_F(StatsRecord, KeepsTheLastTenMatchesAsARing) {
    GameStatsData game(GameMode::Team);
    for (int i = 0; i < 10; ++i) {
        game.AddMatch(false, 0, i);
    }
    EXPECT_EQ(game.matches.size(), 10u);
    EXPECT_EQ(game.lastMatchIndex, 9);
    game.AddMatch(true, 1, 100);
    EXPECT_EQ(game.lastMatchIndex, 0);
    EXPECT_EQ(game.matches[0].points, 100);
    game.AddMatch(true, 2, 200);
    EXPECT_EQ(game.lastMatchIndex, 1);
    EXPECT_EQ(game.matches[1].points, 200);
    EXPECT_EQ(game.matches.size(), 10u);
    EXPECT_EQ(game.matchCount, 12);
}

TEST_F(StatsRecord, AFileWithABrokenRingIndexStillTakesMatches) {
    GameStatsData game(GameMode::Solo);
    for (int i = 0; i < 10; ++i) {
        game.AddMatch(false, 0, i);
    }
    game.lastMatchIndex = -7;
    game.AddMatch(true, 0, 50);
    EXPECT_EQ(game.lastMatchIndex, 0);
    EXPECT_EQ(game.matches[0].points, 50);
}

TEST_F(StatsRecord, ComputesTheRankedAndTotalFigures) {
    GameStatsData game(GameMode::Solo);
    EXPECT_EQ(game.GetRankedAvgPoints(), 0);
    EXPECT_EQ(game.GetRankedWinRate(), 0.0f);
    EXPECT_EQ(game.GetRankedKillRatio(), 0.0f);
    EXPECT_EQ(game.GetTotalWinRate(), 0.0f);
    game.AddMatch(true, 1, 5);
    game.AddMatch(true, 2, 5);
    game.AddMatch(false, 0, 6);
    EXPECT_EQ(game.GetRankedAvgPoints(), 5);
    EXPECT_EQ(game.GetRankedPoints(), 16);
    EXPECT_EQ(game.GetRankedWinCount(), 2);
    EXPECT_EQ(game.GetRankedKillCount(), 3);
    EXPECT_FLOAT_EQ(game.GetRankedKillRatio(), 1.0f);
    game.AddMatch(true, 0, 0);
    EXPECT_FLOAT_EQ(game.GetTotalWinRate(), 0.75f);
    EXPECT_FLOAT_EQ(game.GetTotalKillRatio(), 0.75f);

    UserStats stats;
    stats.AddMatch(GameMode::Solo, true, 0, 1);
    stats.AddMatch(GameMode::Team, true, 0, 1);
    stats.AddMatch(GameMode::Solo, true, 0, 1);
    EXPECT_EQ(stats.GetTotalMatchCount(), 3);
    EXPECT_EQ(stats.games.size(), 2u);
}

TEST_F(SettingsRecord, TheTextureDefaultIsHalfOnlyWhenBothMemoriesAreSmall) {
    const struct {
        std::optional<int> graphics;
        std::optional<int> system;
        int limit;
    } cases[] = {{512, 1024, 1},  {512, 2048, 0},         {2048, 512, 0},
                 {1024, 1024, 1}, {std::nullopt, 512, 0}, {512, std::nullopt, 0}};
    for (const auto& c : cases) {
        Device::SetGraphicsMemorySize(c.graphics);
        Device::SetSystemMemorySize(c.system);
        EXPECT_EQ(Settings::DefaultTextureLimit(), c.limit)
            << c.graphics.value_or(-1) << " / " << c.system.value_or(-1);
    }
    Device::SetGraphicsMemorySize(std::nullopt);
    Device::SetSystemMemorySize(std::nullopt);
}

TEST_F(SettingsRecord, LoadWithoutAFileSavesTheDefaults) {
    test::ScratchDirectory scratch;
    Device::SetGraphicsMemorySize(512);
    Device::SetSystemMemorySize(1024);
    test::LogCapture log;
    Settings::Load();
    Device::SetGraphicsMemorySize(std::nullopt);
    Device::SetSystemMemorySize(std::nullopt);
    ASSERT_NE(Settings::active, nullptr);
    EXPECT_TRUE(Settings::isReseted);
    EXPECT_FALSE(Settings::isApplied);
    const std::unique_ptr<Settings> saved = DataFile::Load<Settings>("settings");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(*saved, *Settings::active);
    EXPECT_TRUE(saved->showStats);
    EXPECT_EQ(saved->targetFrameRate, 50);
    EXPECT_EQ(saved->masterTextureLimit, 1);
    EXPECT_EQ(saved->soundVolume, 1.0f);
    EXPECT_TRUE(saved->soundActive);
    EXPECT_TRUE(saved->musicActive);
    EXPECT_EQ(saved->crosshairColor, 1);
    EXPECT_EQ(saved->normalAimSens, 3.0f);
    EXPECT_EQ(saved->zoomAimSens, 2.0f);
    EXPECT_EQ(saved->freeLookSens, 9.0f);
    EXPECT_EQ(saved->difficulty, Difficulty::Normal);
    EXPECT_EQ(log.text(),
              "info settings -> create()\ninfo settings -> reset()\ninfo settings -> save()\n"
              "info settings -> load()\n");
}

TEST_F(SettingsRecord, AResetNotAppliedIsDiscardedByTheNextLoad) {
    test::ScratchDirectory scratch;
    Settings::Load();
    Settings::active->soundVolume = 0.25f;
    Settings::Save();
    Settings::Load();
    EXPECT_FALSE(Settings::isReseted);
    Settings::Reset();
    EXPECT_TRUE(Settings::isReseted);
    EXPECT_EQ(Settings::active->soundVolume, 1.0f);
    Settings::Load();
    EXPECT_EQ(Settings::active->soundVolume, 0.25f);
    Settings::Apply(nullptr);
    EXPECT_TRUE(Settings::isApplied);
}

TEST_F(SettingsRecord, CreateHoldsOnlyZerosAndTheFileName) {
    Settings::Create();
    Settings expected;
    EXPECT_EQ(*Settings::active, expected);
    EXPECT_EQ(Settings::active->fileName, "settings");
    EXPECT_FALSE(Settings::active->showStats);
    EXPECT_EQ(Settings::active->difficulty, Difficulty::Easy);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// A value out of its field's range is reported and replaced by its default; the record's
// other values are kept as stored (a frame rate of 45 is not the panel's, but fine).
TEST_F(SettingsRecord, AValueOutOfRangeIsReportedAndReplacedByItsDefaultAlone) {
    test::ScratchDirectory scratch;
    Settings stored;
    stored.showStats = false;
    stored.targetFrameRate = 45;
    stored.masterTextureLimit = 2;
    stored.soundVolume = 0.25f;
    stored.crosshairColor = 3;
    stored.normalAimSens = 4.0f;
    stored.zoomAimSens = 1.5f;
    stored.freeLookSens = 12.0f;
    stored.difficulty = Difficulty::Hard;
    const struct {
        const char* field;
        void (*spoil)(Settings&);
        void (*fix)(Settings&);  // the default put back
    } cases[] = {
        {"soundVolume", [](Settings& s) { s.soundVolume = std::nanf(""); },
         [](Settings& s) { s.soundVolume = 1.0f; }},
        {"targetFrameRate", [](Settings& s) { s.targetFrameRate = -2147483647 - 1; },
         [](Settings& s) { s.targetFrameRate = 50; }},
        {"crosshairColor", [](Settings& s) { s.crosshairColor = 99; },
         [](Settings& s) { s.crosshairColor = 1; }},
        {"difficulty", [](Settings& s) { s.difficulty = static_cast<Difficulty>(99); },
         [](Settings& s) { s.difficulty = Difficulty::Normal; }},
        {"masterTextureLimit", [](Settings& s) { s.masterTextureLimit = -1; },
         [](Settings& s) { s.masterTextureLimit = Settings::DefaultTextureLimit(); }},
        {"freeLookSens", [](Settings& s) { s.freeLookSens = INFINITY; },
         [](Settings& s) { s.freeLookSens = 9.0f; }},
        {"zoomAimSens", [](Settings& s) { s.zoomAimSens = -3.0f; },
         [](Settings& s) { s.zoomAimSens = 2.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Settings bad = stored;
        c.spoil(bad);
        ASSERT_TRUE(DataFile::Save(Settings::className, bad));
        test::LogCapture log;
        Settings::Load();
        ASSERT_NE(Settings::active, nullptr);
        Settings expected = stored;
        c.fix(expected);
        EXPECT_EQ(*Settings::active, expected);
        EXPECT_NE(log.text().find(std::string("warning settings: ") + c.field + " "),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("is out of range ("), std::string::npos);
    }
    // Values the panel does not offer but that work are applied as stored.
    stored.targetFrameRate = 120;
    stored.freeLookSens = 20.0f;
    ASSERT_TRUE(DataFile::Save(Settings::className, stored));
    test::LogCapture log;
    Settings::Load();
    EXPECT_EQ(*Settings::active, stored);
    EXPECT_EQ(log.text().find("out of range"), std::string::npos) << log.text();
}

TEST_F(StatsRecord, AModeNumberTheGameDoesNotKnowIsReportedAndCountsAsNone) {
    test::ScratchDirectory scratch;
    UserStats stored;
    stored.highScore.emplace();
    stored.AddMatch(GameMode::Solo, true, 3, 120);
    stored.AddMatch(static_cast<GameMode>(99), false, 2, 80);
    ASSERT_TRUE(DataFile::Save(UserStats::className, stored));
    test::LogCapture log;
    UserStats::Load();
    ASSERT_NE(UserStats::active, nullptr);
    ASSERT_EQ(UserStats::active->games.size(), 2u);
    EXPECT_EQ(UserStats::active->games[0], stored.games[0]);
    EXPECT_EQ(UserStats::active->games[1].mode, GameMode::None);
    EXPECT_EQ(UserStats::active->games[1].points, 80);
    EXPECT_NE(log.text().find("warning stats: games.mode 99 is out of range"), std::string::npos)
        << log.text();
}

}  // namespace
}  // namespace game
