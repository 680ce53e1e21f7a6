// The common base of the saved records: the file name and format version written into every
// file, and the log line of each record operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class DataClass {
public:
    std::optional<std::string> fileName;
    std::int32_t fileVersion = 0;

    // Logs dataName + " -> " + eventName + "()", e.g. user -> save().
    static void Log(std::string_view dataName, std::string_view eventName);

    bool operator==(const DataClass&) const = default;

protected:
    DataClass(std::string_view name, std::int32_t version)
        : fileName(std::string(name)), fileVersion(version) {}
};

}  // namespace game
