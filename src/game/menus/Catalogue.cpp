/*
 * Looks up rows in the lobby's tables and brings a player's inventory into line with them. The
 * DescribeFields functions tie field names to members, and the lookups walk their vector in order
 * and hand back a pointer into it, so a result is good only while that vector is left unchanged.
 * Repair builds on Find and CheckedSkin: it first corrects the skins of owned aircraft, then the
 * selection, and reports whether the caller has something to save.
 */
#include "game/menus/Catalogue.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/core/Utils.h"
#include "game/data/UserInventory.h"

namespace game {

void HangarAircraft::DescribeFields(engine::FieldTable& t) {
    t.Add("id", &HangarAircraft::id);
    t.Add("title", &HangarAircraft::title);
    t.Add("type", &HangarAircraft::type);
    t.Add("icon", &HangarAircraft::icon);
    t.Add("level", &HangarAircraft::level);
    t.Add("price", &HangarAircraft::price);
    t.Add("repairCost", &HangarAircraft::repairCost);
    t.Add("speed", &HangarAircraft::speed);
    t.Add("durability", &HangarAircraft::durability);
    t.Add("bulletDamage", &HangarAircraft::bulletDamage);
    t.Add("rocketDamage", &HangarAircraft::rocketDamage);
    t.Add("skins", &HangarAircraft::skins);
    t.Add("skinColors", &HangarAircraft::skinColors);
    t.Add("model", &HangarAircraft::model);
}

int HangarAircraft::CheckedSkin(int skin) const {
    // The sign is tested before the cast, since -1 as a std::size_t would be a huge number. With
    // three skins 2 stays 2, while 3 and -1 give 0; an empty list also gives 0, so a caller must
    // still check the size before indexing.
    return skin >= 0 && static_cast<std::size_t>(skin) < skins.size() ? skin : 0;
}

void LevelInfo::DescribeFields(engine::FieldTable& t) {
    t.Add("minLevel", &LevelInfo::minLevel);
    t.Add("maxLevel", &LevelInfo::maxLevel, engine::FieldRange::NotNegative());
    t.Add("targetPoints", &LevelInfo::targetPoints);
}

void RankInfo::DescribeFields(engine::FieldTable& t) {
    t.Add("icon", &RankInfo::icon);
    t.Add("name", &RankInfo::name);
    t.Add("minPoints", &RankInfo::minPoints);
    t.Add("maxPoints", &RankInfo::maxPoints, engine::FieldRange::NotNegative());
}

void GameInfo::DescribeFields(engine::FieldTable& t) {
    t.Add("maxPlayers", &GameInfo::maxPlayers, engine::FieldRange::NotNegative());
    t.Add("modes", &GameInfo::modes);
    t.Add("maps", &GameInfo::maps);
}

bool GameInfo::Contains(GameMode mode) const {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

std::string GameInfo::GetRandomMap() const {
    if (maps.empty()) {
        return {};
    }
    // The upper bound must be exclusive: with three maps a drawn 3 would read past the end.
    return maps[static_cast<std::size_t>(Utils::RandomRange(0, static_cast<int>(maps.size())))];
}

namespace catalogue {

const HangarAircraft* Find(const std::vector<HangarAircraft>& list, std::string_view id) {
    for (const HangarAircraft& a : list) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

int TabOf(std::string_view type) {
    if (type == "Plane") {
        return 1;
    }
    if (type == "Drone") {
        return 2;
    }
    return 0;
}

std::string_view TypeOfTab(int tab) {
    switch (tab) {
        case 1:
            return "Plane";
        case 2:
            return "Drone";
        // Tab 0 and every index other than 1 and 2 land here, so TypeOfTab undoes TabOf for the
        // three known types.
        default:
            return "Heli";
    }
}

bool Repair(UserInventory& inventory, const std::vector<HangarAircraft>& list) {
    bool changed = false;
    for (AircraftData& owned : inventory.aircrafts) {
        // Entries without an id, or with one the catalogue lacks, are passed over with their skin
        // untouched.
        const HangarAircraft* a = owned.id ? Find(list, *owned.id) : nullptr;
        if (a != nullptr && a->CheckedSkin(owned.skinId) != owned.skinId) {
            spdlog::warn("inventory: skin {} of {} is not in the catalogue; using skin 0",
                         owned.skinId, *owned.id);
            owned.skinId = 0;
            changed = true;
        }
    }
    const std::string selected = inventory.activeObjId.value_or("");
    const bool owned = std::any_of(inventory.aircrafts.begin(), inventory.aircrafts.end(),
                                   [&](const AircraftData& e) { return e.id == selected; });
    if (owned && Find(list, selected) != nullptr) {
        return changed;
    }
    for (const AircraftData& entry : inventory.aircrafts) {
        if (entry.id && Find(list, *entry.id) != nullptr) {
            spdlog::warn("inventory: selected aircraft \"{}\" is unknown or not owned; using {}",
                         selected, *entry.id);
            inventory.activeObjId = entry.id;
            return true;
        }
    }
    // No owned aircraft is in the catalogue: the selection stays as it was and only skin changes
    // are reported.
    return changed;
}

const LevelInfo* GetLevelInfo(const std::vector<LevelInfo>& levels, std::int32_t level) {
    for (const LevelInfo& l : levels) {
        if (l.Contains(level)) {
            return &l;
        }
    }
    // Reached by a level above the last row, but also by one below the first or in a gap: with
    // rows 1-5 and 6-10, both 12 and 0 get 6-10.
    return levels.empty() ? nullptr : &levels.back();
}

const RankInfo* GetRankInfo(const std::vector<RankInfo>& ranks, std::int32_t points) {
    for (const RankInfo& r : ranks) {
        if (r.Contains(points)) {
            return &r;
        }
    }
    return ranks.empty() ? nullptr : &ranks.back();
}

}  // namespace catalogue
}  // namespace game
