/*
 * Keeps the live list of owned aircraft and the id of the selected one. The static methods work on
 * active and do nothing to the list when it is null. Changes stay in memory until Save.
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

void UserInventory::Save() {
    if (active) {
        DataFile::Save(className, *active);
    }
    Log(className, "save");
}

void UserInventory::Load() {
    active = DataFile::Load<UserInventory>(className);
    Log(className, "load");
}

void UserInventory::Create(const std::vector<std::string>& aircraftIds) {
    active = std::make_unique<UserInventory>();
    // An empty list leaves no selection and no aircraft, and avoids calling front on an empty
    // vector.
    if (!aircraftIds.empty()) {
        active->activeObjId = aircraftIds.front();
        for (const std::string& aircraftId : aircraftIds) {
            AddAircraft(aircraftId);
        }
    }
    Log(className, "create");
}

void UserInventory::AddAircraft(const std::string& aircraftId) {
    if (!active) {
        return;
    }
    // Growing the vector can move its elements, so pointers obtained earlier from GetData must not
    // be used after this. The new entry starts with skin 0 and undamaged.
    AircraftData& data = active->aircrafts.emplace_back();
    data.id = aircraftId;
}

AircraftData* UserInventory::GetData(std::string_view aircraftId) {
    if (!active) {
        return nullptr;
    }
    // Entries without an id are skipped, and with duplicate ids the first one wins. The pointer
    // refers into the live list, so replacing active also ends its validity.
    for (AircraftData& data : active->aircrafts) {
        if (data.id && *data.id == aircraftId) {
            return &data;
        }
    }
    return nullptr;
}

// An id that is not owned is ignored silently.
void UserInventory::SetDamage(std::string_view aircraftId, bool isDamaged) {
    if (AircraftData* data = GetData(aircraftId)) {
        data->damaged = isDamaged;
    }
}

}  // namespace game
