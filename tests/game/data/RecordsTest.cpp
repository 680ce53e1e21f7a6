// The rules of the profile, inventory, statistics and settings records.
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/Device.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"

namespace game {
namespace {

TEST(User, MapsOnlyExactLowerCaseCodesToRegions) {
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

TEST(User, CreateMakesANewProfileOfThisDeviceWithoutSaving) {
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

TEST(User, LoadOfAMissingFileLogsOnlyTheLoadLine) {
    test::ScratchDirectory scratch;
    test::LogCapture log;
    User::Load();
    EXPECT_EQ(User::active, nullptr);
    EXPECT_EQ(log.text(), "info user -> load()\n");
}

TEST(User, LoadOfRandomBytesWarnsWithTheReadersMessage) {
    test::ScratchDirectory scratch;
    std::ofstream(scratch.engine() + "/user") << "this is not a save file";
    test::LogCapture log;
    User::Load();
    EXPECT_EQ(User::active, nullptr);
    EXPECT_NE(log.text().find("warning Class loading error : at byte 0"), std::string::npos)
        << log.text();
}

TEST(UserInventory, CreateWithStartersSelectsTheFirst) {
    UserInventory::Create({"heli_a", "heli_b"});
    ASSERT_NE(UserInventory::active, nullptr);
    EXPECT_EQ(UserInventory::active->activeObjId, "heli_a");
    ASSERT_EQ(UserInventory::active->aircrafts.size(), 2u);
    EXPECT_EQ(UserInventory::active->aircrafts[1], (AircraftData{"heli_b", 0, false}));

    UserInventory::Create({});
    EXPECT_EQ(UserInventory::active->activeObjId, std::nullopt);
    EXPECT_TRUE(UserInventory::active->aircrafts.empty());
}

TEST(UserInventory, FindsAndDamagesOnlyOwnedAircraft) {
    UserInventory::Create({"heli_a"});
    UserInventory::SetDamage("heli_a", true);
    UserInventory::SetDamage("heli_x", true);
    ASSERT_NE(UserInventory::GetData("heli_a"), nullptr);
    EXPECT_TRUE(UserInventory::GetData("heli_a")->damaged);
    EXPECT_EQ(UserInventory::GetData("heli_x"), nullptr);
    EXPECT_EQ(UserInventory::active->aircrafts.size(), 1u);
}

TEST(UserStats, AFreshRecordCountsTheFirstMatch) {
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

TEST(UserStats, KeepsTheLastTenMatchesAsARing) {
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

TEST(UserStats, AFileWithABrokenRingIndexStillTakesMatches) {
    GameStatsData game(GameMode::Solo);
    for (int i = 0; i < 10; ++i) {
        game.AddMatch(false, 0, i);
    }
    game.lastMatchIndex = -7;
    game.AddMatch(true, 0, 50);
    EXPECT_EQ(game.lastMatchIndex, 0);
    EXPECT_EQ(game.matches[0].points, 50);
}

TEST(UserStats, ComputesTheRankedAndTotalFigures) {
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

TEST(Settings, TheTextureDefaultIsHalfOnlyWhenBothMemoriesAreSmall) {
    test::KeepSettings keep;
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

TEST(Settings, LoadWithoutAFileSavesTheDefaults) {
    test::KeepSettings keep;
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

TEST(Settings, AResetNotAppliedIsDiscardedByTheNextLoad) {
    test::KeepSettings keep;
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

TEST(Settings, CreateHoldsOnlyZerosAndTheFileName) {
    test::KeepSettings keep;
    Settings::Create();
    Settings expected;
    EXPECT_EQ(*Settings::active, expected);
    EXPECT_EQ(Settings::active->fileName, "settings");
    EXPECT_FALSE(Settings::active->showStats);
    EXPECT_EQ(Settings::active->difficulty, Difficulty::Easy);
}

}  // namespace
}  // namespace game
