// The profile as the one owner of the saved records: each change saves at once and bumps the
// revision once, a refused one leaves memory, files and revision alone, and two worlds keep two
// profiles apart.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/scene/Scene.h"
#include "game/data/DataFile.h"
#include "game/data/Profile.h"

namespace game {
namespace {

// The largest value coin and levelPoints can hold, and the point where a credit stops.
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();

// Starts each test with records in memory that match the files in its own scratch directory.
// Assigning the records and saving them directly does not count as a change, so the revision is
// still 0 when a test begins.
class ProfileTest : public ::testing::Test {
protected:
    // A saved profile of 1000 coins at level 1 owning heli_a (damaged) and heli_b.
    ProfileTest() {
        // The amounts in the tests lean on this balance: 1000 can just be spent, 1001 cannot.
        profile.user = User::Create("Pilot", "none", 1000, 1);
        profile.stats = UserStats::Create();
        profile.inventory = UserInventory::Create({"heli_a", "heli_b"});
        profile.inventory->SetDamage("heli_a", true);
        profile.SaveUser();
        profile.SaveStats();
        profile.SaveInventory();
    }
    // Returns the raw file contents, so a test can tell that a file was not altered without
    // parsing it.
    std::vector<std::uint8_t> Bytes(std::string_view file) const {
        return test::ReadBytes(DataFile::GetPath(file));
    }

    test::ScratchDirectory scratch;
    Profile profile;
};

TEST_F(ProfileTest, EachChangeIsSavedAtOnceAndBumpsTheRevisionOnce) {
    // One row of the table: the change must return true, and the check then reads the files
    // instead of the profile in memory.
    struct Case {
        const char* name;
        std::function<bool(Profile&)> change;
        // What the files hold afterwards, read back as the next start would read them.
        std::function<void()> saved;
    };
    const Case cases[] = {
        {"credit", [](Profile& p) { return p.Credit(250); },
         [] {
             // The reward counts twice: 1000 + 250 = 1250 coins, and the same 250 on top of 0
             // level points.
             EXPECT_EQ(User::Load()->coin, 1250);
             EXPECT_EQ(User::Load()->levelPoints, 250);
         }},
        {"spend", [](Profile& p) { return p.Spend(1000); },
         [] { EXPECT_EQ(User::Load()->coin, 0); }},
        {"mark damaged", [](Profile& p) { return p.MarkDamaged("heli_b"); },
         [] { EXPECT_TRUE(UserInventory::Load()->GetData("heli_b")->damaged); }},
        {"repair by coins", [](Profile& p) { return p.Repair("heli_a", 400); },
         [] {
             // A paid repair touches two records, 1000 - 400 = 600 coins and the cleared damage,
             // yet it still counts as one revision.
             EXPECT_EQ(User::Load()->coin, 600);
             EXPECT_FALSE(UserInventory::Load()->GetData("heli_a")->damaged);
         }},
        {"repair by video", [](Profile& p) { return p.Repair("heli_a", 0); },
         [] {
             // A price of 0 repairs the aircraft and leaves the balance at 1000.
             EXPECT_EQ(User::Load()->coin, 1000);
             EXPECT_FALSE(UserInventory::Load()->GetData("heli_a")->damaged);
         }},
        {"buy", [](Profile& p) { return p.Buy("heli_c", 1000); },
         [] {
             // A price equal to the whole balance is accepted and leaves 0.
             EXPECT_EQ(User::Load()->coin, 0);
             const auto inventory = UserInventory::Load();
             // The size is asserted first because back() on an empty list is undefined. A failed
             // ASSERT leaves only this lambda.
             ASSERT_EQ(inventory->aircrafts.size(), 3u);
             EXPECT_EQ(inventory->aircrafts.back().id, "heli_c");
             EXPECT_EQ(inventory->activeObjId, "heli_a") << "buying is not selecting";
         }},
        {"match", [](Profile& p) { return p.AddMatch(GameMode::Solo, true, 3, 120); },
         [] {
             const auto stats = UserStats::Load();
             ASSERT_NE(stats->GetGame(GameMode::Solo), nullptr);
             EXPECT_EQ(stats->GetGame(GameMode::Solo)->matchCount, 1);
         }},
        {"high score",
         [](Profile& p) {
             return p.SetHighScore({4, 9, 300});
         },
         [] {
             // The extra parentheses keep the commas inside the braces from splitting the macro's
             // arguments.
             EXPECT_EQ(UserStats::Load()->highScore, (HighScoreData{4, 9, 300}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a new profile read from the files, so the fixture's own records stay
        // unchanged and can restore the files afterwards.
        Profile p;
        p.user = User::Load();
        p.stats = UserStats::Load();
        p.inventory = UserInventory::Load();
        const std::uint64_t before = p.revision();
        EXPECT_TRUE(c.change(p));
        EXPECT_EQ(p.revision(), before + 1);
        c.saved();
        // Put the files back for the next case.
        profile.SaveUser();
        profile.SaveStats();
        profile.SaveInventory();
    }
}

TEST_F(ProfileTest, ARefusedChangeLeavesTheRecordsTheFilesAndTheRevisionAlone) {
    struct Case {
        const char* name;
        std::function<bool(Profile&)> change;
    };
    // Each row breaks one rule only. Buying heli_b for 10 is affordable, so ownership alone
    // refuses it, and heli_x is repaired for 0 so that coins cannot be the reason.
    const Case cases[] = {
        {"spend more than the balance", [](Profile& p) { return p.Spend(1001); }},
        {"spend a negative amount", [](Profile& p) { return p.Spend(-5); }},
        {"credit a negative reward", [](Profile& p) { return p.Credit(-5); }},
        {"buy with too few coins", [](Profile& p) { return p.Buy("heli_c", 1001); }},
        {"buy an owned aircraft", [](Profile& p) { return p.Buy("heli_b", 10); }},
        {"repair with too few coins", [](Profile& p) { return p.Repair("heli_a", 1001); }},
        {"repair an aircraft not owned", [](Profile& p) { return p.Repair("heli_x", 0); }},
        {"damage an aircraft not owned", [](Profile& p) { return p.MarkDamaged("heli_x"); }},
    };
    // These are copies of the records, not pointers, so a change made in place shows up in the
    // comparisons below.
    const User user = *profile.user;
    const UserInventory inventory = *profile.inventory;
    const std::vector<std::uint8_t> userFile = Bytes("user");
    const std::vector<std::uint8_t> inventoryFile = Bytes("inventory");
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.change(profile));
        // All cases share one profile, so the count must still be 0 after every row.
        EXPECT_EQ(profile.revision(), 0u);
        EXPECT_EQ(*profile.user, user);
        EXPECT_EQ(*profile.inventory, inventory);
        EXPECT_EQ(Bytes("user"), userFile);
        EXPECT_EQ(Bytes("inventory"), inventoryFile);
    }
    // A save that wrote identical bytes would pass the file comparisons, but it would leave this
    // line in the log. The capture starts after the fixture's own saves.
    EXPECT_EQ(log.text().find("-> save()"), std::string::npos) << log.text();
}

TEST_F(ProfileTest, WithoutRecordsEveryChangeIsRefused) {
    Profile empty;
    EXPECT_FALSE(empty.Credit(10));
    // Amounts of 0 cannot fail for lack of coins, so the missing record is what refuses them.
    EXPECT_FALSE(empty.Spend(0));
    EXPECT_FALSE(empty.MarkDamaged("heli_a"));
    EXPECT_FALSE(empty.Repair("heli_a", 0));
    EXPECT_FALSE(empty.Buy("heli_a", 0));
    EXPECT_FALSE(empty.AddMatch(GameMode::Solo, true, 1, 1));
    EXPECT_FALSE(empty.SetHighScore({1, 1, 1}));
    EXPECT_EQ(empty.revision(), 0u);
}

TEST_F(ProfileTest, ACreditStopsAtTheTopInsteadOfWrapping) {
    // Only 10 more coins fit below the top, and the credit of kTop would overflow a 32-bit sum.
    // The balance is held at kTop and the credit still returns true.
    profile.user->coin = kTop - 10;
    profile.user->levelPoints = kTop;
    EXPECT_TRUE(profile.Credit(kTop));
    EXPECT_EQ(profile.user->coin, kTop);
    EXPECT_EQ(profile.user->levelPoints, kTop);
    EXPECT_EQ(User::Load()->coin, kTop);
}

TEST_F(ProfileTest, LoadReadsTheFourFilesOnceAndAlwaysLeavesSettings) {
    Profile loaded;
    loaded.Load();
    ASSERT_TRUE(loaded.user && loaded.stats && loaded.inventory && loaded.settings);
    EXPECT_EQ(*loaded.user, *profile.user);
    EXPECT_EQ(*loaded.inventory, *profile.inventory);
    // The fixture saves three records but no settings, so Load has to supply them.
    EXPECT_TRUE(loaded.settingsReseted) << "no settings file: defaults, saved";
    EXPECT_TRUE(DataFile::Exists("settings"));
    // Loading does not count as a change, even though it wrote the settings file here.
    EXPECT_EQ(loaded.revision(), 0u);
}

// A component that only asks its world for the profile.
class ProfileReader : public engine::Component {};

TEST_F(ProfileTest, TwoWorldsKeepTheirOwnProfiles) {
    engine::World first;
    engine::World second;
    // The helper ties a profile to the world it is given, and Profile::Of later finds it by way of
    // a component of that world.
    test::WorldProfile mine(first);
    test::WorldProfile theirs(second);
    mine.user = User::Create("Mine", "none", 100, 1);
    theirs.user = User::Create("Theirs", "none", 100, 1);
    auto* inFirst = first.CreateObject("Reader")->AddComponent<ProfileReader>();
    auto* inSecond = second.CreateObject("Reader")->AddComponent<ProfileReader>();
    ASSERT_EQ(Profile::Of(*inFirst), &mine);
    ASSERT_EQ(Profile::Of(*inSecond), &theirs);
    // The credit goes through the component: 100 + 50 = 150 in the first world, while the second
    // keeps 100 and revision 0.
    EXPECT_TRUE(Profile::Of(*inFirst)->Credit(50));
    EXPECT_EQ(mine.user->coin, 150);
    EXPECT_EQ(theirs.user->coin, 100);
    EXPECT_EQ(theirs.revision(), 0u);
    engine::World none;
    auto* alone = none.CreateObject("Reader")->AddComponent<ProfileReader>();
    // A world without a profile gives null for both lookups, so callers have to be ready for it.
    EXPECT_EQ(Profile::Of(*alone), nullptr);
    EXPECT_EQ(Profile::SettingsOf(*alone), nullptr);
}

}  // namespace
}  // namespace game
