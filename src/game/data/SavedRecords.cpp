#include "game/data/SavedRecords.h"

#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "nrbf/Binding.h"

namespace game {

namespace {

template <class T>
void CheckRecord(std::span<const std::uint8_t> bytes) {
    if (!nrbf::Load<T>(bytes)) {
        throw nrbf::Error("the file holds no object");
    }
}

template <class T>
std::vector<std::uint8_t> WriteRecord(const nrbf::Graph& graph) {
    if (!nrbf::Bind<T>(graph)) {
        throw nrbf::Error("the graph holds no object");
    }
    std::vector<std::uint8_t> bytes = nrbf::Write(graph);
    // What was written must read back as the record, or the game could not load the file.
    CheckRecord<T>(bytes);
    return bytes;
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
        if (kind.className == name || kind.fileName == name) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace game
