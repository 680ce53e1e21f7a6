/*
 * Turns the four state records into fixed-size byte strings and back. A Make builder narrows game
 * values to 16 bits, then Serialize (caller's buffer) and Encode (returned array) both run the
 * record's Fill overload, so they give the same bytes. Deserialize refuses a wrong length and then
 * reads the fields in the order Fill wrote them. Nothing in the bytes marks a field, so a record's
 * Fill, its Deserialize and its _size have to change together.
 */
#include "game/net/NetworkData.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace game {

namespace {

// Writes and reads big-endian fields at a running offset. The callers have checked the
// length, so every access is in range.
class Writer {
public:
    explicit Writer(std::span<std::uint8_t> out) : _out(out) {}
    // Shifting the unsigned copy keeps the sign bits as plain bits: -2 becomes 0xFFFE and goes out
    // as FF FE.
    void Int16(std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        _out[_at++] = static_cast<std::uint8_t>(u >> 8);
        _out[_at++] = static_cast<std::uint8_t>(u & 0xFF);
    }
    void Bool(bool v) { Int16(v ? 1 : 0); }
    // The bit pattern is copied, not the numeric value: 1.0f is 0x3F800000 and goes out as 3F 80
    // 00 00, whatever the byte order of the machine.
    void Float(float v) {
        const auto u = std::bit_cast<std::uint32_t>(v);
        _out[_at++] = static_cast<std::uint8_t>(u >> 24);
        _out[_at++] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
        _out[_at++] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
        _out[_at++] = static_cast<std::uint8_t>(u & 0xFF);
    }

private:
    std::span<std::uint8_t> _out;
    std::size_t _at = 0;
};

// Mirror of Writer. Each call moves the offset on, so the order of the calls is the layout.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : _in(in) {}
    std::int16_t Int16() {
        // The two bytes are taken in separate statements because two _at++ in one expression would
        // have no defined order.
        const auto hi = static_cast<std::uint16_t>(_in[_at++]);
        const auto lo = static_cast<std::uint16_t>(_in[_at++]);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>((hi << 8) | lo));
    }
    bool Bool() { return Int16() != 0; }
    float Float() {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            // Each round pushes the earlier bytes up by eight bits, so the first byte read ends in
            // the top position.
            u = (u << 8) | _in[_at++];
        }
        return std::bit_cast<float>(u);
    }

private:
    std::span<const std::uint8_t> _in;
    std::size_t _at = 0;
};

// The array has exactly T::_size bytes, which is what keeps the Writer in range; a Fill that wrote
// more than _size would run past its end.
template <class T, class Fill>
std::array<std::uint8_t, T::_size> EncodeWith(const T& value, Fill fill) {
    std::array<std::uint8_t, T::_size> bytes{};
    Writer w(bytes);
    fill(w, value);
    return bytes;
}

}  // namespace

std::int16_t To16(float value) {
    // NaN fails both range tests below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    const float t = std::trunc(value);
    // The limits are tested before the cast because converting an out-of-range float to an integer
    // is undefined; infinities end here too. In range the fraction is dropped: 99.9 gives 99 and
    // -0.5 gives 0.
    if (t >= 32767.0f) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (t <= -32768.0f) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(t);
}

// A bare cast would wrap 40,000 to -25,536; here it stops at 32,767.
std::int16_t To16(std::int32_t value) {
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(value);
}

// Ids are not saturated like other numbers: 40,000 held to 32,767 would name a different, valid
// view. It becomes -1, and so does 0.
std::int16_t ToWireId(std::int32_t viewId) {
    return viewId >= 1 && viewId <= 32767 ? static_cast<std::int16_t>(viewId) : std::int16_t{-1};
}

// --- ZoneNetworkData ----------------------------------------------------------------------------

namespace {
// Two bytes each for index, flag and time plus three four-byte floats make the 18 of _size.
void Fill(Writer& w, const ZoneNetworkData& v) {
    w.Int16(v.zoneIndex);
    w.Bool(v.isShrinking);
    w.Int16(v.remainingTime);
    w.Float(v.safeZonePosition.x);
    w.Float(v.safeZonePosition.y);
    w.Float(v.safeZonePosition.z);
}
void Fill(Writer& w, const ItemNetworkData& v) {
    w.Bool(v.visibility);
    w.Int16(v.ownerId);
    // pivot is a 32-bit member, so a value assigned without Make can still be too wide here;
    // 70,000 goes out as 32,767.
    w.Int16(To16(v.pivot));
}
void Fill(Writer& w, const BuildNetworkData& v) {
    w.Bool(v.isAlive);
    w.Int16(v.health);
}
// Seven fields of two bytes, the flag included, give 14.
void Fill(Writer& w, const CharacterNetworkData& v) {
    w.Bool(v.isAlive);
    w.Int16(v.health);
    w.Int16(v.rank);
    w.Int16(v.deaths);
    w.Int16(v.kills);
    w.Int16(v.crates);
    w.Int16(v.hits);
}

template <class T>
std::int16_t SerializeInto(const T& value, std::span<std::uint8_t> out) {
    // A short buffer is refused before the first byte is written, so it is left untouched. In a
    // longer one only the first _size bytes change.
    if (out.size() < static_cast<std::size_t>(T::_size)) {
        return 0;
    }
    Writer w(out.first(static_cast<std::size_t>(T::_size)));
    Fill(w, value);
    return T::_size;
}

template <class T>
bool SizeMatches(std::span<const std::uint8_t> in) {
    // Longer input is refused as well as shorter, so the Reader calls that follow neither run out
    // of bytes nor leave some unread.
    return in.size() == static_cast<std::size_t>(T::_size);
}
}  // namespace

ZoneNetworkData ZoneNetworkData::Make(std::int32_t zoneIndex, bool isShrinking, float remainingTime,
                                      const engine::Vector3& safeZonePosition) {
    // The argument types pick the To16 overload: the index is only clamped, while a remaining time
    // of 12.9 is also cut to 12.
    return {To16(zoneIndex), isShrinking, To16(remainingTime), safeZonePosition};
}

std::int16_t ZoneNetworkData::Serialize(const ZoneNetworkData& value, std::span<std::uint8_t> out) {
    return SerializeInto(value, out);
}

std::optional<ZoneNetworkData> ZoneNetworkData::Deserialize(std::span<const std::uint8_t> in) {
    if (!SizeMatches<ZoneNetworkData>(in)) {
        return std::nullopt;
    }
    Reader r(in);
    ZoneNetworkData v;
    v.zoneIndex = r.Int16();
    v.isShrinking = r.Bool();
    v.remainingTime = r.Int16();
    v.safeZonePosition.x = r.Float();
    v.safeZonePosition.y = r.Float();
    v.safeZonePosition.z = r.Float();
    return v;
}

std::array<std::uint8_t, ZoneNetworkData::_size> ZoneNetworkData::Encode() const {
    // Fill is an overload set and cannot be passed as a template argument by name; the lambda
    // picks the overload for this record.
    return EncodeWith(*this, [](Writer& w, const ZoneNetworkData& v) { Fill(w, v); });
}

// --- ItemNetworkData ----------------------------------------------------------------------------

ItemNetworkData ItemNetworkData::Make(bool visibility, std::int32_t ownerViewId,
                                      std::int32_t pivot) {
    // The holder goes through ToWireId and the pivot through To16, so a bad id turns into nobody
    // while a bad pivot is clamped.
    return {visibility, ToWireId(ownerViewId), To16(pivot)};
}

std::int16_t ItemNetworkData::Serialize(const ItemNetworkData& value, std::span<std::uint8_t> out) {
    return SerializeInto(value, out);
}

std::optional<ItemNetworkData> ItemNetworkData::Deserialize(std::span<const std::uint8_t> in) {
    if (!SizeMatches<ItemNetworkData>(in)) {
        return std::nullopt;
    }
    Reader r(in);
    ItemNetworkData v;
    v.visibility = r.Bool();
    v.ownerId = r.Int16();
    v.pivot = r.Int16();  // sign-extended
    return v;
}

std::array<std::uint8_t, ItemNetworkData::_size> ItemNetworkData::Encode() const {
    return EncodeWith(*this, [](Writer& w, const ItemNetworkData& v) { Fill(w, v); });
}

// --- BuildNetworkData ---------------------------------------------------------------------------

BuildNetworkData BuildNetworkData::Make(bool isAlive, float health) {
    // A health of 0.4 is stored as 0, so isAlive has to be read on its own and not derived from
    // health.
    return {isAlive, To16(health)};
}

std::int16_t BuildNetworkData::Serialize(const BuildNetworkData& value,
                                         std::span<std::uint8_t> out) {
    return SerializeInto(value, out);
}

std::optional<BuildNetworkData> BuildNetworkData::Deserialize(std::span<const std::uint8_t> in) {
    if (!SizeMatches<BuildNetworkData>(in)) {
        return std::nullopt;
    }
    Reader r(in);
    BuildNetworkData v;
    v.isAlive = r.Bool();
    v.health = r.Int16();
    return v;
}

std::array<std::uint8_t, BuildNetworkData::_size> BuildNetworkData::Encode() const {
    return EncodeWith(*this, [](Writer& w, const BuildNetworkData& v) { Fill(w, v); });
}

// --- CharacterNetworkData -----------------------------------------------------------------------

CharacterNetworkData CharacterNetworkData::Make(bool isAlive, float health, std::int32_t rank,
                                                std::int32_t deaths, std::int32_t kills,
                                                std::int32_t crates, std::int32_t hits) {
    // The values fill the members in declaration order. The last five have the same type, so
    // swapping two of them would still compile; deaths come before kills.
    return {isAlive, To16(health), To16(rank), To16(deaths), To16(kills), To16(crates), To16(hits)};
}

std::int16_t CharacterNetworkData::Serialize(const CharacterNetworkData& value,
                                             std::span<std::uint8_t> out) {
    return SerializeInto(value, out);
}

std::optional<CharacterNetworkData> CharacterNetworkData::Deserialize(
    std::span<const std::uint8_t> in) {
    if (!SizeMatches<CharacterNetworkData>(in)) {
        return std::nullopt;
    }
    Reader r(in);
    CharacterNetworkData v;
    v.isAlive = r.Bool();
    v.health = r.Int16();
    v.rank = r.Int16();
    v.deaths = r.Int16();
    v.kills = r.Int16();
    v.crates = r.Int16();
    v.hits = r.Int16();
    return v;
}

std::array<std::uint8_t, CharacterNetworkData::_size> CharacterNetworkData::Encode() const {
    return EncodeWith(*this, [](Writer& w, const CharacterNetworkData& v) { Fill(w, v); });
}

// --- the registry's view ------------------------------------------------------------------------

const NetworkData::Type* NetworkData::Find(std::uint8_t code) {
    // Returns a pointer into the static table, so it stays valid for the whole run.
    for (const Type& t : types) {
        if (t.code == code) {
            return &t;
        }
    }
    return nullptr;
}

// Only builds the report and does not compare lengths itself. For code 90 and 10 bytes it names
// ZoneNetworkData at "@10" with "payload of 10 bytes, expected 18".
engine::LoadError NetworkData::LengthError(std::uint8_t code, std::size_t length) {
    const Type* t = Find(code);
    if (t == nullptr) {
        return {"wire value", "@0", "unknown type code " + std::to_string(code)};
    }
    return {t->name, "@" + std::to_string(length),
            "payload of " + std::to_string(length) + " bytes, expected " + std::to_string(t->size)};
}

}  // namespace game
