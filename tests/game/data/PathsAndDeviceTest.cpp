// Choosing the data directory, raw-byte saves with fallback, text files and the device facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/DataPath.h"
#include "game/data/Device.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch directory and an application identifier that matches the folders
// the test creates. A device folder counts only when its path contains that identifier, so the
// literal in SetUp and the paths in the tests have to change together.
class DevicePaths : public ::testing::Test {
protected:
    // The identifier is static and outlives the fixture, so TearDown sets another one for the
    // tests that follow.
    void SetUp() override { DataPath::SetApplicationIdentifier("com.example.heli"); }
    void TearDown() override { DataPath::SetApplicationIdentifier("com.rotorstorm.game"); }

    // Maps a device path into the scratch tree: "mnt/sdcard" becomes scratch.path +
    // "/device/mnt/sdcard". Pass it without a leading slash, as the slash is added here.
    std::string Device(const std::string& relative) const {
        return scratch.path + "/device/" + relative;
    }

    test::ScratchDirectory scratch;
};

TEST_F(DevicePaths, OnADesktopOnlyTheEngineDirectoryIsUsed) {
    EXPECT_EQ(DataPath::persistentDataPathInternal(), std::nullopt);
    EXPECT_EQ(DataPath::persistentDataPathExternal(), std::nullopt);
    EXPECT_EQ(DataPath::persistentDataPaths(), std::vector<std::string>{scratch.engine()});
    EXPECT_EQ(DataPath::persistentDataPath(), scratch.engine());
    EXPECT_EQ(DataFile::GetPath("user"), scratch.engine() + "/user");
}

TEST_F(DevicePaths, AWritableInternalFolderComesFirstThenExternalThenTheEngines) {
    // The internal folder already has its "files" directory, while the external one stops at the
    // package folder. The lookup must therefore create the second "files" itself, which the log
    // line below confirms.
    fs::create_directories(Device("storage/emulated/0/Android/data/com.example.heli/files"));
    fs::create_directories(Device("mnt/sdcard/Android/data/com.example.heli"));
    // The capture must be open before the list is first asked for, because the directory is
    // created and logged during that call.
    test::LogCapture log;
    const std::vector<std::string> expected = {
        Device("storage/emulated/0/Android/data/com.example.heli/files"),
        Device("mnt/sdcard/Android/data/com.example.heli/files"), scratch.engine()};
    EXPECT_EQ(DataPath::persistentDataPaths(), expected);
    EXPECT_TRUE(log.Has("info creating directory: " +
                        Device("mnt/sdcard/Android/data/com.example.heli/files")))
        << log.text();
    // No "user" file exists yet, so the path falls to the first directory of the list.
    EXPECT_EQ(DataFile::GetPath("user"), expected[0] + "/user");
}

TEST_F(DevicePaths, TheListIsComputedOnceForTheProcess) {
    EXPECT_EQ(DataPath::persistentDataPaths().size(), 1u);
    // This folder would qualify, but the list is already fixed at one entry. Only Reset makes the
    // next call look again and find two: this folder and the engine directory.
    fs::create_directories(Device("data/data/com.example.heli"));
    EXPECT_EQ(DataPath::persistentDataPaths().size(), 1u);
    DataPath::Reset();
    EXPECT_EQ(DataPath::persistentDataPaths().size(), 2u);
}

TEST_F(DevicePaths, SaveDataWritesWhereTheFileAlreadyIs) {
    fs::create_directories(Device("data/data/com.example.heli/files"));
    const std::vector<std::uint8_t> old = {1, 2, 3};
    const std::vector<std::uint8_t> bytes = {4, 5};
    // The file is put in the second directory of the list, so a save that simply took the first
    // would be noticed. The temporary stream closes at the end of the statement, which puts the
    // bytes on disk before the lookup.
    std::ofstream(scratch.engine() + "/blob") << "old";
    ASSERT_EQ(DataPath::persistentDataPaths().size(), 2u);
    EXPECT_EQ(DataPath::GetPersistentFile("blob"), scratch.engine() + "/blob");
    EXPECT_TRUE(DataPath::SaveData("blob", bytes));
    EXPECT_EQ(test::ReadBytes(scratch.engine() + "/blob"), bytes);
    EXPECT_FALSE(fs::exists(Device("data/data/com.example.heli/files/blob")));

    // This name exists in neither directory, so the first one takes it, and the missing "sub"
    // folder is created on the way.
    EXPECT_TRUE(DataPath::SaveData("sub/new", old));
    EXPECT_EQ(test::ReadBytes(Device("data/data/com.example.heli/files/sub/new")), old);
    // An empty name finds no file, even though both directories exist.
    EXPECT_EQ(DataPath::GetPersistentFile(""), std::nullopt);
}

TEST_F(DevicePaths, SaveDataFallsBackAndReportsWhenNothingTakesTheBytes) {
    // A directory in the way of the file makes every write fail.
    fs::create_directories(scratch.engine() + "/blocked/inner");
    test::LogCapture log;
    EXPECT_FALSE(DataPath::SaveData("blocked", std::vector<std::uint8_t>{1}, 0));
    EXPECT_TRUE(log.Has("warning couldn't save data to: " + scratch.engine() + "/blocked"));
    EXPECT_TRUE(log.Has("warning couldn't save data to any persistent data path"));
}

// The sources are set from the weakest to the strongest and the weaker ones stay set, so each
// expectation shows that the newer source wins.
TEST(DataPath, TheEngineDirectoryFollowsOptionThenEnvironmentThenXdg) {
    const char* home = std::getenv("HOME");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    ::unsetenv("ROTORSTORM_DATA_DIR");
    // An empty override switches the option off, which lets the environment decide.
    DataPath::SetDataDirectoryOverride({});
    EXPECT_EQ(DataPath::engineDataPath(), "/tmp/xdg-test/rotorstorm");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME is passed over in favour of the home directory. Without HOME there
    // is nothing to compare, and a std::string must not be built from null.
    if (home != nullptr) {
        EXPECT_EQ(DataPath::engineDataPath(), std::string(home) + "/.local/share/rotorstorm");
    }
    ::setenv("ROTORSTORM_DATA_DIR", "/tmp/rs-env-test", 1);
    EXPECT_EQ(DataPath::engineDataPath(), "/tmp/rs-env-test");
    DataPath::SetDataDirectoryOverride("/tmp/rs-option-test");
    EXPECT_EQ(DataPath::engineDataPath(), "/tmp/rs-option-test");
    DataPath::SetDataDirectoryOverride({});
    ::unsetenv("ROTORSTORM_DATA_DIR");
    ::unsetenv("XDG_DATA_HOME");
    // The lookups may have created these directories; remove_all accepts a path that does not
    // exist.
    for (const char* dir : {"/tmp/xdg-test", "/tmp/rs-env-test", "/tmp/rs-option-test"}) {
        fs::remove_all(dir);
    }
}

TEST(DataPath, ADirectoryIsWritableOnlyWhenItExists) {
    test::ScratchDirectory scratch;
    EXPECT_TRUE(DataPath::IsDirectoryWritable(scratch.engine()));
    EXPECT_FALSE(DataPath::IsDirectoryWritable(scratch.path + "/nowhere"));
    // A default-built directory_iterator is the end, so the distance is the number of entries left
    // in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.engine()), fs::directory_iterator()), 0)
        << "the probe file was left behind";
}

TEST(DataFile, SavesAndLoadsOneLineOfText) {
    test::ScratchDirectory scratch;
    EXPECT_EQ(DataFile::Load("note"), "");
    DataFile::Save("note", "abc");
    EXPECT_TRUE(DataFile::Exists("note"));
    EXPECT_EQ(DataFile::Load("note"), "abc");
    DataFile::Delete("note");
    // The second call meets a file that is already gone and must do no harm.
    DataFile::Delete("note");
    EXPECT_FALSE(DataFile::Exists("note"));
}

TEST(Device, DerivesAStableIdentifierWithoutRevealingTheMachineId) {
    test::ScratchDirectory scratch;
    const std::string machineId = "0123456789abcdef0123456789abcdef";
    const std::string id = Device::uniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, machineId);
    // Reset drops the remembered identifier, so the next call has to derive the same one again.
    Device::Reset();
    EXPECT_EQ(Device::uniqueIdentifier(), id);
    std::ofstream(scratch.path + "/other-id") << "fedcba9876543210fedcba9876543210\n";
    // No Reset follows: changing the path must be enough for the next call to use the new file.
    Device::SetMachineIdPath(scratch.path + "/other-id");
    EXPECT_NE(Device::uniqueIdentifier(), id);
}

TEST(Device, WithoutAMachineIdKeepsARandomIdentifierInTheConfigDirectory) {
    test::ScratchDirectory scratch;
    Device::SetMachineIdPath(scratch.path + "/missing");
    ::setenv("XDG_CONFIG_HOME", (scratch.path + "/config").c_str(), 1);
    const std::string id = Device::uniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    std::vector<std::uint8_t> bytes;
    engine::LoadError error;
    ASSERT_TRUE(DataFile::ReadAll(scratch.path + "/config/rotorstorm/device-id", bytes, error))
        << error.ToString();
    // The file holds one byte more than the 32 characters of the identifier.
    EXPECT_EQ(bytes.size(), 33u);
    Device::Reset();
    // After the Reset a newly drawn random identifier would differ, so equality shows that the
    // stored one was read back.
    EXPECT_EQ(Device::uniqueIdentifier(), id);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Device, ReadsTheSystemMemoryAndTheLanguage) {
    const std::optional<int> memory = Device::systemMemorySize();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(*memory, 0);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Device::systemLanguage(), "german");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Device::systemLanguage(), "english");
    ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace game
