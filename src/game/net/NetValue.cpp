/*
 * Names network values for log lines and converts the four record types to and from their wire
 * form, a type code with payload bytes. Encoding tries the record types in turn against the
 * alternative the value holds, while decoding picks the type from the received code. Failure shows
 * in the result: code 0 when encoding, nullopt when decoding.
 */
#include "game/net/NetValue.h"

namespace game {

const char* NetTypeName(const NetValue& value) {
    static constexpr const char* names[] = {"bool",
                                            "byte",
                                            "int16",
                                            "int32",
                                            "float",
                                            "string",
                                            "Vector3",
                                            "Quaternion",
                                            "ZoneNetworkData",
                                            "ItemNetworkData",
                                            "BuildNetworkData",
                                            "CharacterNetworkData"};
    // Catches an alternative added without a name, but not a changed order: names[i] must describe
    // alternative i of NetValue, as index 3 gives "int32".
    static_assert(std::size(names) == std::variant_size_v<NetValue>);
    return names[value.index()];
}

std::string DescribeReadError(NetReadError error, const NetValue& value, const char* expected) {
    switch (error) {
        case NetReadError::None:
            return {};
        case NetReadError::WrongType:
            return std::string("is ") + NetTypeName(value) + ", expected " + expected;
        case NetReadError::NotFinite:
            return std::string("is a ") + NetTypeName(value) + " that is not finite";
        case NetReadError::NotInEnum: {
            // ReadNetValue reports NotInEnum only once it has found an int32, so the 0 below is
            // just a fallback for a value of another type.
            const auto* v = std::get_if<std::int32_t>(&value);
            return "is " + std::to_string(v != nullptr ? *v : 0) + ", which names no value";
        }
    }
    return {};
}

namespace {
template <class T>
std::uint8_t EncodeAs(const NetValue& value, std::span<std::uint8_t> out, std::size_t& written) {
    // Null when the value holds another alternative; returning 0 with `written` untouched lets the
    // caller try the next type.
    const auto* record = std::get_if<T>(&value);
    if (record == nullptr) {
        return 0;
    }
    const std::int16_t n = T::Serialize(*record, out);
    written = static_cast<std::size_t>(n);
    // Code 0 means failure to the callers, so a record's own type code must not be 0.
    return n > 0 ? T::kTypeCode : 0;
}

template <class T>
std::optional<NetValue> DecodeAs(std::span<const std::uint8_t> payload, engine::LoadError* error) {
    if (auto record = T::Deserialize(payload)) {
        return NetValue(std::in_place_type<T>, *record);
    }
    if (error != nullptr) {
        *error = NetworkData::LengthError(T::kTypeCode, payload.size());
    }
    return std::nullopt;
}
}  // namespace

std::uint8_t EncodeWireRecord(const NetValue& value, std::span<std::uint8_t> out,
                              std::size_t& written) {
    written = 0;
    // A value holds one alternative, so at most one of these attempts writes to `out`. If that
    // record does not fit, the later attempts find no match and the result is still 0.
    if (std::uint8_t code = EncodeAs<ZoneNetworkData>(value, out, written)) {
        return code;
    }
    if (std::uint8_t code = EncodeAs<ItemNetworkData>(value, out, written)) {
        return code;
    }
    if (std::uint8_t code = EncodeAs<BuildNetworkData>(value, out, written)) {
        return code;
    }
    return EncodeAs<CharacterNetworkData>(value, out, written);
}

std::optional<NetValue> DecodeWireRecord(std::uint8_t code, std::span<const std::uint8_t> payload,
                                         engine::LoadError* error) {
    switch (code) {
        case ZoneNetworkData::kTypeCode:
            return DecodeAs<ZoneNetworkData>(payload, error);
        case ItemNetworkData::kTypeCode:
            return DecodeAs<ItemNetworkData>(payload, error);
        case BuildNetworkData::kTypeCode:
            return DecodeAs<BuildNetworkData>(payload, error);
        case CharacterNetworkData::kTypeCode:
            return DecodeAs<CharacterNetworkData>(payload, error);
        // The code comes from the sender, so an unknown one is an ordinary failure, reported
        // through `error` when the caller passed one.
        default:
            if (error != nullptr) {
                *error = NetworkData::LengthError(code, payload.size());
            }
            return std::nullopt;
    }
}

}  // namespace game
