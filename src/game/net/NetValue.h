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

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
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
    return NetValue(std::in_place_type<std::string>, text != nullptr ? text : "");
}

// Why a value was not taken as a T.
enum class NetReadError : std::uint8_t {
    None,
    WrongType,  // not exactly T (no widening: an int16 is not an int32)
    NotFinite,  // a float, vector or rotation with a NaN or infinite part
    NotInEnum,  // an enumeration's number that names none of its values
};

namespace detail {
inline bool Finite(float v) {
    return v - v == 0.0f;  // false for NaN and the infinities
}
inline bool Finite(const engine::Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
inline bool Finite(const engine::Quaternion& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}
}  // namespace detail

// Reads a value of exactly type T. Floats, vectors and rotations must be finite: nothing the
// game sends is otherwise, and a NaN from outside would spread through every sum it joins. An
// enumeration whose names are listed (engine::EnumNames) takes only those values.
template <NetType T>
NetReadError ReadNetValue(const NetValue& value, T& out) {
    if constexpr (std::is_enum_v<T>) {
        const auto* v = std::get_if<std::int32_t>(&value);
        if (v == nullptr) {
            return NetReadError::WrongType;
        }
        if constexpr (requires { engine::EnumNames<T>::names; }) {
            bool listed = false;
            for (const engine::EnumName& n : engine::EnumNames<T>::names) {
                listed = listed || n.value == *v;
            }
            if (!listed) {
                return NetReadError::NotInEnum;
            }
        }
        out = static_cast<T>(*v);
        return NetReadError::None;
    } else {
        const auto* v = std::get_if<T>(&value);
        if (v == nullptr) {
            return NetReadError::WrongType;
        }
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, engine::Vector3> ||
                      std::is_same_v<T, engine::Quaternion>) {
            if (!detail::Finite(*v)) {
                return NetReadError::NotFinite;
            }
        }
        out = *v;
        return NetReadError::None;
    }
}

template <NetType T>
bool FromNetValue(const NetValue& value, T& out) {
    return ReadNetValue(value, out) == NetReadError::None;
}

// "is float, expected string", "is not finite", "is 7, which names no value": what log lines
// say of a value that was not taken.
std::string DescribeReadError(NetReadError error, const NetValue& value, const char* expected);

}  // namespace game
