// The common base of the saved records: the file name and format version written into every
// file, and the log line of each record operation.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace game {

class DataClass {
public:
    std::optional<std::string> fileName;
    std::int32_t fileVersion = 0;

    // Logs dataName + " -> " + eventName + "()", e.g. user -> save().
    static void Log(std::string_view dataName, std::string_view eventName);

    // A loaded value outside its field's range (NaN included) is reported, in one form for
    // every field, and replaced by the field's default; the rest of the record stays as read.
    // False when it was replaced.
    template <class V>
    static bool KeepInRange(std::string_view dataName, std::string_view field, V& value, V min,
                            V max, V fallback) {
        if (value >= min && value <= max) {
            return true;
        }
        ReportOutOfRange(dataName, field, fmt::format("{}", Shown(value)),
                         fmt::format("{} to {}", Shown(min), Shown(max)),
                         fmt::format("{}", Shown(fallback)));
        value = fallback;
        return false;
    }
    // The one report of a value out of range: "settings: crosshairColor 99 is out of range
    // (0 to 4); 1 is used instead".
    static void ReportOutOfRange(std::string_view dataName, std::string_view field,
                                 std::string_view value, std::string_view range,
                                 std::string_view fallback) {
        spdlog::warn("{}: {} {} is out of range ({}); {} is used instead", dataName, field, value,
                     range, fallback);
    }

    bool operator==(const DataClass&) const = default;

protected:
    template <class V>
    static auto Shown(V value) {
        if constexpr (std::is_enum_v<V>) {
            return static_cast<std::underlying_type_t<V>>(value);
        } else {
            return value;
        }
    }

    DataClass(std::string_view name, std::int32_t version)
        : fileName(std::string(name)), fileVersion(version) {}
};

}  // namespace game
