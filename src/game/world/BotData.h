// The settings a bot takes from its spawner: vitals, templates and how far it sees, fires,
// patrols and remembers. A plain value record: the bot roster fills one per spawner and each
// bot copies its spawner's.
#pragma once

#include <vector>

#include "engine/scene/Scene.h"

namespace game {

struct BotData {
    float health = 0.0f;
    float armor = 0.0f;
    // Weapon template used when the bot's own object carries none.
    engine::ObjectRef weapon;
    // Navigation template copied for the bot, or none.
    engine::ObjectRef navigation;
    // Character templates each spawned bot is drawn from.
    std::vector<engine::ObjectRef> characters;
    float viewDistance = 0.0f;  // metres, horizontal
    float fireDistance = 0.0f;
    float patrolRadius = 0.0f;
    float searchTime = 0.0f;  // seconds an enemy out of sight stays remembered
    engine::Vector3 missionPoint;

    static void DescribeFields(engine::FieldTable& t) {
        t.Add("health", &BotData::health);
        t.Add("armor", &BotData::armor);
        t.Add("weapon", &BotData::weapon);
        t.Add("navigation", &BotData::navigation);
        t.Add("characters", &BotData::characters);
        t.Add("viewDistance", &BotData::viewDistance);
        t.Add("fireDistance", &BotData::fireDistance);
        t.Add("patrolRadius", &BotData::patrolRadius);
        t.Add("searchTime", &BotData::searchTime);
        t.Add("missionPoint", &BotData::missionPoint);
    }
};

}  // namespace game
