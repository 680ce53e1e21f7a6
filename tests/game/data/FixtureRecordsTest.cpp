// The files written by an independent implementation load through the game's records to the
// values listed in expected.jsonl.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "DataTestSupport.h"
#include "game/data/DataFile.h"
#include "game/data/Profile.h"
#include "nrbf/Nrbf.h"

namespace game {
namespace {

using nlohmann::json;
using test::Fixture;

// A value outside the enum falls through the switch and comes back as its digits, 202 as "202", so
// a mismatch shows the number that was read.
std::string ModeName(std::int64_t v) {
    switch (static_cast<GameMode>(v)) {
        case GameMode::None:
            return "None";
        case GameMode::Training:
            return "Training";
        case GameMode::HeliRun:
            return "HeliRun";
        case GameMode::Solo:
            return "Solo";
        case GameMode::Team:
            return "Team";
    }
    return std::to_string(v);
}

std::string DifficultyName(std::int64_t v) {
    switch (static_cast<Difficulty>(v)) {
        case Difficulty::Easy:
            return "Easy";
        case Difficulty::Normal:
            return "Normal";
        case Difficulty::Hard:
            return "Hard";
    }
    return std::to_string(v);
}

// The dump of a record in the listing's shape: objects as their members, enums by name.
json Plain(const nlohmann::ordered_json& value) {
    // Each element is converted in turn, so records nested in lists lose their markers too.
    if (value.is_array()) {
        json out = json::array();
        for (const auto& item : value) {
            out.push_back(Plain(item));
        }
        return out;
    }
    if (!value.is_object()) {
        // A scalar goes through its text because ordered_json and json are different types.
        return json::parse(value.dump());
    }
    // A collection is dumped as an object around its elements; the listing has just the array.
    if (value.contains("$items")) {
        return Plain(value["$items"]);
    }
    const std::string cls = value.value("$class", "");
    // An enum is dumped as an object holding its number. Any class but GameMode is named as a
    // Difficulty, so a record that gains a third enum needs a case here.
    if (value.contains("value__")) {
        const auto v = value["value__"].get<std::int64_t>();
        return cls == "GameMode" ? json(ModeName(v)) : json(DifficultyName(v));
    }
    json out = json::object();
    for (const auto& [key, member] : value.items()) {
        // Keys that begin with $ are the dump's own markers, not members of the record. Member
        // order is lost as well, since json sorts its keys, so the comparison with the listing
        // doesn't depend on it.
        if (key.front() != '$') {
            out[key] = Plain(member);
        }
    }
    return out;
}

// Goes through the same capture that turns a record into a graph, so a member the record's
// description leaves out would be absent here as well.
template <class T>
json Fields(const T& record) {
    return Plain(nrbf::ToJson(nrbf::Capture(record, DataFile::libraryName()))["root"]);
}

// The record a file is meant to hold, by its name.
template <class F>
void WithRecordFor(const std::string& file, F&& f) {
    // The name decides even when the content is of another class. The blank record passed to f
    // serves to carry its type, and f must compile for all four types.
    if (file.starts_with("user")) {
        f(User{});
    } else if (file.starts_with("inventory")) {
        f(UserInventory{});
    } else if (file.starts_with("stats")) {
        f(UserStats{});
    } else {
        f(Settings{});
    }
}

// Goes by the class the listing gives instead of the file name; any other class name is taken as
// Settings.
template <class F>
void WithRecordOfClass(const std::string& cls, F&& f) {
    if (cls == "User") {
        f(User{});
    } else if (cls == "UserInventory") {
        f(UserInventory{});
    } else if (cls == "UserStats") {
        f(UserStats{});
    } else {
        f(Settings{});
    }
}

// One JSON object per line. A missing listing yields an empty vector instead of an error, and the
// caller's check of the count catches that.
std::vector<json> Expected() {
    std::ifstream in(test::FixturePath("expected.jsonl"));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(json::parse(line));
        }
    }
    return lines;
}

// The scratch directory is declared first, so it is set up before the profile and removed after
// it.
class FixtureRecords : public ::testing::Test {
protected:
    // Overwrites, because one test installs several fixtures in turn under the same record name.
    void Install(const std::string& fixture, std::string_view asFile) {
        std::filesystem::copy_file(test::FixturePath(fixture),
                                   scratch.engine() + "/" + std::string(asFile),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    test::ScratchDirectory scratch;
    Profile profile;
};

TEST_F(FixtureRecords, LoadToTheListedValues) {
    const std::vector<json> expected = Expected();
    // Without this a short or empty listing would let the loop pass with little or nothing
    // checked.
    ASSERT_EQ(expected.size(), 11u);
    for (const json& line : expected) {
        const std::string file = line["file"];
        SCOPED_TRACE(file);
        WithRecordFor(file, [&](auto blank) {
            using T = decltype(blank);
            Install(file, T::className);
            test::LogCapture log;
            const std::unique_ptr<T> loaded = DataFile::Load<T>(T::className);
            // A file that reads well but holds another class must be refused just like an
            // unreadable one.
            const bool holdsThisClass =
                line["readable"].get<bool>() && line["class"] == T::description.className;
            if (holdsThisClass) {
                ASSERT_NE(loaded, nullptr) << log.text();
                EXPECT_EQ(Fields(*loaded), line["fields"]);
                EXPECT_EQ(log.text().find("Class loading error"), std::string::npos);
            } else {
                EXPECT_EQ(loaded, nullptr);
                EXPECT_NE(log.text().find("warning Class loading error : "), std::string::npos)
                    << log.text();
            }
        });
        // Decodes the bytes directly as the class they hold, whatever the file is called. For a
        // file refused above because of its class, this shows that the content itself was good.
        if (line["readable"].get<bool>()) {
            WithRecordOfClass(line["class"], [&](auto blank) {
                using T = decltype(blank);
                const std::optional<T> record = DataFile::FromBytes<T>(Fixture(file));
                ASSERT_TRUE(record.has_value());
                EXPECT_EQ(Fields(*record), line["fields"]);
            });
        }
    }
}

TEST_F(FixtureRecords, AStatisticsFileWithoutHighScoreLoadsAZeroOne) {
    Install("stats_nohighscore", UserStats::className);
    profile.stats = UserStats::Load();
    ASSERT_NE(profile.stats, nullptr);
    ASSERT_TRUE(profile.stats->highScore.has_value());
    EXPECT_EQ(*profile.stats->highScore, HighScoreData{});
    EXPECT_TRUE(profile.stats->games.empty());
}

TEST_F(FixtureRecords, ADamagedOrForeignFileLeavesTheRecordMissing) {
    for (const char* fixture : {"user_wrongclass", "stats_truncated"}) {
        SCOPED_TRACE(fixture);
        Install(fixture, User::className);
        test::LogCapture log;
        // Starts with a record in place, so the null below comes from the failed load and not from
        // a profile that was never filled.
        profile.user = std::make_unique<User>();
        profile.user = User::Load();
        EXPECT_EQ(profile.user, nullptr);
        EXPECT_NE(log.text().find("warning Class loading error : "), std::string::npos);
        EXPECT_TRUE(log.Has("info user -> load()")) << log.text();
    }
}

// Our writer lays records out as BinaryFormatter does, with the base record's fields first:
// the fixture's graph with fileName and fileVersion moved to the front writes the same bytes.
nrbf::Graph BaseFieldsFirst(nrbf::Graph graph) {
    nrbf::Node& root = graph.nodes[graph.root.node];
    nrbf::ClassLayout& layout = graph.layouts[root.layout];
    // Each pass moves one member to the front, so the last one named ends up first: coin,
    // fileName, fileVersion becomes fileVersion, coin, fileName and then fileName, fileVersion,
    // coin. The index is looked up anew each time because the pass before shifted the members.
    // Both names must be in the layout.
    for (const char* name : {"fileVersion", "fileName"}) {
        const auto index = static_cast<std::size_t>(layout.FindMember(name));
        std::rotate(layout.memberNames.begin(), layout.memberNames.begin() + index,
                    layout.memberNames.begin() + index + 1);
        std::rotate(layout.memberTypes.begin(), layout.memberTypes.begin() + index,
                    layout.memberTypes.begin() + index + 1);
        // Names, types and values are matched by position, so all three get the same rotation.
        // Just the root's values are moved, which holds as long as no other node uses its layout.
        std::rotate(root.values.begin(), root.values.begin() + index,
                    root.values.begin() + index + 1);
    }
    return graph;
}

TEST(SavedBytes, AreWhatBinaryFormatterWritesForTheSameRecord) {
    for (const char* file : {"user", "user_nullname", "user_unicode", "inventory",
                             "inventory_empty", "stats", "stats_nohighscore", "settings"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = Fixture(file);
        const nrbf::Graph graph = nrbf::Read(bytes);
        // The expected bytes come from the fixture's graph without passing through a record, so a
        // value lost or changed by loading into the record shows up as a difference.
        const std::vector<std::uint8_t> expected = nrbf::Write(BaseFieldsFirst(graph));
        WithRecordFor(file, [&](auto blank) {
            using T = decltype(blank);
            const std::optional<T> record = DataFile::FromBytes<T>(bytes);
            ASSERT_TRUE(record.has_value());
            // Saves under the library name the fixture itself carries, so that a different name
            // can't make the bytes differ.
            EXPECT_EQ(nrbf::Save(*record, graph.libraries[0]), expected);
        });
    }
}

}  // namespace
}  // namespace game
