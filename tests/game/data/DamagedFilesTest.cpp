// Save files that cannot be used as they are: damaged ones are kept aside, unreadable ones are
// left alone, and nothing is ever saved over a file that could not be kept.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/Profile.h"
#include "game/data/SavedRecords.h"
#include "nrbf/Nrbf.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using test::Fixture;

class DamagedFiles : public ::testing::Test {
protected:
    void Put(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(DataFile::GetPath(file), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Bytes(const std::string& file) const {
        return test::ReadBytes(DataFile::GetPath(file));
    }

    test::ScratchDirectory scratch;
    Profile profile;
};

// The fixture's bytes with the first occurrence of one text replaced by another of its length.
std::vector<std::uint8_t> Replaced(std::vector<std::uint8_t> bytes, std::string_view from,
                                   std::string_view to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end()) << from;
    if (at != bytes.end()) {
        std::copy(to.begin(), to.end(), at);
    }
    return bytes;
}

// The fixture written again without one member of the class named.
std::vector<std::uint8_t> Without(const std::string& fixture, const std::string& className,
                                  const std::string& member) {
    nrbf::Graph graph = nrbf::Read(Fixture(fixture));
    for (std::uint32_t i = 0; i < graph.layouts.size(); ++i) {
        nrbf::ClassLayout& layout = graph.layouts[i];
        const int index = layout.FindMember(member);
        if (layout.name != className || index < 0) {
            continue;
        }
        const auto at = static_cast<std::size_t>(index);
        layout.memberNames.erase(layout.memberNames.begin() + index);
        layout.memberTypes.erase(layout.memberTypes.begin() + index);
        for (nrbf::Node& node : graph.nodes) {
            if (node.kind == nrbf::NodeKind::Class && node.layout == i) {
                node.values.erase(node.values.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }
    return nrbf::Write(graph);
}

// A member renamed, added or left out makes the record damaged: the game keeps the file aside
// instead of loading a record that lost a value, and the tool's check says so.
TEST_F(DamagedFiles, ARecordWithAnUnknownOrMissingMemberIsDamaged) {
    const struct {
        const char* name;
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"coin renamed coim", "user", Replaced(Fixture("user"), "coin", "coim"),
         "User.coim: not a member of this record"},
        {"coin left out", "user", Without("user", "User", "coin"), "User.coin: missing"},
        {"an aircraft's skin renamed", "inventory",
         Replaced(Fixture("inventory"), "skinId", "skinIx"), "skinIx: not a member"},
        {"a match without kills", "stats", Without("stats", "MatchStatsData", "kills"),
         "kills: missing"},
        {"settings without the volume", "settings", Without("settings", "Settings", "soundVolume"),
         "Settings.soundVolume: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.file, c.bytes);
        const SavedRecordKind* kind = FindSavedRecordKind(c.file);
        ASSERT_NE(kind, nullptr);
        engine::LoadError error;
        EXPECT_FALSE(kind->Check(c.bytes, c.file, error));
        EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.message;

        test::LogCapture log;
        std::string loaded = "loaded";
        if (std::string_view(c.file) == "user") {
            profile.user = User::Load();
            loaded = profile.user ? "loaded" : "";
        } else if (std::string_view(c.file) == "inventory") {
            profile.inventory = UserInventory::Load();
            loaded = profile.inventory ? "loaded" : "";
        } else if (std::string_view(c.file) == "stats") {
            profile.stats = UserStats::Load();
            loaded = profile.stats ? "loaded" : "";
        } else {
            loaded = DataFile::Load<Settings>(c.file) ? "loaded" : "";
        }
        EXPECT_EQ(loaded, "");
        EXPECT_NE(log.text().find("warning Class loading error : "), std::string::npos);
        EXPECT_EQ(Bytes(std::string(c.file) + ".damaged"), c.bytes);
        fs::remove(DataFile::GetPath(std::string(c.file) + ".damaged"));
    }
}

TEST_F(DamagedFiles, TheFixturesStillLoadAndAStatisticsFileMayLackTheHighScore) {
    for (const char* file : {"user", "user_nullname", "user_unicode", "user_trailing", "inventory",
                             "inventory_empty", "stats", "stats_nohighscore"}) {
        SCOPED_TRACE(file);
        const SavedRecordKind* kind =
            FindSavedRecordKind(std::string_view(file).substr(0, std::string_view(file).find('_')));
        ASSERT_NE(kind, nullptr);
        engine::LoadError error;
        EXPECT_TRUE(kind->Check(Fixture(file), file, error)) << error.message;
    }
    Put("stats", Without("stats_nohighscore", "UserStats", "highScore"));
    profile.stats = UserStats::Load();
    ASSERT_NE(profile.stats, nullptr);
    EXPECT_EQ(profile.stats->highScore, HighScoreData{});
}

TEST_F(DamagedFiles, EachDamagedFileIsKeptBesideTheOlderOnes) {
    const std::vector<std::vector<std::uint8_t>> damaged = {{1, 2, 3}, {4, 5}, {6}};
    for (const auto& bytes : damaged) {
        Put("user", bytes);
        profile.user = User::Load();
        EXPECT_EQ(profile.user, nullptr);
    }
    EXPECT_EQ(Bytes("user.damaged"), damaged[0]);
    EXPECT_EQ(Bytes("user.damaged.1"), damaged[1]);
    EXPECT_EQ(Bytes("user.damaged.2"), damaged[2]);
    EXPECT_FALSE(fs::exists(DataFile::GetPath("user")));
}

// Root may rename anywhere, so the read-only folder is a rename that fails.
int FailRename(const char*, const char*) {
    errno = EROFS;
    return -1;
}

TEST_F(DamagedFiles, ADamagedFileThatCannotBeKeptIsNeverSavedOver) {
    const std::vector<std::uint8_t> damaged =
        Replaced(Fixture("settings"), "showStats", "showStatz");
    Put("settings", damaged);
    test::LogCapture log;
    const DataFileCalls normal = DataFile::calls;
    DataFile::calls.rename = &FailRename;
    profile.LoadSettings();
    DataFile::calls = normal;

    // Play goes on with defaults in memory; the file stays as it was, through later saves too.
    ASSERT_NE(profile.settings, nullptr);
    EXPECT_EQ(profile.settings->targetFrameRate, 50);
    profile.SaveSettings();
    EXPECT_EQ(Bytes("settings"), damaged);
    EXPECT_NE(log.text().find("warning couldn't keep the damaged file"), std::string::npos);
    EXPECT_NE(log.text().find("warning not saved over "), std::string::npos) << log.text();
}

// A file the game cannot open is not damage: it stays where it is, unrenamed, and a profile
// that cannot be read keeps profile creation from replacing the statistics and inventory.
TEST_F(DamagedFiles, AFileThatCannotBeOpenedIsLeftAloneAndNothingIsSavedOverTheOthers) {
    const struct {
        const char* name;
        bool needsNonRoot;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a directory where the file belongs", false,
         [](const std::string& path) { fs::create_directory(path); }},
        {"a file without permissions", true,
         [](const std::string& path) {
             fs::copy_file(test::FixturePath("user"), path);
             ::chmod(path.c_str(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue;  // root opens it anyway; the directory case covers the same path
        }
        test::ScratchDirectory own;
        Put("stats", Fixture("stats"));
        Put("inventory", Fixture("inventory"));
        c.make(DataFile::GetPath("user"));
        test::LogCapture log;
        profile.user = User::Load();
        profile.stats = UserStats::Load();
        profile.inventory = UserInventory::Load();
        EXPECT_EQ(profile.user, nullptr);
        EXPECT_NE(log.text().find("warning Class loading error : cannot "), std::string::npos)
            << log.text();
        EXPECT_FALSE(fs::exists(DataFile::GetPath("user.damaged")));

        // What profile creation's Next does.
        profile.user = User::Create("Pilot", "none", 10000, 1);
        profile.SaveUser();
        profile.stats = UserStats::Create();
        profile.SaveStats();
        profile.inventory = UserInventory::Create({"heli_x"});
        profile.SaveInventory();
        EXPECT_EQ(Bytes("stats"), Fixture("stats"));
        EXPECT_EQ(Bytes("inventory"), Fixture("inventory"));
        EXPECT_FALSE(fs::is_regular_file(DataFile::GetPath("user")));
        ::chmod(DataFile::GetPath("user").c_str(), 0600);
    }
}

// A file-size limit fails the save (it does not kill the game) and no temporary file stays.
TEST(FailedSave, AFileSizeLimitFailsTheSaveAndLeavesNoTemporaryFile) {
    test::ScratchDirectory scratch;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit tight{};
        getrlimit(RLIMIT_FSIZE, &tight);
        tight.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &tight);
        UserInventory big;
        for (int i = 0; i < 20; ++i) {
            big.aircrafts.push_back({"heli_" + std::to_string(i), i, false});
        }
        ::_exit(DataFile::Save(UserInventory::className, big) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status))
        << "the save was killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
    EXPECT_TRUE(fs::is_empty(scratch.engine())) << "a temporary file was left behind";
}

}  // namespace
}  // namespace game
