/*
 * Keeps the list of owned aircraft and stores it with the selected one. Create fills a new
 * inventory through AddAircraft, and SetDamage finds its entry through GetData. Changes stay in
 * memory until Save is called.
 */
#include "game/data/UserInventory.h"

#include "game/data/DataFile.h"

namespace game {

namespace {

constexpr nrbf::Field<AircraftData> kAircraftFields[] = {
    nrbf::MakeField<AircraftData, &AircraftData::id>("id"),
    nrbf::MakeField<AircraftData, &AircraftData::skinId>("skinId"),
    nrbf::MakeField<AircraftData, &AircraftData::damaged>("damaged"),
};

constexpr nrbf::Field<UserInventory> kFields[] = {
    nrbf::MakeField<UserInventory, &UserInventory::fileName>("fileName"),
    nrbf::MakeField<UserInventory, &UserInventory::fileVersion>("fileVersion"),
    nrbf::MakeField<UserInventory, &UserInventory::activeObjId>("activeObjId"),
    nrbf::MakeField<UserInventory, &UserInventory::aircrafts>("aircrafts"),
};

}  // namespace

const nrbf::ClassDescription<AircraftData> AircraftData::description{"AircraftData",
                                                                     kAircraftFields};
const nrbf::ClassDescription<UserInventory> UserInventory::description{"UserInventory", kFields};

bool UserInventory::Save() const {
    const bool saved = DataFile::Save(className, *this);
    Log(className, "save");
    return saved;
}

std::unique_ptr<UserInventory> UserInventory::Load() {
    std::unique_ptr<UserInventory> inventory = DataFile::Load<UserInventory>(className);
    Log(className, "load");
    return inventory;
}

std::unique_ptr<UserInventory> UserInventory::Create(const std::vector<std::string>& aircraftIds) {
    auto inventory = std::make_unique<UserInventory>();
    if (!aircraftIds.empty()) {
        // With no ids the selection stays unset and the list empty, so users of activeObjId must
        // allow for a missing value.
        inventory->activeObjId = aircraftIds.front();
        for (const std::string& aircraftId : aircraftIds) {
            inventory->AddAircraft(aircraftId);
        }
    }
    Log(className, "create");
    return inventory;
}

void UserInventory::AddAircraft(const std::string& aircraftId) {
    // The new entry starts with skin 0 and no damage. Growing the vector can move its entries, so
    // pointers from an earlier GetData must not be used after this.
    AircraftData& data = aircrafts.emplace_back();
    data.id = aircraftId;
}

AircraftData* UserInventory::GetData(std::string_view aircraftId) {
    for (AircraftData& data : aircrafts) {
        // Entries stored without an id are passed over. If an id occurs twice, the first entry is
        // the one found.
        if (data.id && *data.id == aircraftId) {
            return &data;
        }
    }
    return nullptr;
}

const AircraftData* UserInventory::GetData(std::string_view aircraftId) const {
    // Shares the search with the other overload, which changes nothing itself; the result becomes
    // const again on return.
    return const_cast<UserInventory*>(this)->GetData(aircraftId);
}

void UserInventory::SetDamage(std::string_view aircraftId, bool isDamaged) {
    // An id that is not owned is ignored without a report.
    if (AircraftData* data = GetData(aircraftId)) {
        data->damaged = isDamaged;
    }
}

}  // namespace game
