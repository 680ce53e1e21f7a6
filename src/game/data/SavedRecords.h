// The four saved records by name, for tools that handle any of them: checking a file and
// writing a record from a graph (as rotorstorm-save does).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Core.h"
#include "nrbf/Graph.h"

namespace game {

struct SavedRecordKind {
    std::string_view className;  // the class stored in the file ("User")
    std::string_view fileName;   // the file in the data directory ("user")
    // True when the bytes hold a record of this class the game can load; otherwise false and
    // `error` says where and why (`file` names the bytes).
    bool (*Check)(std::span<const std::uint8_t> bytes, std::string_view file,
                  engine::LoadError& error);
    // The graph written as it is (member order, libraries, null records and all) into `bytes`,
    // once it is known to hold a record of this class the game can load; otherwise false and
    // `error`.
    bool (*Write)(const nrbf::Graph& graph, std::vector<std::uint8_t>& bytes,
                  engine::LoadError& error);
};

std::span<const SavedRecordKind> SavedRecordKinds();
// By class name or file name; nullptr when neither matches.
const SavedRecordKind* FindSavedRecordKind(std::string_view name);

}  // namespace game
