// The four state records on the wire: exact bytes, saturation of the 16-bit fields, refused
// lengths, and their registration with a service's value registry.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "game/net/NetValue.h"
#include "game/net/NetworkData.h"

namespace game {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encode returns an array whose size depends on the record. Turning it into a vector lets records
// of 4, 6, 14 and 18 bytes share one table.
template <std::size_t N>
Bytes B(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

// The label names the failing row in the test output.
struct EncodeCase {
    const char* label;
    Bytes encoded;
    Bytes expected;
};

TEST(NetworkDataTest, RecordsEncodeToTheirExactBytes) {
    // Whole numbers and booleans take two bytes, high byte first: true is 00 01, 100 is 00 64 and
    // 1001 is 03 E9. Zone coordinates are four-byte floats in the same order, so 10.0 is 41 20 00
    // 00 and the zone comes to 3 * 2 + 3 * 4 = 18 bytes. Fields beyond 16 bits stop at 7F FF or 80
    // 00, but a view id out of range becomes FF FF, which is -1.
    const std::vector<EncodeCase> cases = {
        {"character",
         B(CharacterNetworkData::Make(true, 100.0f, 3, 0, 2, 5, 17).Encode()),
         {0x00, 0x01, 0x00, 0x64, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x11}},
        {"zone",
         B(ZoneNetworkData::Make(2, false, 45.0f, {10.0f, 0.0f, -20.0f}).Encode()),
         {0x00, 0x02, 0x00, 0x00, 0x00, 0x2D, 0x41, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC1,
          0xA0, 0x00, 0x00}},
        {"zone shrinking, time truncated",
         B(ZoneNetworkData::Make(0, true, 9.99f, {0.5f, 0.0f, 0.0f}).Encode()),
         {0x00, 0x00, 0x00, 0x01, 0x00, 0x09, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00}},
        {"item nobody holds",
         B(ItemNetworkData::Make(true, -1, 0).Encode()),
         {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00}},
        {"item on a right weapon pivot",
         B(ItemNetworkData::Make(false, 1001, 3).Encode()),
         {0x00, 0x00, 0x03, 0xE9, 0x00, 0x03}},
        {"build", B(BuildNetworkData::Make(true, 250.7f).Encode()), {0x00, 0x01, 0x00, 0xFA}},
        {"health 57.9 goes as 57",
         B(BuildNetworkData::Make(true, 57.9f).Encode()),
         {0x00, 0x01, 0x00, 0x39}},
        {"health -0.5 goes as 0",
         B(BuildNetworkData::Make(false, -0.5f).Encode()),
         {0x00, 0x00, 0x00, 0x00}},
        {"health 40000 saturates",
         B(BuildNetworkData::Make(true, 40000.0f).Encode()),
         {0x00, 0x01, 0x7F, 0xFF}},
        {"health -40000 saturates",
         B(BuildNetworkData::Make(true, -40000.0f).Encode()),
         {0x00, 0x01, 0x80, 0x00}},
        {"statistics saturate",
         B(CharacterNetworkData::Make(false, 1e9f, 70000, -70000, 32768, 32767, -32768).Encode()),
         {0x00, 0x00, 0x7F, 0xFF, 0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x7F, 0xFF, 0x80, 0x00}},
        {"a view id out of range is nobody",
         B(ItemNetworkData::Make(true, 40000, 1).Encode()),
         {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01}},
        {"view id 0 is nobody",
         B(ItemNetworkData::Make(true, 0, 1).Encode()),
         {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01}},
        {"the largest view id",
         B(ItemNetworkData::Make(true, 32767, 2).Encode()),
         {0x00, 0x01, 0x7F, 0xFF, 0x00, 0x02}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.encoded, c.expected);
    }
}

TEST(NetworkDataTest, SerializeWritesTheRecordSizeOrNothing) {
    const auto record = CharacterNetworkData::Make(true, 100.0f, 3, 0, 2, 5, 17);
    // The buffer is longer than the record and filled with a marker, so a write past byte 14 would
    // show.
    Bytes out(20, 0xAA);
    EXPECT_EQ(CharacterNetworkData::Serialize(record, out), 14);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), B(record.Encode()));
    EXPECT_EQ(out[14], 0xAA);  // nothing past the record

    // One byte short of the 14 needed: the result is 0 and the markers stay, so a record is never
    // written in part.
    Bytes small(13, 0xAA);
    EXPECT_EQ(CharacterNetworkData::Serialize(record, small), 0);
    EXPECT_EQ(small, Bytes(13, 0xAA));
}

TEST(NetworkDataTest, DecodingReadsWhatEncodingWrote) {
    // The negative first field checks the sign, and 1e30 shows that coordinates are not squeezed
    // into 16 bits. Deserialize returns an optional, so an empty result would fail the comparison
    // too.
    const auto zone = ZoneNetworkData::Make(-3, true, 120.0f, {1.5f, -2.25f, 1e30f});
    EXPECT_EQ(ZoneNetworkData::Deserialize(zone.Encode()), zone);
    const auto item = ItemNetworkData::Make(true, 1234, 2);
    EXPECT_EQ(ItemNetworkData::Deserialize(item.Encode()), item);
    // Whole healths are used here, though any would do: Make has already truncated the value
    // before the comparison.
    const auto build = BuildNetworkData::Make(false, 3.0f);
    EXPECT_EQ(BuildNetworkData::Deserialize(build.Encode()), build);
    const auto character = CharacterNetworkData::Make(true, 99.0f, 1, 2, 3, 4, 5);
    EXPECT_EQ(CharacterNetworkData::Deserialize(character.Encode()), character);
}

TEST(NetworkDataTest, AnyNonZeroBooleanReadsAsTrueAndPivotIsSignExtended) {
    // The flag bytes 00 02 are neither 0 nor 1. A reader comparing with 1 would wrongly give
    // false.
    const Bytes build = {0x00, 0x02, 0x00, 0x10};
    const auto b = BuildNetworkData::Deserialize(build);
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(b->isAlive);
    EXPECT_EQ(b->health, 16);

    // The flag 80 00 has a zero low byte, so both bytes must be looked at. The pivot FF FE must
    // come out as -2, not 65534.
    const Bytes item = {0x80, 0x00, 0x00, 0x07, 0xFF, 0xFE};
    const auto i = ItemNetworkData::Deserialize(item);
    ASSERT_TRUE(i.has_value());
    EXPECT_TRUE(i->visibility);
    EXPECT_EQ(i->ownerId, 7);
    EXPECT_EQ(i->pivot, -2);
}

TEST(NetworkDataTest, APayloadOfAnyOtherLengthIsRefused) {
    // Every length from 0 to 32 is tried against all four records. The content is the same
    // throughout, so length alone decides the outcome.
    const Bytes bytes(32, 0x01);
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ZoneNetworkData::Deserialize(all.first(n)).has_value(), n == 18);
        EXPECT_EQ(ItemNetworkData::Deserialize(all.first(n)).has_value(), n == 6);
        EXPECT_EQ(BuildNetworkData::Deserialize(all.first(n)).has_value(), n == 4);
        EXPECT_EQ(CharacterNetworkData::Deserialize(all.first(n)).has_value(), n == 14);
    }
    // The arguments are the type code and the length received. The code picks the record's name
    // and expected size, and the length appears both as the position and in the message. A code
    // that belongs to no record gives a different message, whatever the length.
    const engine::LoadError e = NetworkData::LengthError(67, 13);
    EXPECT_EQ(e.ToString(), "CharacterNetworkData: @13: payload of 13 bytes, expected 14");
    EXPECT_EQ(NetworkData::LengthError(1, 4).message, "unknown type code 1");
}

TEST(NetworkDataTest, WholeNumbersTruncateTowardZeroAndSaturate) {
    // Truncation drops the fraction towards zero, so -57.9 gives -57 where rounding down would
    // give -58.
    EXPECT_EQ(To16(57.9f), 57);
    EXPECT_EQ(To16(-57.9f), -57);
    EXPECT_EQ(To16(-0.5f), 0);
    EXPECT_EQ(To16(32767.9f), 32767);
    EXPECT_EQ(To16(-32768.9f), -32768);
    // Converting an infinity or NaN straight to an integer is undefined in C++, so these must be
    // handled before the cast: infinities saturate and NaN becomes 0.
    EXPECT_EQ(To16(std::numeric_limits<float>::infinity()), 32767);
    EXPECT_EQ(To16(-std::numeric_limits<float>::infinity()), -32768);
    EXPECT_EQ(To16(std::nanf("")), 0);
    // The explicit type selects the whole-number form of To16, which saturates in the same way.
    EXPECT_EQ(To16(std::int32_t{40000}), 32767);
    EXPECT_EQ(To16(std::int32_t{-40000}), -32768);
    EXPECT_EQ(ToWireId(1), 1);
    EXPECT_EQ(ToWireId(-1), -1);
    // Unlike To16, an id does not saturate. Clamping 32768 to 32767 would name a different, valid
    // view, so it becomes -1, nobody.
    EXPECT_EQ(ToWireId(32768), -1);
}

TEST(NetworkDataTest, RecordValuesTravelByTheirTypeCodes) {
    const NetValue zone = ZoneNetworkData::Make(1, false, 3.0f, {1, 2, 3});
    std::array<std::uint8_t, 32> out{};
    std::size_t written = 0;
    // The return value is the type code and the byte count comes back through the last argument. A
    // code of 0 means nothing was encoded, which is how LoopbackNetwork tells plain values from
    // records.
    EXPECT_EQ(EncodeWireRecord(zone, out, written), 90);
    EXPECT_EQ(written, 18u);
    // Only the 18 bytes written are passed on. The full 32-byte buffer would be refused for its
    // length.
    const auto back = DecodeWireRecord(90, std::span(out).first(written));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::get<ZoneNetworkData>(*back), std::get<ZoneNetworkData>(zone));

    EXPECT_EQ(EncodeWireRecord(NetValue(1.5f), out, written), 0);  // not a record
    // The count is reset from the earlier 18, so a caller cannot mistake a stale size for fresh
    // output.
    EXPECT_EQ(written, 0u);
    std::array<std::uint8_t, 4> small{};
    EXPECT_EQ(EncodeWireRecord(zone, small, written), 0);  // no room

    engine::LoadError error;
    // The error is an optional out argument, left out in the successful decode above. It is reused
    // here, so each failure must overwrite the one before.
    EXPECT_FALSE(DecodeWireRecord(66, std::span(out).first(5), &error).has_value());
    EXPECT_EQ(error.ToString(), "BuildNetworkData: @5: payload of 5 bytes, expected 4");
    EXPECT_FALSE(DecodeWireRecord(200, std::span(out).first(4), &error).has_value());
    EXPECT_EQ(error.message, "unknown type code 200");
    // Code and length settle the type: any four bytes read as a build record under code 66,
    // because every flag and health value is accepted.
    const auto build = DecodeWireRecord(66, std::span(out).first(4), &error);
    ASSERT_TRUE(build.has_value());
    EXPECT_TRUE(std::holds_alternative<BuildNetworkData>(*build));
}

// The shape of a service's value registry (one per client).
class FakeRegistry {
public:
    // Records of different types sit in one list, so the typed functions are wrapped to take and
    // return std::any.
    struct Entry {
        std::uint8_t code;
        std::size_t size;
        std::function<Bytes(const std::any&)> write;
        std::function<std::any(const Bytes&)> read;
    };
    template <class T>
    bool Register(std::uint8_t code, std::size_t size,
                  std::function<void(const T&, std::span<std::uint8_t>)> write,
                  std::function<T(std::span<const std::uint8_t>)> read) {
        // The wrappers capture copies of the functions and the size, so entries stay usable after
        // Register returns. The writer gets a buffer of exactly the declared size, and a std::any
        // holding another type throws std::bad_any_cast.
        entries.push_back({code, size,
                           [write, size](const std::any& v) {
                               Bytes out(size);
                               write(std::any_cast<const T&>(v), out);
                               return out;
                           },
                           [read](const Bytes& in) { return std::any(read(in)); }});
        // The entry is stored before the answer is given, so a refused attempt is counted too.
        return refuse != code;
    }
    std::vector<Entry> entries;
    // The default of 0 refuses nothing, as none of the four records uses that code.
    std::uint8_t refuse = 0;
};

TEST(NetworkDataTest, RegistersTheFourRecordsInOrderWithTheirCodesAndSizes) {
    FakeRegistry registry;
    EXPECT_TRUE(NetworkData::Register(registry));
    ASSERT_EQ(registry.entries.size(), 4u);
    // Pairs of type code and byte size, in the order the records must be registered: zone, item,
    // build, character.
    const std::vector<std::pair<std::uint8_t, std::size_t>> expected = {
        {90, 18}, {73, 6}, {66, 4}, {67, 14}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(registry.entries[i].code, expected[i].first);
        EXPECT_EQ(registry.entries[i].size, expected[i].second);
    }
    const auto character = CharacterNetworkData::Make(true, 100.0f, 3, 0, 2, 5, 17);
    // Index 3 is the character record. Running its stored functions shows that the registered pair
    // writes the same bytes as Encode and reads them back.
    const Bytes bytes = registry.entries[3].write(std::any(character));
    EXPECT_EQ(bytes, B(character.Encode()));
    EXPECT_EQ(std::any_cast<CharacterNetworkData>(registry.entries[3].read(bytes)), character);

    FakeRegistry refusing;
    // 73 is the second code offered, so the list holds the accepted 90 and the refused 73, and the
    // last two records are not tried.
    refusing.refuse = 73;
    EXPECT_FALSE(NetworkData::Register(refusing));
    EXPECT_EQ(refusing.entries.size(), 2u);  // stops at the refused one
}

}  // namespace
}  // namespace game
