// The aircraft the player owns, their skins and damage, and which one is selected
// (file "inventory").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/DataClass.h"
#include "nrbf/Binding.h"

namespace game {

// One owned aircraft.
struct AircraftData {
    static const nrbf::ClassDescription<AircraftData> description;

    std::optional<std::string> id;  // the id of its aircraft template
    std::int32_t skinId = 0;
    bool damaged = false;  // must be repaired before it can fly a match

    bool operator==(const AircraftData&) const = default;
};

class UserInventory : public DataClass {
public:
    static constexpr std::string_view className = "inventory";
    static constexpr std::int32_t classVersion = 1;
    static const nrbf::ClassDescription<UserInventory> description;

    std::optional<std::string> activeObjId;  // the selected aircraft
    std::vector<AircraftData> aircrafts;     // in order of acquisition

    UserInventory() : DataClass(className, classVersion) {}

    bool Save() const;
    static std::unique_ptr<UserInventory> Load();
    // A fresh inventory of the starter aircraft (their template ids); the first is selected.
    static std::unique_ptr<UserInventory> Create(const std::vector<std::string>& aircraftIds);
    // Appends the aircraft unchecked: callers add only aircraft not owned yet.
    void AddAircraft(const std::string& aircraftId);
    AircraftData* GetData(std::string_view aircraftId);
    const AircraftData* GetData(std::string_view aircraftId) const;
    void SetDamage(std::string_view aircraftId, bool isDamaged);

    bool operator==(const UserInventory&) const = default;
};

}  // namespace game
