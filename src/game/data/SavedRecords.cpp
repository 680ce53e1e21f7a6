/*
 * Builds one table that lets tools handle any saved record by name, without knowing its type. Each
 * row pairs a class name and a file name with two functions instantiated for that record type.
 * FindSavedRecordKind picks the row, and its Check or Write then runs the strict reading code for
 * that type. Both return false with the error filled in when a step fails.
 */
#include "game/data/SavedRecords.h"

#include "game/data/DataFile.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "nrbf/Safe.h"

namespace game {

namespace {

template <class T>
bool CheckRecord(std::span<const std::uint8_t> bytes, std::string_view file,
                 engine::LoadError& error) {
    std::optional<T> record;
    nrbf::Fault fault;
    if (!nrbf::TryLoad<T>(bytes, record, fault, {}, nrbf::MemberCheck::Strict)) {
        error = DataFile::ToLoadError(file, fault);
        return false;
    }
    // A load can succeed and still yield no record, so this case needs its own error.
    if (!record) {
        error = {std::string(file), "", "the file holds no object"};
        return false;
    }
    return true;
}

template <class T>
bool WriteRecord(const nrbf::Graph& graph, std::vector<std::uint8_t>& bytes,
                 engine::LoadError& error) {
    std::optional<T> record;
    nrbf::Fault fault;
    if (!nrbf::TryBind<T>(graph, record, fault, nrbf::MemberCheck::Strict)) {
        error = DataFile::ToLoadError("the graph", fault);
        return false;
    }
    if (!record) {
        error = {"the graph", "", "the graph holds no object"};
        return false;
    }
    // The graph itself is written; the bound record served only as a check. Bytes may already be
    // filled when the check below fails, so callers must go by the result.
    if (!nrbf::TryWrite(graph, bytes, fault)) {
        error = DataFile::ToLoadError("the graph", fault);
        return false;
    }
    // What was written must read back as the record, or the game could not load the file.
    return CheckRecord<T>(bytes, "the written bytes", error);
}

const SavedRecordKind kKinds[] = {
    {"User", User::className, &CheckRecord<User>, &WriteRecord<User>},
    {"UserInventory", UserInventory::className, &CheckRecord<UserInventory>,
     &WriteRecord<UserInventory>},
    {"UserStats", UserStats::className, &CheckRecord<UserStats>, &WriteRecord<UserStats>},
    {"Settings", Settings::className, &CheckRecord<Settings>, &WriteRecord<Settings>},
};

}  // namespace

std::span<const SavedRecordKind> SavedRecordKinds() {
    return kKinds;
}

const SavedRecordKind* FindSavedRecordKind(std::string_view name) {
    for (const SavedRecordKind& kind : kKinds) {
        // The comparison is exact: "User" matches by class and "user" by file, but "USER" finds
        // nothing.
        if (kind.className == name || kind.fileName == name) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace game
