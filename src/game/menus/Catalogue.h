// The lobby's tables: the aircraft catalogue of the hangar and shop, the games catalogue of the
// play menu, level targets and rank brackets. Anything a save file names (an aircraft, a skin,
// a map) is checked against these before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"
#include "game/core/GameMode.h"

namespace game {

class UserInventory;

// How the shop sees one aircraft.
enum class SalesStatus : std::int32_t { Locked = 0, Salable = 1, Purchased = 2 };

// One aircraft of the catalogue: what the hangar and shop show and where its flying template
// ("Characters/" + id) and its model are found.
struct HangarAircraft {
    std::string id;             // template name, e.g. "heli_wasp"
    std::string title;          // "Wasp"
    std::string type = "Heli";  // "Heli", "Plane" or "Drone": the tab it is listed under
    engine::Asset<engine::Sprite> icon;
    std::int32_t level = 1;  // needed to buy it
    std::int32_t price = 0;
    std::int32_t repairCost = 0;
    float speed = 0.0f;
    float durability = 0.0f;
    float bulletDamage = 0.0f;
    float rocketDamage = 0.0f;
    // Skin texture names "model_skin" and their base colours (the tint when the texture is
    // not there).
    std::vector<std::string> skins;
    std::vector<engine::Color> skinColors;
    // The model shown in the hangar when there is no flying template yet ("Models/Heli").
    std::string model;

    static void DescribeFields(engine::FieldTable& t);
    std::string templatePath() const { return "Characters/" + id; }
    // The skin index, or 0 when `skin` is out of range.
    int CheckedSkin(int skin) const;
};

struct LevelInfo {
    std::int32_t minLevel = 0;
    std::int32_t maxLevel = 0;
    std::int32_t targetPoints = 0;
    static void DescribeFields(engine::FieldTable& t);
    bool Contains(std::int32_t level) const { return minLevel <= level && level <= maxLevel; }
};

struct RankInfo {
    engine::Asset<engine::Sprite> icon;
    std::string name;
    std::int32_t minPoints = 0;
    std::int32_t maxPoints = 0;
    static void DescribeFields(engine::FieldTable& t);
    bool Contains(std::int32_t points) const { return minPoints <= points && points <= maxPoints; }
};

struct GameInfo {
    std::int32_t maxPlayers = 1;
    std::vector<GameMode> modes;
    std::vector<std::string> maps;
    static void DescribeFields(engine::FieldTable& t);
    bool Contains(GameMode mode) const;
    // A map drawn uniformly; empty when there is none.
    std::string GetRandomMap() const;
};

namespace catalogue {

const HangarAircraft* Find(const std::vector<HangarAircraft>& list, std::string_view id);
// The tab index of a type name: Heli 0, Plane 1, Drone 2, anything else 0.
int TabOf(std::string_view type);
std::string_view TypeOfTab(int tab);
// Makes the inventory's selection name a catalogue aircraft the player owns: an unknown or
// unowned activeObjId falls back to the first owned aircraft in the catalogue (logged), and
// owned skins out of range fall back to 0. True when something was changed.
bool Repair(UserInventory& inventory, const std::vector<HangarAircraft>& list);
const LevelInfo* GetLevelInfo(const std::vector<LevelInfo>& levels, std::int32_t level);
const RankInfo* GetRankInfo(const std::vector<RankInfo>& ranks, std::int32_t points);

}  // namespace catalogue
}  // namespace game

RS_ENUM_NAMES(game::SalesStatus, {"Locked", 0}, {"Salable", 1}, {"Purchased", 2});
