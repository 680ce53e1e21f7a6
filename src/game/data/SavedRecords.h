// The four saved records by name, for tools that handle any of them: checking a file and
// writing a record from a graph (as rotorstorm-save does).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Graph.h"

namespace game {

struct SavedRecordKind {
    std::string_view className;  // the class stored in the file ("User")
    std::string_view fileName;   // the file in the data directory ("user")
    // Throws (nrbf::Error) unless the bytes hold a record of this class the game can load.
    void (*Check)(std::span<const std::uint8_t> bytes);
    // The graph written as it is (member order, libraries, null records and all), once it is
    // known to hold a record of this class the game can load; throws (nrbf::Error) otherwise.
    std::vector<std::uint8_t> (*Write)(const nrbf::Graph& graph);
};

std::span<const SavedRecordKind> SavedRecordKinds();
// By class name or file name; nullptr when neither matches.
const SavedRecordKind* FindSavedRecordKind(std::string_view name);

}  // namespace game
