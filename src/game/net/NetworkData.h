// The four state records of networked objects and their byte layouts on the wire: the play
// zone (code 90, "Z"), an item (73, "I"), a building or block (66, "B") and a character with
// its match statistics (67, "C").
//
// Layout rules, every record: fields one after another in declaration order, no header or
// padding; a boolean is a big-endian int16 (1 / 0; any non-zero reads as true); an int16 is
// two bytes, most significant first; a float is its IEEE-754 single bytes, most significant
// first. The room service frames each value with its type code and payload length; a payload
// whose length is not the record's size is refused.
//
// Values reach the 16-bit fields through the Make() builders and the To16 helpers, which
// saturate instead of wrapping: a health of 40,000 travels as 32,767, a view id outside
// 1..32767 as -1 (nobody).
//
// Serialize writes into the caller's buffer and Deserialize reads from the caller's bytes, so
// no shared scratch buffer (and no lock around one) exists; both are safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/Core.h"
#include "engine/math/Math.h"

namespace game {

// --- saturating conversions into 16-bit wire fields ------------------------------------------

// A whole number from a float: truncated toward zero, then held to [-32768, 32767]; NaN is 0.
std::int16_t To16(float value);
std::int16_t To16(std::int32_t value);
// A network view id (1..32767) or -1 for anything else (none, out of range).
std::int16_t ToWireId(std::int32_t viewId);

// --- the records ------------------------------------------------------------------------------

struct ZoneNetworkData {
    static constexpr std::uint8_t kTypeCode = 90;
    static constexpr std::int16_t _size = 18;

    std::int16_t zoneIndex = 0;
    bool isShrinking = false;
    std::int16_t remainingTime = 0;  // whole seconds
    engine::Vector3 safeZonePosition;

    static ZoneNetworkData Make(std::int32_t zoneIndex, bool isShrinking, float remainingTime,
                                const engine::Vector3& safeZonePosition);
    // Writes the record's _size bytes into out; returns _size, or 0 when out is too short.
    static std::int16_t Serialize(const ZoneNetworkData& value, std::span<std::uint8_t> out);
    // The record in exactly _size bytes; nothing for any other length.
    static std::optional<ZoneNetworkData> Deserialize(std::span<const std::uint8_t> in);
    std::array<std::uint8_t, _size> Encode() const;
    bool operator==(const ZoneNetworkData&) const = default;
};

struct ItemNetworkData {
    static constexpr std::uint8_t kTypeCode = 73;
    static constexpr std::int16_t _size = 6;

    bool visibility = false;
    std::int16_t ownerId = -1;  // view id of the holding character, -1 when nobody holds it
    // The holder's mounting point (Pivot: None 0, Wing 1, LeftWeapon 2, RightWeapon 3) as its
    // 32-bit value; the wire carries its low 16 bits and reads them back sign-extended.
    std::int32_t pivot = 0;

    static ItemNetworkData Make(bool visibility, std::int32_t ownerViewId, std::int32_t pivot);
    static std::int16_t Serialize(const ItemNetworkData& value, std::span<std::uint8_t> out);
    static std::optional<ItemNetworkData> Deserialize(std::span<const std::uint8_t> in);
    std::array<std::uint8_t, _size> Encode() const;
    bool operator==(const ItemNetworkData&) const = default;
};

struct BuildNetworkData {
    static constexpr std::uint8_t kTypeCode = 66;
    static constexpr std::int16_t _size = 4;

    bool isAlive = false;
    std::int16_t health = 0;

    static BuildNetworkData Make(bool isAlive, float health);
    static std::int16_t Serialize(const BuildNetworkData& value, std::span<std::uint8_t> out);
    static std::optional<BuildNetworkData> Deserialize(std::span<const std::uint8_t> in);
    std::array<std::uint8_t, _size> Encode() const;
    bool operator==(const BuildNetworkData&) const = default;
};

struct CharacterNetworkData {
    static constexpr std::uint8_t kTypeCode = 67;
    static constexpr std::int16_t _size = 14;

    bool isAlive = false;
    std::int16_t health = 0;
    std::int16_t rank = 0;
    std::int16_t deaths = 0;
    std::int16_t kills = 0;
    std::int16_t crates = 0;
    std::int16_t hits = 0;

    static CharacterNetworkData Make(bool isAlive, float health, std::int32_t rank,
                                     std::int32_t deaths, std::int32_t kills, std::int32_t crates,
                                     std::int32_t hits);
    static std::int16_t Serialize(const CharacterNetworkData& value, std::span<std::uint8_t> out);
    static std::optional<CharacterNetworkData> Deserialize(std::span<const std::uint8_t> in);
    std::array<std::uint8_t, _size> Encode() const;
    bool operator==(const CharacterNetworkData&) const = default;
};

// The record types as the room service's value registry sees them.
struct NetworkData {
    struct Type {
        std::uint8_t code;
        std::int16_t size;
        const char* name;
    };
    // In registration order.
    static constexpr std::array<Type, 4> types = {{
        {ZoneNetworkData::kTypeCode, ZoneNetworkData::_size, "ZoneNetworkData"},
        {ItemNetworkData::kTypeCode, ItemNetworkData::_size, "ItemNetworkData"},
        {BuildNetworkData::kTypeCode, BuildNetworkData::_size, "BuildNetworkData"},
        {CharacterNetworkData::kTypeCode, CharacterNetworkData::_size, "CharacterNetworkData"},
    }};
    // The registered type of a code, or nullptr.
    static const Type* Find(std::uint8_t code);

    // Registers the four records, in order, with a service's value-type registry offering
    //     template <class T> bool Register(code, size, write(const T&, span<uint8_t>),
    //                                      read(span<const uint8_t>) -> T)
    // (the registry refuses a payload of the wrong length before `read` runs). False when
    // any registration is refused.
    template <class Registry>
    static bool Register(Registry& registry) {
        return (RegisterOne<ZoneNetworkData>(registry) && RegisterOne<ItemNetworkData>(registry) &&
                RegisterOne<BuildNetworkData>(registry) &&
                RegisterOne<CharacterNetworkData>(registry));
    }

    // A decoding failure as every reader of outside data reports it: the record's name, the
    // byte offset and what was expected.
    static engine::LoadError LengthError(std::uint8_t code, std::size_t length);

private:
    template <class T, class Registry>
    static bool RegisterOne(Registry& registry) {
        return registry.template Register<T>(
            T::kTypeCode, static_cast<std::size_t>(T::_size),
            [](const T& v, std::span<std::uint8_t> out) { T::Serialize(v, out); },
            [](std::span<const std::uint8_t> in) { return T::Deserialize(in).value_or(T{}); });
    }
};

}  // namespace game
