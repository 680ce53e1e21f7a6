// Records saved and loaded again compare equal field by field; saves replace files whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/SavedRecords.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "nrbf/Nrbf.h"

namespace game {
namespace {

// The bytes the save tool writes for a graph; a failure names the test's expectation.
std::vector<std::uint8_t> Written(const SavedRecordKind& kind, const nrbf::Graph& graph) {
    // EXPECT rather than ASSERT is used because this helper returns a value, which gtest's ASSERT
    // macros don't allow. A refused write is therefore recorded as a failure, and the caller goes
    // on with whatever bytes hold.
    std::vector<std::uint8_t> bytes;
    engine::LoadError error;
    EXPECT_TRUE(kind.Write(graph, bytes, error)) << error.ToString();
    return bytes;
}

User SampleUser(std::optional<std::string> name) {
    User user;
    user.id = "dév-ß";
    user.name = std::move(name);
    user.serverRegion = std::nullopt;
    user.firstGame = true;
    // The two ends of a 32-bit int, -2147483648 here and 2147483647 below, would show a narrowed
    // or unsigned field. The lower one is a subtraction because 2147483648 doesn't fit in an int
    // literal.
    user.coin = -2147483647 - 1;
    user.level = 7;
    user.levelPoints = 2147483647;
    return user;
}

UserStats SampleStats() {
    UserStats stats;
    stats.highScore = HighScoreData{3, 12, 4500};
    const GameMode modes[] = {GameMode::Training, GameMode::HeliRun, GameMode::Solo,
                              GameMode::Team};
    for (int m = 0; m < 4; ++m) {
        // The modes get 10, 11, 12 and 13 matches. The three arguments vary with i at different
        // rates, so matches that come back swapped or shifted compare unequal: for i = 12 they are
        // true, 2 and 256.
        for (int i = 0; i < 10 + m; ++i) {  // Solo and Team wrap the ring
            stats.AddMatch(modes[m], i % 3 == 0, i % 5, 100 + 13 * i);
        }
    }
    return stats;
}

UserInventory SampleInventory(int count) {
    UserInventory inventory;
    for (int i = 0; i < count; ++i) {
        // The reference is good for this pass only, since the next emplace_back may move the
        // elements.
        AircraftData& data = inventory.aircrafts.emplace_back();
        // Indices 3, 10 and 17 get no id when count is 20, so null and present strings alternate
        // within one array.
        data.id =
            i % 7 == 3 ? std::nullopt : std::optional<std::string>("heli_" + std::to_string(i));
        data.skinId = i;
        data.damaged = i % 2 == 1;
    }
    // The active id repeats the first aircraft's text, "heli_0". With count 0 there is no element
    // to read, so it stays null.
    inventory.activeObjId = count > 0 ? inventory.aircrafts[0].id : std::nullopt;
    return inventory;
}

// Saves under the type's own class name, loads from the same name and compares with the type's
// operator==. A second call for the same type replaces the first one's file. The ASSERTs leave
// this helper only, so the calling test continues with its next record.
template <class T>
void ExpectRoundTrip(const T& record) {
    ASSERT_TRUE(DataFile::Save(T::className, record));
    const std::unique_ptr<T> loaded = DataFile::Load<T>(T::className);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, record);
}

TEST(RecordRoundTrip, KeepsEveryFieldOfEachRecord) {
    // DataFile's saves land in this directory while the object lives, so it must be created before
    // the first Save and outlast the last Load.
    test::ScratchDirectory scratch;
    ExpectRoundTrip(SampleUser("Pilöt ✈ 飛行"));
    ExpectRoundTrip(SampleUser(std::nullopt));
    ExpectRoundTrip(SampleInventory(0));
    ExpectRoundTrip(SampleInventory(20));
    ExpectRoundTrip(SampleStats());
    UserStats empty;
    // A high score that is present with default values must stay distinct from one that is absent,
    // here with no matches recorded at all.
    empty.highScore.emplace();
    ExpectRoundTrip(empty);
    Settings settings;
    // 0.1 has no exact binary form and the comparison is exact, so the float has to come back bit
    // for bit and not merely close.
    settings.soundVolume = 0.1f;
    settings.zoomAimSens = -2.5f;
    settings.difficulty = Difficulty::Hard;
    settings.crosshairColor = 4;
    ExpectRoundTrip(settings);
}

TEST(RecordRoundTrip, AnEmptyArrayStaysEmptyAndNotNull) {
    // The bytes are made in memory, so this test needs no scratch directory.
    const std::vector<std::uint8_t> bytes = DataFile::ToBytes(SampleInventory(0));
    const nrbf::Graph graph = nrbf::Read(bytes);
    const nrbf::Node* root = graph.Target(graph.root);
    ASSERT_NE(root, nullptr);
    // The index found in the class layout also selects the entry in the node's values, as the two
    // run in parallel. A negative index means that the member is missing, so it is checked before
    // the cast to size_t.
    const int aircrafts = graph.LayoutOf(*root).FindMember("aircrafts");
    ASSERT_GE(aircrafts, 0);
    const nrbf::Node* array = graph.Target(root->values[static_cast<std::size_t>(aircrafts)]);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->kind, nrbf::NodeKind::Array);
    EXPECT_TRUE(array->values.empty());
}

TEST(RecordRoundTrip, WritesTheBaseFieldsFirst) {
    const nrbf::Graph graph = nrbf::Read(DataFile::ToBytes(SampleUser("Pilot")));
    const nrbf::ClassLayout& layout = graph.LayoutOf(*graph.Target(graph.root));
    // Order counts in this comparison: the file's own name and version precede the members of
    // User, which follow in the order they are written.
    const std::vector<std::string> expected = {"fileName", "fileVersion",  "id",
                                               "name",     "serverRegion", "firstGame",
                                               "coin",     "level",        "levelPoints"};
    EXPECT_EQ(layout.memberNames, expected);
}

TEST(AtomicSave, ReplacesALongerFileWithoutLeavingItsTail) {
    test::ScratchDirectory scratch;
    ASSERT_TRUE(DataFile::Save(UserInventory::className, SampleInventory(20)));
    const UserInventory shorter = SampleInventory(1);
    ASSERT_TRUE(DataFile::Save(UserInventory::className, shorter));
    // Comparing whole contents catches a leftover tail, which a loader that stops at the end of
    // the record could overlook.
    EXPECT_EQ(test::ReadBytes(DataFile::GetPath(UserInventory::className)),
              DataFile::ToBytes(shorter));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(scratch.engine())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

TEST(AtomicSave, AFailedWriteKeepsTheOldFileWholeAndLogs) {
    test::ScratchDirectory scratch;
    const UserInventory small = SampleInventory(1);
    ASSERT_TRUE(DataFile::Save(UserInventory::className, small));
    // The old contents are read before the limit is lowered, as the reference for the check after
    // the failed save.
    const std::vector<std::uint8_t> before = test::ReadBytes(DataFile::GetPath("inventory"));

    // Files may not grow past 64 bytes for a moment: the next save fails while writing.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored the write returns an error instead, which is the path under test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit drops. The hard limit keeps its old value, so an unprivileged process
    // can raise the soft one again afterwards.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    test::LogCapture log;
    // The id strings of 20 aircraft take 110 bytes by themselves, well over 64. The result is kept
    // in a variable so that the limit is lifted before any check reports, since it covers the
    // whole process, including test output sent to a file.
    const bool saved = DataFile::Save(UserInventory::className, SampleInventory(20));
    // The limit goes back before the signal handler does. The other way round, a large write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(test::ReadBytes(DataFile::GetPath("inventory")), before);
    EXPECT_NE(log.text().find("warning couldn't save data to: "), std::string::npos) << log.text();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(scratch.engine())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "the temporary file was left behind";
}

// The tool's write: JSON in the shape dump prints is written as given, so the dump of what it
// wrote is the JSON it read -- member order, library names and nulls included.
TEST(SaveTool, WriteThenDumpGivesBackTheFirstDump) {
    for (const char* file : {"user", "user_nullname", "user_unicode", "inventory",
                             "inventory_empty", "stats", "stats_nohighscore", "settings"}) {
        SCOPED_TRACE(file);
        // ordered_json keeps members in insertion order and compares them in that order, so the
        // equality below also fails when members are merely rearranged.
        const nlohmann::ordered_json first = nrbf::ToJson(nrbf::Read(test::Fixture(file)));
        const nrbf::Graph graph = nrbf::FromJson(first);
        // The record kind is looked up from the class name of the graph's root, so one loop serves
        // the four kinds of record.
        const SavedRecordKind* kind =
            FindSavedRecordKind(graph.ClassName(*graph.Target(graph.root)));
        ASSERT_NE(kind, nullptr);
        const nlohmann::ordered_json second = nrbf::ToJson(nrbf::Read(Written(*kind, graph)));
        EXPECT_EQ(second, first);
        // A second trip, starting from the tool's own output, shows that the result is stable and
        // doesn't drift with repeated edits.
        EXPECT_EQ(nrbf::ToJson(nrbf::Read(Written(*kind, nrbf::FromJson(second)))), first);
    }
}

// dump -> write gives back the file it dumped: record kinds, member types, shared strings and
// all, so other readers take what the tool writes. The JSON goes through its text, as between
// the tool's two commands; bytes after the graph (user_trailing) are not part of it.
TEST(SaveTool, DumpThenWriteGivesBackTheSameBytes) {
    Settings settings;
    settings.soundVolume = 0.25f;
    settings.difficulty = Difficulty::Hard;
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"user", test::Fixture("user")},
        {"user_nullname", test::Fixture("user_nullname")},
        {"user_unicode", test::Fixture("user_unicode")},
        {"user_trailing", test::Fixture("user_trailing")},
        {"inventory", test::Fixture("inventory")},
        {"inventory_empty", test::Fixture("inventory_empty")},
        {"stats", test::Fixture("stats")},
        {"stats_nohighscore", test::Fixture("stats_nohighscore")},
        {"settings", test::Fixture("settings")},
        {"the game's user", DataFile::ToBytes(SampleUser("Pilot"))},
        {"the game's inventory", DataFile::ToBytes(SampleInventory(9))},
        {"the game's stats", DataFile::ToBytes(SampleStats())},
        {"the game's settings", DataFile::ToBytes(settings)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the graph, this reports how many bytes it took up, which is needed below to cut
        // off whatever follows it.
        const nrbf::ReadResult read = nrbf::ReadWithSize(c.bytes);
        const std::string dumped = nrbf::ToJson(read.graph).dump(2);
        // The second argument is the library for classes that name none. These dumps come from
        // complete files, and passing it must not alter the bytes.
        const nrbf::Graph graph =
            nrbf::FromJson(nlohmann::ordered_json::parse(dumped), DataFile::libraryName());
        const SavedRecordKind* kind =
            FindSavedRecordKind(graph.ClassName(*graph.Target(graph.root)));
        ASSERT_NE(kind, nullptr);
        // For user_trailing this drops the extra bytes; where consumed equals the file's size, it
        // copies the whole file.
        const std::vector<std::uint8_t> graphBytes(
            c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(read.consumed));
        EXPECT_EQ(Written(*kind, graph), graphBytes);
    }
}

// Empty aircraft slots (null elements, single and in runs) and null strings are written back
// as null records, and the game loads such an inventory without the empty slots.
TEST(SaveTool, WritesNullElementsAndStringsBackAndTheGameSkipsEmptySlots) {
    // The array ends up with 305 slots: one null, heli_a, 300 nulls, an aircraft without an id,
    // and two nulls. That gives a single null, a long run and a short run to encode.
    nlohmann::ordered_json aircrafts = nlohmann::ordered_json::array();
    aircrafts.push_back(nullptr);
    aircrafts.push_back({{"$class", "AircraftData"},
                         {"$library", 0},
                         {"id", "heli_a"},
                         {"skinId", 2},
                         {"damaged", true}});
    for (int i = 0; i < 300; ++i) {  // past what one ObjectNullMultiple256 record counts
        aircrafts.push_back(nullptr);
    }
    aircrafts.push_back({{"$class", "AircraftData"},
                         {"$library", 0},
                         {"id", nullptr},
                         {"skinId", 0},
                         {"damaged", false}});
    aircrafts.push_back(nullptr);
    aircrafts.push_back(nullptr);
    // The members are listed in the order the writer uses, because the dump is compared with this
    // input order included.
    const nlohmann::ordered_json input = {{"libraries", {"Assembly-CSharp"}},
                                          {"root",
                                           {{"$class", "UserInventory"},
                                            {"$library", 0},
                                            {"fileName", "inventory"},
                                            {"fileVersion", 1},
                                            {"activeObjId", nullptr},
                                            {"aircrafts", aircrafts}}}};
    const SavedRecordKind* kind = FindSavedRecordKind("UserInventory");
    ASSERT_NE(kind, nullptr);
    const std::vector<std::uint8_t> bytes = Written(*kind, nrbf::FromJson(input));
    EXPECT_EQ(nrbf::ToJson(nrbf::Read(bytes)), input);
    // The runs are the format's own null records: ObjectNullMultiple (300) and
    // ObjectNullMultiple256 (2).
    const auto has = [&bytes](std::initializer_list<std::uint8_t> record) {
        return std::search(bytes.begin(), bytes.end(), record.begin(), record.end()) != bytes.end();
    };
    // The count follows the record type as a little-endian 32-bit number: 0x2C + 0x01 * 256 = 44 +
    // 256 = 300.
    EXPECT_TRUE(has({14, 0x2C, 0x01, 0, 0}));
    EXPECT_TRUE(has({13, 2}));

    const std::optional<UserInventory> loaded = nrbf::Load<UserInventory>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->activeObjId, std::nullopt);
    // Of 305 slots two remain. An aircraft whose id is null is still an aircraft and is kept; what
    // gets dropped is a slot that is null itself.
    ASSERT_EQ(loaded->aircrafts.size(), 2u);
    EXPECT_EQ(loaded->aircrafts[0], (AircraftData{"heli_a", 2, true}));
    EXPECT_EQ(loaded->aircrafts[1], (AircraftData{std::nullopt, 0, false}));
}

// Hand-written JSON may leave out the libraries: the record classes go into the game's.
TEST(SaveTool, HandWrittenClassesWithoutALibraryGoIntoTheGamesLibrary) {
    const nrbf::Graph graph = nrbf::FromJson(
        nlohmann::ordered_json::parse(
            R"({"root":{"$class":"User","fileName":"user","fileVersion":1,"id":"d","name":"Pilot",)"
            R"("serverRegion":"eu","firstGame":true,"coin":5,"level":1,"levelPoints":0}})"),
        DataFile::libraryName());
    // The lookup takes the lower-case "user" here and the class name "User" in other tests.
    const SavedRecordKind* kind = FindSavedRecordKind("user");
    ASSERT_NE(kind, nullptr);
    const nlohmann::ordered_json dumped = nrbf::ToJson(nrbf::Read(Written(*kind, graph)));
    EXPECT_EQ(dumped["libraries"], nlohmann::ordered_json::array({DataFile::libraryName()}));
    // $library is an index into the libraries list, so 0 refers to the single entry checked above.
    EXPECT_EQ(dumped["root"]["$library"], 0);
    // The dump now carries its library, so FromJson needs no second argument on the way back.
    const std::optional<User> user = nrbf::Bind<User>(nrbf::FromJson(dumped));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "Pilot");
    EXPECT_EQ(user->coin, 5);
}

TEST(SaveTool, RefusesJsonThatDoesNotFitTheRecord) {
    // The record column picks the kind that writes, independently of the root's $class, which is
    // how a Settings graph reaches the User writer. 4294967296 is 2^32, which would turn into 0 if
    // cut to 32 bits. The double 0.1 equals no float, so storing it would change the value,
    // whereas a fraction such as 0.25 would fit exactly.
    const struct {
        const char* name;
        const char* record;
        const char* json;
    } cases[] = {
        {"a string for a number", "User",
         R"({"libraries":["L"],"root":{"$class":"User","$library":0,"coin":"many"}})"},
        {"a number too large", "User",
         R"({"libraries":["L"],"root":{"$class":"User","coin":4294967296}})"},
        {"another class", "User",
         R"({"libraries":["L"],"root":{"$class":"Settings","showStats":true}})"},
        {"an enum of the wrong class", "Settings",
         R"({"root":{"$class":"Settings","difficulty":{"$class":"GameMode","value__":1}}})"},
        {"an aircraft of another class", "UserInventory",
         R"({"root":{"$class":"UserInventory","aircrafts":[{"$class":"User"}]}})"},
        {"a fraction for a float that is not one", "Settings",
         R"({"root":{"$class":"Settings","soundVolume":0.1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedRecordKind* kind = FindSavedRecordKind(c.record);
        ASSERT_NE(kind, nullptr);
        // The JSON is well formed and must parse into a graph; the refusal has to come from Write,
        // which compares the graph with the record.
        const nrbf::Graph graph = nrbf::FromJson(nlohmann::ordered_json::parse(c.json));
        std::vector<std::uint8_t> bytes;
        engine::LoadError error;
        EXPECT_FALSE(kind->Write(graph, bytes, error));
        // A refusal must also carry a message, since that is what tells the user of the tool which
        // value to correct.
        EXPECT_FALSE(error.message.empty());
    }
}

}  // namespace
}  // namespace game
