// Typed values of remote-command arguments and state streams: the kinds the room service
// carries (booleans, bytes, 16- and 32-bit integers, floats, strings, vectors, rotations) and
// the game's four state records. Enumerations travel as their 32-bit value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/net/NetworkData.h"

namespace game {

using NetValue = std::variant<bool, std::uint8_t, std::int16_t, std::int32_t, float, std::string,
                              engine::Vector3, engine::Quaternion, ZoneNetworkData, ItemNetworkData,
                              BuildNetworkData, CharacterNetworkData>;
using NetValues = std::vector<NetValue>;

// "bool", "byte", "int16", "int32", "float", "string", "Vector3", "Quaternion" or the record's
// name: what log lines call a value's type.
const char* NetTypeName(const NetValue& value);

// A record value as the service carries it (its type code and payload): writes the payload
// into `out` and returns the record's type code, or 0 when the value is not a record or `out`
// is too short.
std::uint8_t EncodeWireRecord(const NetValue& value, std::span<std::uint8_t> out,
                              std::size_t& written);
// The record a received custom value holds; nothing (and `error` filled in) when the code is
// unknown or the payload is not exactly the record's size.
std::optional<NetValue> DecodeWireRecord(std::uint8_t code, std::span<const std::uint8_t> payload,
                                         engine::LoadError* error = nullptr);

namespace detail {
template <class T, class V>
struct IsAlternative;
template <class T, class... A>
struct IsAlternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};
}  // namespace detail

// A C++ type that has a place in a NetValue: one of its alternatives or an enumeration.
template <class T>
concept NetType = detail::IsAlternative<T, NetValue>::value || std::is_enum_v<T>;

// The wire name of a C++ type (as NetTypeName names values).
template <NetType T>
const char* NetTypeNameOf() {
    if constexpr (std::is_enum_v<T>) {
        return NetTypeName(NetValue(std::int32_t{0}));
    } else {
        return NetTypeName(NetValue(std::in_place_type<T>));
    }
}

template <NetType T>
NetValue ToNetValue(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return NetValue(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(value));
    } else {
        return NetValue(std::in_place_type<T>, value);
    }
}
inline NetValue ToNetValue(const char* text) {
    return NetValue(std::in_place_type<std::string>, text);
}

// Reads a value of exactly type T (no widening: an int16 is not an int32); false otherwise.
template <NetType T>
bool FromNetValue(const NetValue& value, T& out) {
    if constexpr (std::is_enum_v<T>) {
        if (const auto* v = std::get_if<std::int32_t>(&value)) {
            out = static_cast<T>(*v);
            return true;
        }
        return false;
    } else {
        if (const auto* v = std::get_if<T>(&value)) {
            out = *v;
            return true;
        }
        return false;
    }
}

}  // namespace game
