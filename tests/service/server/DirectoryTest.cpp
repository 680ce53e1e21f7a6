/*
 * Checks the text entries that describe a server node and a room: a good one must survive being
 * written and read back, and a damaged one must be refused. The node and room tests both encode a
 * value, decode it into a second object and compare the fields, then feed the decoder broken
 * input. The last test covers which node ids are allowed. No server runs here and the tests share
 * no state.
 */
#include <gtest/gtest.h>

#include "service/server/Directory.h"

namespace service::test {
namespace {

TEST(DirectoryEntries, NodeEntriesParseOnlyWhenWhole) {
    DirectoryNode good{"n1", "10.1.2.3:5055", 4, 37};
    DirectoryNode back;
    ASSERT_TRUE(DecodeDirectoryNode(EncodeDirectoryNode(good, 0xabc), back));
    EXPECT_EQ(back.address, "10.1.2.3:5055");
    EXPECT_EQ(back.rooms, 4U);
    EXPECT_EQ(back.players, 37U);
    // Among these are a missing last line, an address without a port, a negative count, a count
    // with a letter after it, port 99999 and a line too many.
    for (const char* bad : {"", "no address here", "127.0.0.1:5055\n1\n2", "127.0.0.1\n1\n2\nff",
                            "127.0.0.1:5055\n-1\n2\nff", "127.0.0.1:5055\n1\n2x\nff",
                            "127.0.0.1:99999\n1\n2\nff", "127.0.0.1:5055\n1\n2\nff\nextra"}) {
        EXPECT_FALSE(DecodeDirectoryNode(bad, back)) << bad;
    }
}

TEST(DirectoryEntries, RoomEntriesParseOnlyAsOneNamedRoom) {
    RoomInfo room{"n2-room-5", true, false, 3, 16, {{"map", Value(std::string("Island"))}}};
    RoomInfo back;
    ASSERT_TRUE(DecodeDirectoryRoom(EncodeDirectoryRoom(room), back));
    EXPECT_EQ(back.name, room.name);
    EXPECT_FALSE(back.isVisible);
    EXPECT_EQ(back.playerCount, 3);
    EXPECT_EQ(back.properties, room.properties);
    std::string whole = EncodeDirectoryRoom(room);
    std::string two;
    {
        // A well-formed list of two rooms, which must still be refused.
        std::vector<std::uint8_t> bytes = Encode(RoomList{{room, room}});
        two.assign(bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> pong = Encode(Pong{1, 2});
    for (const std::string& bad :
         {std::string(), std::string("\x01garbage"), whole.substr(0, whole.size() - 1), whole + "x",
          two, std::string(pong.begin(), pong.end()), EncodeDirectoryRoom(RoomInfo{})}) {
        EXPECT_FALSE(DecodeDirectoryRoom(bad, back)) << bad.size();
    }
}

TEST(DirectoryEntries, NodeIdsAreShortAndPlain) {
    for (const char* id : {"n1", "eu-west_3", "A"}) {
        EXPECT_TRUE(IsValidNodeId(id)) << id;
    }
    // The last id has 33 characters, one more than the 32 allowed.
    for (const char* id : {"", "has space", "a:b", "n1\n", "123456789012345678901234567890123"}) {
        EXPECT_FALSE(IsValidNodeId(id)) << id;
    }
}

}  // namespace
}  // namespace service::test
