// The rules of the profile, inventory, statistics and settings records.
#include <gtest/gtest.h>

#include <cmath>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/Device.h"
#include "game/data/Profile.h"

namespace game {
namespace {

// Each test starts without live records and leaves the process's records as it found them.
class RecordTest : public ::testing::Test {
protected:
    // Holds no records until a test assigns or loads them. The fixture has no scratch directory,
    // so tests that touch files create their own before the first load or save. The aliases below
    // give this one fixture a suite name per record.
    Profile profile;
};
using UserRecord = RecordTest;
using InventoryRecord = RecordTest;
using StatsRecord = RecordTest;
using SettingsRecord = RecordTest;

TEST_F(UserRecord, MapsOnlyExactLowerCaseCodesToRegions) {
    // The first six rows are the known codes. The others must all fall to None: wrong case, the
    // word "none", a leading space, an empty string and no code at all.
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
    profile.user = User::Create("Pilot", "none", 10000, 1);
    ASSERT_NE(profile.user, nullptr);
    EXPECT_EQ(profile.user->id, Device::uniqueIdentifier());
    EXPECT_EQ(profile.user->name, "Pilot");
    EXPECT_EQ(profile.user->serverRegion, "none");
    EXPECT_TRUE(profile.user->firstGame);
    EXPECT_EQ(profile.user->coin, 10000);
    EXPECT_EQ(profile.user->level, 1);
    EXPECT_EQ(profile.user->levelPoints, 0);
    EXPECT_EQ(profile.user->fileName, "user");
    EXPECT_EQ(profile.user->fileVersion, 1);
    EXPECT_TRUE(log.Has("info user -> create()"));
    // Create works in memory only; the file appears with SaveUser.
    EXPECT_FALSE(DataFile::Exists("user"));
    profile.SaveUser();
    EXPECT_TRUE(log.Has("info user -> save()"));
    // The record is dropped first, so the name checked below can only come from the file.
    profile.user.reset();
    profile.user = User::Load();
    ASSERT_NE(profile.user, nullptr);
    EXPECT_EQ(profile.user->name, "Pilot");
}

TEST_F(UserRecord, LoadOfAMissingFileLogsOnlyTheLoadLine) {
    test::ScratchDirectory scratch;
    test::LogCapture log;
    profile.user = User::Load();
    EXPECT_EQ(profile.user, nullptr);
    // The whole log is compared, not searched, which proves that a missing file brings no warning.
    EXPECT_EQ(log.text(), "info user -> load()\n");
}

TEST_F(UserRecord, LoadOfRandomBytesWarnsWithTheReadersMessage) {
    test::ScratchDirectory scratch;
    std::ofstream(scratch.engine() + "/user") << "this is not a save file";
    test::LogCapture log;
    profile.user = User::Load();
    EXPECT_EQ(profile.user, nullptr);
    // The text is rejected at its very first byte. Load reports this in the log and returns null,
    // the same result as for a missing file, so only the log tells the two apart.
    EXPECT_NE(log.text().find("warning Class loading error : at byte 0"), std::string::npos)
        << log.text();
}

TEST_F(InventoryRecord, CreateWithStartersSelectsTheFirst) {
    profile.inventory = UserInventory::Create({"heli_a", "heli_b"});
    ASSERT_NE(profile.inventory, nullptr);
    EXPECT_EQ(profile.inventory->activeObjId, "heli_a");
    ASSERT_EQ(profile.inventory->aircrafts.size(), 2u);
    // A starter aircraft begins undamaged. The outer parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(profile.inventory->aircrafts[1], (AircraftData{"heli_b", 0, false}));

    profile.inventory = UserInventory::Create({});
    // With no starters there is nothing to select, and the active id is absent rather than an
    // empty string.
    EXPECT_EQ(profile.inventory->activeObjId, std::nullopt);
    EXPECT_TRUE(profile.inventory->aircrafts.empty());
}

TEST_F(InventoryRecord, FindsAndDamagesOnlyOwnedAircraft) {
    profile.inventory = UserInventory::Create({"heli_a"});
    profile.inventory->SetDamage("heli_a", true);
    // Damaging an aircraft that is not owned does nothing; the size check at the end shows that no
    // entry is added for it.
    profile.inventory->SetDamage("heli_x", true);
    ASSERT_NE(profile.inventory->GetData("heli_a"), nullptr);
    EXPECT_TRUE(profile.inventory->GetData("heli_a")->damaged);
    EXPECT_EQ(profile.inventory->GetData("heli_x"), nullptr);
    EXPECT_EQ(profile.inventory->aircrafts.size(), 1u);
}

TEST_F(StatsRecord, AFreshRecordCountsTheFirstMatch) {
    profile.stats = UserStats::Create();
    UserStats& stats = *profile.stats;
    ASSERT_TRUE(stats.highScore.has_value());
    // A new record already has a high score, with default values, so it is present before any
    // match is played.
    EXPECT_EQ(*stats.highScore, HighScoreData{});
    EXPECT_TRUE(stats.games.empty());
    // The entry for a mode is made by its first match: games is empty before this call, and Team
    // still has no entry after it.
    stats.AddMatch(GameMode::Solo, true, 3, 120);
    GameStatsData* solo = stats.GetGame(GameMode::Solo);
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->matchCount, 1);
    EXPECT_EQ(solo->winCount, 1);
    EXPECT_EQ(solo->killCount, 3);
    EXPECT_EQ(solo->points, 120);
    EXPECT_EQ(solo->matches.size(), 1u);
    // The index points at the newest match and counts from 0, so one match gives 0.
    EXPECT_EQ(solo->lastMatchIndex, 0);
    EXPECT_EQ(stats.GetGame(GameMode::Team), nullptr);
}

TEST_F(StatsRecord, KeepsTheLastTenMatchesAsARing) {
    GameStatsData game(GameMode::Team);
    // Fills the ten slots in order, which leaves the newest match at index 9.
    for (int i = 0; i < 10; ++i) {
        game.AddMatch(false, 0, i);
    }
    EXPECT_EQ(game.matches.size(), 10u);
    EXPECT_EQ(game.lastMatchIndex, 9);
    // The eleventh match wraps from index 9 to 0 and overwrites the oldest entry; the twelfth then
    // goes to index 1.
    game.AddMatch(true, 1, 100);
    EXPECT_EQ(game.lastMatchIndex, 0);
    EXPECT_EQ(game.matches[0].points, 100);
    game.AddMatch(true, 2, 200);
    EXPECT_EQ(game.lastMatchIndex, 1);
    EXPECT_EQ(game.matches[1].points, 200);
    EXPECT_EQ(game.matches.size(), 10u);
    // The counter covers every match played, 10 + 2 = 12, although only ten are kept. It must not
    // be taken from the size of the list.
    EXPECT_EQ(game.matchCount, 12);
}

TEST_F(StatsRecord, AFileWithABrokenRingIndexStillTakesMatches) {
    GameStatsData game(GameMode::Solo);
    for (int i = 0; i < 10; ++i) {
        game.AddMatch(false, 0, i);
    }
    // Stands for a bad index read from a file. Merely adding one would give -6, outside the list,
    // so AddMatch has to bring the index back into range; the match lands in slot 0.
    game.lastMatchIndex = -7;
    game.AddMatch(true, 0, 50);
    EXPECT_EQ(game.lastMatchIndex, 0);
    EXPECT_EQ(game.matches[0].points, 50);
}

TEST_F(StatsRecord, ComputesTheRankedAndTotalFigures) {
    GameStatsData game(GameMode::Solo);
    // Without matches the averages and rates are 0 instead of a division by zero.
    EXPECT_EQ(game.GetRankedAvgPoints(), 0);
    EXPECT_EQ(game.GetRankedWinRate(), 0.0f);
    EXPECT_EQ(game.GetRankedKillRatio(), 0.0f);
    EXPECT_EQ(game.GetTotalWinRate(), 0.0f);
    game.AddMatch(true, 1, 5);
    game.AddMatch(true, 2, 5);
    game.AddMatch(false, 0, 6);
    // The average is a whole number: (5 + 5 + 6) / 3 = 16 / 3, cut to 5.
    EXPECT_EQ(game.GetRankedAvgPoints(), 5);
    EXPECT_EQ(game.GetRankedPoints(), 16);
    EXPECT_EQ(game.GetRankedWinCount(), 2);
    EXPECT_EQ(game.GetRankedKillCount(), 3);
    // The ratio is kills per match: (1 + 2 + 0) / 3 = 1.
    EXPECT_FLOAT_EQ(game.GetRankedKillRatio(), 1.0f);
    // The fourth match is a win without kills, which gives 3 wins in 4 matches and 3 kills in 4
    // matches, 0.75 for both.
    game.AddMatch(true, 0, 0);
    EXPECT_FLOAT_EQ(game.GetTotalWinRate(), 0.75f);
    EXPECT_FLOAT_EQ(game.GetTotalKillRatio(), 0.75f);

    UserStats stats;
    stats.AddMatch(GameMode::Solo, true, 0, 1);
    stats.AddMatch(GameMode::Team, true, 0, 1);
    stats.AddMatch(GameMode::Solo, true, 0, 1);
    EXPECT_EQ(stats.GetTotalMatchCount(), 3);
    // The third match reuses the Solo entry, so three matches make two entries.
    EXPECT_EQ(stats.games.size(), 2u);
}

// The rows show that 1024 still counts as small and 2048 does not. Both sizes must be small for a
// limit of 1; a row with only one size set expects 0.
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
    // The sizes are static in Device and would carry over into later tests, so they are cleared
    // here.
    Device::SetGraphicsMemorySize(std::nullopt);
    Device::SetSystemMemorySize(std::nullopt);
}

TEST_F(SettingsRecord, LoadWithoutAFileSavesTheDefaults) {
    test::ScratchDirectory scratch;
    // Two small sizes make the default texture limit 1, which can be told apart from the 0 of an
    // untouched record.
    Device::SetGraphicsMemorySize(512);
    Device::SetSystemMemorySize(1024);
    test::LogCapture log;
    profile.LoadSettings();
    // Cleared right after the load and before the first ASSERT, so a failure cannot leave the
    // sizes set for other tests.
    Device::SetGraphicsMemorySize(std::nullopt);
    Device::SetSystemMemorySize(std::nullopt);
    ASSERT_NE(profile.settings, nullptr);
    EXPECT_TRUE(profile.settingsReseted);
    // Loading leaves the settings unapplied; ApplySettings is a separate step.
    EXPECT_FALSE(profile.settingsApplied);
    // Reads the file independently, to show that the defaults were saved and not just held in
    // memory.
    const std::unique_ptr<Settings> saved = DataFile::Load<Settings>("settings");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(*saved, *profile.settings);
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
    // Comparing the whole log fixes the order: the record is created, reset to the defaults and
    // only then saved. An extra warning would fail here too.
    EXPECT_EQ(log.text(),
              "info settings -> create()\ninfo settings -> reset()\ninfo settings -> save()\n"
              "info settings -> load()\n");
}

TEST_F(SettingsRecord, AResetNotAppliedIsDiscardedByTheNextLoad) {
    test::ScratchDirectory scratch;
    // The first load finds no file and writes one, so the load after SaveSettings reads a stored
    // record and reports no reset.
    profile.LoadSettings();
    // Differs from the default of 1.0, so the checks below can tell the stored volume from a reset
    // one.
    profile.settings->soundVolume = 0.25f;
    profile.SaveSettings();
    profile.LoadSettings();
    EXPECT_FALSE(profile.settingsReseted);
    // Changes the settings in memory only. The file still holds 0.25, which the next load brings
    // back.
    profile.ResetSettings();
    EXPECT_TRUE(profile.settingsReseted);
    EXPECT_EQ(profile.settings->soundVolume, 1.0f);
    profile.LoadSettings();
    EXPECT_EQ(profile.settings->soundVolume, 0.25f);
    // A null argument is accepted, and the settings still count as applied.
    profile.ApplySettings(nullptr);
    EXPECT_TRUE(profile.settingsApplied);
}

TEST_F(SettingsRecord, CreateHoldsOnlyZerosAndTheFileName) {
    profile.settings = Settings::Create();
    // Create gives plain zeros, not the defaults: showStats is false and the difficulty Easy,
    // where a reset gives true and Normal. A record from Create therefore needs the reset before
    // it is used as settings.
    Settings expected;
    EXPECT_EQ(*profile.settings, expected);
    EXPECT_EQ(profile.settings->fileName, "settings");
    EXPECT_FALSE(profile.settings->showStats);
    EXPECT_EQ(profile.settings->difficulty, Difficulty::Easy);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// A value out of its field's range is reported and replaced by its default; the record's
// other values are kept as stored (a frame rate of 45 is not the panel's, but fine).
TEST_F(SettingsRecord, AValueOutOfRangeIsReportedAndReplacedByItsDefaultAlone) {
    test::ScratchDirectory scratch;
    // Every value set here is valid but differs from its default, so a field replaced by mistake
    // shows up in the comparison.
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
    // Each row spoils one field and names the default expected in its place. The lambdas capture
    // nothing, which lets them convert to plain function pointers. A NaN left in place would also
    // fail the comparison, since NaN is not equal to itself.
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
        // A new copy for each row keeps the damage of one case out of the next.
        Settings bad = stored;
        c.spoil(bad);
        // Save stores the bad value as it is; the range check happens on loading.
        ASSERT_TRUE(DataFile::Save(Settings::className, bad));
        test::LogCapture log;
        profile.LoadSettings();
        ASSERT_NE(profile.settings, nullptr);
        Settings expected = stored;
        c.fix(expected);
        EXPECT_EQ(*profile.settings, expected);
        // The space after the field name makes the match cover the whole name, not just the start
        // of a longer one.
        EXPECT_NE(log.text().find(std::string("warning settings: ") + c.field + " "),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("is out of range ("), std::string::npos);
    }
    // Values the panel does not offer but that work are applied as stored.
    stored.targetFrameRate = 120;
    stored.freeLookSens = 20.0f;
    ASSERT_TRUE(DataFile::Save(Settings::className, stored));
    // A new capture is needed for the last load, because those in the loop ended with their rows
    // and had warnings in them.
    test::LogCapture log;
    profile.LoadSettings();
    EXPECT_EQ(*profile.settings, stored);
    EXPECT_EQ(log.text().find("out of range"), std::string::npos) << log.text();
}

TEST_F(StatsRecord, AModeNumberTheGameDoesNotKnowIsReportedAndCountsAsNone) {
    test::ScratchDirectory scratch;
    UserStats stored;
    // This record is built directly, so it gets its high score by hand; Create would supply one.
    stored.highScore.emplace();
    stored.AddMatch(GameMode::Solo, true, 3, 120);
    // AddMatch takes the unknown number and opens an entry for it, so the file really contains
    // mode 99.
    stored.AddMatch(static_cast<GameMode>(99), false, 2, 80);
    ASSERT_TRUE(DataFile::Save(UserStats::className, stored));
    test::LogCapture log;
    profile.stats = UserStats::Load();
    ASSERT_NE(profile.stats, nullptr);
    // The entry with the unknown mode is kept, not dropped: its mode becomes None, its 80 points
    // stay, and the Solo entry beside it is unchanged.
    ASSERT_EQ(profile.stats->games.size(), 2u);
    EXPECT_EQ(profile.stats->games[0], stored.games[0]);
    EXPECT_EQ(profile.stats->games[1].mode, GameMode::None);
    EXPECT_EQ(profile.stats->games[1].points, 80);
    // The warning names the nested field and the number found in the file, which the record no
    // longer holds after loading.
    EXPECT_NE(log.text().find("warning stats: games.mode 99 is out of range"), std::string::npos)
        << log.text();
}

}  // namespace
}  // namespace game
