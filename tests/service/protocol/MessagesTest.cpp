/*
 * Checks the wire form of the protocol from both sides. Messages are encoded and decoded again
 * through RoundTrip and then compared, while hand-written byte vectors go straight to Decode to
 * see that each fault yields its own error text. Some kind numbers are pinned, and
 * CustomTypeRegistry is followed from a native struct to a CustomValue and back. The tests share
 * no state; each builds the messages or the registry it needs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "service/protocol/Messages.h"
#include "service/protocol/Wire.h"

namespace service {
namespace {

// The list must fit the array behind bytes, as nothing here checks its length; size records how
// much of the array counts.
CustomValue Custom(std::uint8_t code, std::initializer_list<std::uint8_t> bytes) {
    CustomValue c;
    c.code = code;
    c.size = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), c.bytes.begin());
    return c;
}

// Failures are reported with EXPECT, so the decoded message is returned even then. The index check
// names a wrong kind before a caller's std::get throws on it.
Message RoundTrip(const Message& m) {
    std::vector<std::uint8_t> bytes = Encode(m);
    Message out;
    std::string error;
    EXPECT_TRUE(Decode(bytes, out, error)) << error;
    EXPECT_EQ(out.index(), m.index());
    return out;
}

TEST(ServiceProtocol, EveryValueTypeSurvivesTheWire) {
    // The empty Value is in the list too. -70000 needs more than 16 bits, and the negative numbers
    // would show up a lost sign.
    ValueList all = {Value{},
                     Value(true),
                     Value(std::uint8_t{201}),
                     Value(std::int16_t{-2}),
                     Value(std::int32_t{-70000}),
                     Value(1.5F),
                     Value(std::string("Characters/Heli")),
                     Value(Vector3{1, -2, 3}),
                     Value(Quaternion{0, 0.7071F, 0, 0.7071F}),
                     Value(Custom(67, {0, 1, 0, 100}))};
    Rpc rpc{12, "CmdSpawnBullet", RpcTarget::Player, 7, all, 3, 99};
    auto out = std::get<Rpc>(RoundTrip(rpc));
    EXPECT_EQ(out.viewId, 12);
    EXPECT_EQ(out.name, "CmdSpawnBullet");
    EXPECT_EQ(out.target, RpcTarget::Player);
    EXPECT_EQ(out.targetActor, 7);
    // Floats are compared exactly here, so the codec may not round them.
    EXPECT_EQ(out.args, all);
    EXPECT_EQ(out.sender, 3);
    EXPECT_EQ(out.serverTime, 99U);
}

TEST(ServiceProtocol, NestedListsSurviveTheWire) {
    JoinedRoom j;
    j.name = "room-1";
    j.maxPlayers = 16;
    j.properties = {{"map", Value(std::string("Desert"))}, {"mode", Value(std::uint8_t{200})}};
    j.lobbyKeys = {"map", "mode"};
    j.master = 4;
    j.players = {{4, "u-00ab", "Ann"}, {5, "u-00cd", "Bob"}};
    j.viewIdStart = 1024;
    j.viewIdCount = 64;
    auto out = std::get<JoinedRoom>(RoundTrip(j));
    EXPECT_EQ(out.players, j.players);
    EXPECT_EQ(out.properties, j.properties);
    EXPECT_EQ(out.lobbyKeys, j.lobbyKeys);
    EXPECT_EQ(out.viewIdStart, 1024);

    State s{77, {{1024, {Value(1.0F)}}, {5, {Value(Custom(90, {1, 2}))}}}};
    auto st = std::get<State>(RoundTrip(s));
    // Stops the test if an entry is missing, since entries[1] is read next.
    ASSERT_EQ(st.entries.size(), 2U);
    EXPECT_EQ(st.entries[1].viewId, 5);
    EXPECT_EQ(st.entries[1].values, s.entries[1].values);
}

// Each packet is refused with the offset of the fault; none may crash or allocate wildly.
TEST(ServiceProtocol, MalformedPacketsAreRefusedWithTheirOffset) {
    auto hello = Encode(Hello{"rotorstorm", 1, "Ann"});
    auto truncated = hello;
    truncated.resize(truncated.size() - 2);
    auto trailing = hello;
    trailing.push_back(0);

    // The length is a varint, seven bits to a byte, low bits first: FF FF 03 gives 127 + 127 * 128
    // + 3 * 16384 = 65535.
    std::vector<std::uint8_t> hugeString = {kKindOf<SetNickname>, 0xFF, 0xFF, 0x03};
    std::vector<std::uint8_t> hugeCount = {kKindOf<State>, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F};
    // A count of 100 passes the limit but has no bytes behind it, so it must be measured against
    // what is left of the packet.
    std::vector<std::uint8_t> countPastEnd = {kKindOf<State>, 0, 0, 0, 0, 100};
    // View id 1, the name "x", target 0, a four-byte actor 0, one argument, and then its type tag
    // 42.
    std::vector<std::uint8_t> badTag = {kKindOf<Rpc>, 1, 0, 1, 'x', 0, 0, 0, 0, 0, 1, 42};
    // Same prefix as badTag, then tag 9 and code 67 with a claimed size of 255, though a single
    // byte follows.
    std::vector<std::uint8_t> longCustom = {kKindOf<Rpc>, 1,    0,   1, 'x', 0, 0, 0, 0, 0, 1, 9,
                                            67,           0xFF, 0x00};
    // Five bytes with the top bit set already carry 35 bits, before the last byte adds more.
    std::vector<std::uint8_t> longVarint = {kKindOf<SetNickname>, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1};
    std::vector<std::uint8_t> badTarget = {kKindOf<Rpc>, 1, 0, 1, 'x', 9};

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expect;
    };
    std::vector<Case> cases = {
        {"empty", {}, "empty message"},
        {"unknown kind", {0xEE}, "unknown message kind 238"},
        {"kind zero", {0}, "unknown message kind 0"},
        {"truncated", truncated, "truncated"},
        {"trailing bytes", trailing, "bytes after the last field"},
        {"string above limit", hugeString, "above the limit of 256"},
        {"count above limit", hugeCount, "above the limit"},
        {"count past the end", countPastEnd, "does not fit"},
        {"unknown value type", badTag, "unknown value type 42"},
        {"custom value too long", longCustom, "custom value of 255 bytes"},
        {"length over 32 bits", longVarint, "does not fit 32 bits"},
        {"unknown command target", badTarget, "unknown command target 9"},
    };
    for (const Case& c : cases) {
        Message m;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, m, error)) << c.name;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
        // An empty packet or an unknown kind fails before any field is read, so no offset is
        // demanded there. The empty check must come first, or bytes[0] would be read from an empty
        // vector.
        if (!c.bytes.empty() && c.bytes[0] != 0 && c.bytes[0] != 0xEE) {
            EXPECT_NE(error.find("byte "), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(ServiceProtocol, KindsAreStableAndNamed) {
    // The kind byte is part of the protocol: these may never move.
    EXPECT_EQ(kKindOf<Hello>, 1);
    EXPECT_EQ(kKindOf<State>, 12);
    EXPECT_EQ(kKindOf<Rpc>, 13);
    EXPECT_EQ(kKindOf<StatusReport>, 33);
    EXPECT_EQ(KindName(kKindOf<Instantiate>), "Instantiate");
    EXPECT_EQ(KindName(200), "kind 200");
}

struct Record {
    std::int16_t health = 0;
    bool isAlive = false;
};

TEST(ServiceCustomTypes, RegisteredTypesTravelAndWrongSizesAreRefused) {
    CustomTypeRegistry reg;
    int reads = 0;
    ASSERT_TRUE(reg.Register<Record>(
        67, 4,
        [](const Record& r, std::span<std::uint8_t> out) {
            // Four bytes on the wire: the flag, a zero, then health with its high byte first. 300
            // is 0x012C, so it travels as 1, 44.
            out[0] = r.isAlive ? 1 : 0;
            out[1] = 0;
            out[2] = static_cast<std::uint8_t>(r.health >> 8);
            out[3] = static_cast<std::uint8_t>(r.health);
        },
        [&reads](std::span<const std::uint8_t> in) {
            // Counts the runs, so the checks below can tell a refusal before this function from
            // one after it.
            ++reads;
            return Record{static_cast<std::int16_t>((in[2] << 8) | in[3]), in[0] != 0};
        }));
    EXPECT_FALSE(reg.Register<int>(67, 4, {}, {})) << "a code is taken once";
    EXPECT_FALSE(reg.Register<long>(68, kMaxCustomBytes + 1, {}, {})) << "too big for the wire";

    std::optional<Value> v = reg.Make(Record{300, true});
    ASSERT_TRUE(v);
    const auto& cv = std::get<CustomValue>(*v);
    EXPECT_EQ(cv.code, 67);
    // payload() covers only the bytes in use, here four.
    EXPECT_EQ(std::vector<std::uint8_t>(cv.payload().begin(), cv.payload().end()),
              (std::vector<std::uint8_t>{1, 0, 1, 44}));
    auto back = reg.Get<Record>(*v);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->health, 300);
    EXPECT_EQ(reads, 1);

    // Refused before the deserialiser runs: wrong length, unknown code, not a custom value.
    CustomValue shortOne = Custom(67, {1, 0, 1});
    EXPECT_FALSE(reg.Get<Record>(Value(shortOne)));
    EXPECT_FALSE(reg.Get<Record>(Value(Custom(12, {1, 0, 1, 44}))));
    EXPECT_FALSE(reg.Get<Record>(Value(std::int16_t{3})));
    EXPECT_EQ(reads, 1);
    // One bad value refuses the whole list, even behind a good one; built-in types need no
    // registration.
    EXPECT_FALSE(reg.AcceptsAll({Value(1.0F), Value(shortOne)}));
    EXPECT_TRUE(reg.AcceptsAll({Value(1.0F), *v}));
    EXPECT_FALSE(reg.Make(42)) << "an unregistered type has no wire form";
}

}  // namespace
}  // namespace service
