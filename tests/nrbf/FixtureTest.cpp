// The files written by .NET's BinaryFormatter: each reads, and writing the graph read gives
// back the same bytes.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "nrbf/Nrbf.h"

namespace nrbf {
namespace {

using test::ReadFixture;

// Runs the reader and writer over stored streams and compares the results byte for byte.
// ReadWithSize also tells how many bytes it used, which shows where a stream ends when more data
// follows. Shortened streams must throw Error instead of giving a partial graph. The last test
// walks one graph by hand, from the root through an array to an enum value, and so shows how
// values, nodes and layouts connect.
TEST(Fixtures, WriteBackByteForByteWhatTheyRead) {
    for (const char* name :
         {"user", "user_nullname", "user_unicode", "user_wrongclass", "inventory",
          "inventory_empty", "stats", "stats_nohighscore", "settings"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadFixture(name);
        // A fixture that cannot be opened reads as empty, so this stops a missing file from
        // looking like a reader error.
        ASSERT_FALSE(bytes.empty());
        const ReadResult read = ReadWithSize(bytes);
        EXPECT_EQ(read.consumed, bytes.size());
        EXPECT_EQ(Write(read.graph), bytes);
    }
}

TEST(Fixtures, IgnoreTheBytesAfterMessageEnd) {
    const std::vector<std::uint8_t> user = ReadFixture("user");
    const std::vector<std::uint8_t> trailing = ReadFixture("user_trailing");
    ASSERT_GT(trailing.size(), user.size());
    const ReadResult read = ReadWithSize(trailing);
    // Reading stops right after MessageEnd, so the size used is that of the file without the extra
    // bytes.
    EXPECT_EQ(read.consumed, user.size());
    EXPECT_EQ(Write(read.graph), user);
}

TEST(Fixtures, ATruncatedFileFailsWithItsOffset) {
    const std::vector<std::uint8_t> bytes = ReadFixture("stats_truncated");
    try {
        Read(bytes);
        FAIL() << "a truncated stream was read";
    } catch (const Error& e) {
        // npos would mean that the error carries no position.
        EXPECT_NE(e.offset(), Error::npos);
        EXPECT_LT(e.offset(), bytes.size());
        EXPECT_NE(std::string(e.what()).find("at byte"), std::string::npos) << e.what();
    }
}

TEST(Fixtures, EveryTruncationFailsCleanly) {
    for (const char* name : {"user", "inventory", "stats", "settings", "user_unicode"}) {
        const std::vector<std::uint8_t> bytes = ReadFixture(name);
        // Starts with the empty prefix and stops one byte short of the whole file, which would
        // read without error.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::span<const std::uint8_t> prefix(bytes.data(), n);
            EXPECT_THROW(Read(prefix), Error) << name << " cut at " << n;
        }
    }
}

TEST(Fixtures, HoldTheGraphTheyDescribe) {
    const Graph graph = Read(ReadFixture("stats"));
    ASSERT_EQ(graph.libraries.size(), 1u);
    EXPECT_EQ(graph.libraries[0],
              "fixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    const Node* root = graph.Target(graph.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(graph.ClassName(*root), "UserStats");
    const ClassLayout& layout = graph.LayoutOf(*root);
    const int games = layout.FindMember("games");
    // A negative index means the member was not found; it has to be ruled out before the cast,
    // which would turn it into a huge index. The same index serves memberTypes and values.
    ASSERT_GE(games, 0);
    EXPECT_EQ(layout.memberTypes[static_cast<std::size_t>(games)].className, "GameStatsData[]");
    const Node* array = graph.Target(root->values[static_cast<std::size_t>(games)]);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->kind, NodeKind::Array);
    ASSERT_EQ(array->values.size(), 2u);
    const Node* team = graph.Target(array->values[1]);
    ASSERT_NE(team, nullptr);
    const Node* mode = graph.Target(team->values[0]);
    ASSERT_NE(mode, nullptr);
    // An enum is a value-type object of its own, and its number is its first value.
    EXPECT_TRUE(mode->isValueType);
    EXPECT_EQ(graph.ClassName(*mode), "GameMode");
    EXPECT_EQ(mode->values[0].AsInt64(), 201);
}

}  // namespace
}  // namespace nrbf
