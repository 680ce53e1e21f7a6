// Typed values carried by instantiation data, command arguments, state streams and room
// properties, and the registry of the game's own value types.
#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "service/protocol/Limits.h"

namespace service {

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
};

// A value of a registered custom type as it travels: its type code and payload bytes. The
// payload is stored inline (custom values are small records) so decoding never allocates.
struct CustomValue {
    std::uint8_t code = 0;
    std::uint8_t size = 0;
    std::array<std::uint8_t, kMaxCustomBytes> bytes{};

    std::span<const std::uint8_t> payload() const { return {bytes.data(), size}; }
    bool operator==(const CustomValue& o) const {
        return code == o.code && std::ranges::equal(payload(), o.payload());
    }
};

// The wire tag of each alternative is its index.
enum class ValueType : std::uint8_t {
    Null = 0,
    Bool = 1,
    Byte = 2,
    Int16 = 3,
    Int32 = 4,
    Float = 5,
    String = 6,
    Vector3 = 7,
    Quaternion = 8,
    Custom = 9,
};

using Value = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, float,
                           std::string, Vector3, Quaternion, CustomValue>;
using ValueList = std::vector<Value>;
using Property = std::pair<std::string, Value>;
using Properties = std::vector<Property>;

inline ValueType TypeOf(const Value& v) {
    return static_cast<ValueType>(v.index());
}

// Looks a key up in a property list; null when absent.
const Value* FindProperty(const Properties& props, std::string_view key);
// Sets or replaces one key (keeps the first position of an existing key).
void SetProperty(Properties& props, std::string key, Value value);

// The game's own value types. Each has a one-byte code and a fixed size; a received custom
// value whose code is unknown or whose length is not the registered size is refused before
// any deserialiser runs. One registry per client (no process-wide table).
class CustomTypeRegistry {
public:
    using Serializer = std::function<void(const std::any& value, std::span<std::uint8_t> out)>;
    using Deserializer = std::function<std::any(std::span<const std::uint8_t> in)>;

    // False when the code is taken or the size does not fit a custom value.
    bool Register(std::uint8_t code, std::type_index type, std::size_t size, Serializer write,
                  Deserializer read);

    template <class T>
    bool Register(std::uint8_t code, std::size_t size,
                  std::function<void(const T&, std::span<std::uint8_t>)> write,
                  std::function<T(std::span<const std::uint8_t>)> read) {
        return Register(
            code, std::type_index(typeid(T)), size,
            [write](const std::any& v, std::span<std::uint8_t> out) {
                write(std::any_cast<const T&>(v), out);
            },
            [read](std::span<const std::uint8_t> in) { return std::any(read(in)); });
    }

    // The value of a registered type as it will travel; nullopt when T is not registered.
    template <class T>
    std::optional<Value> Make(const T& v) const {
        return MakeAny(std::type_index(typeid(T)), std::any(v));
    }

    // The record inside a received value; nullopt when it is not a valid value of type T.
    template <class T>
    std::optional<T> Get(const Value& v) const {
        std::any a = Read(v);
        if (const T* p = std::any_cast<T>(&a)) {
            return *p;
        }
        return std::nullopt;
    }

    bool Accepts(const CustomValue& v) const;
    // True when every custom value in the list is of a registered code and size.
    bool AcceptsAll(const ValueList& values) const;
    std::optional<std::size_t> SizeOf(std::uint8_t code) const;

private:
    struct Entry {
        std::type_index type;
        std::size_t size;
        Serializer write;
        Deserializer read;
    };
    std::optional<Value> MakeAny(std::type_index type, const std::any& v) const;
    std::any Read(const Value& v) const;

    std::unordered_map<std::uint8_t, Entry> _byCode;
    std::unordered_map<std::type_index, std::uint8_t> _byType;
};

}  // namespace service
