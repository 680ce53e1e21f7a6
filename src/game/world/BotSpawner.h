// The points at which bots enter a map: the kind of bot and the team value its bots take
// outside Team matches. The bot roster reads these points when it spawns.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/BotData.h"
#include "game/world/HelperObject.h"

namespace game {

enum class BotType : std::int32_t { None = 0, Aircraft = 1, AntiAircraft = 2, Ship = 3, Robot = 4 };

class BotSpawner : public HelperObject {
public:
    static std::vector<engine::Ref<BotSpawner>>& spawners();  // this world's match's

    BotType type = BotType::None;
    int soloTeamId = 0;
    // Optional overrides of the kind's weapon, navigation and character templates.
    engine::ObjectRef weapon;
    engine::ObjectRef navigation;
    std::vector<engine::ObjectRef> characters;
    // What this spawner's bots take (filled by the bot roster before a spawn).
    BotData data;
    // The run's platform among the spawner's parents, or none.
    engine::ObjectRef platform;

    static void DescribeFields(engine::FieldTable& t);

    static void Register(BotSpawner& spawner);
    static BotSpawner* Find(int id);
    // The first with that id on that platform (no platform matches no platform).
    static BotSpawner* Find(int id, const engine::SceneObject* platform);

    void OnAwake() override;
};

}  // namespace game

RS_ENUM_NAMES(game::BotType, {"None", 0}, {"Aircraft", 1}, {"AntiAircraft", 2}, {"Ship", 3},
              {"Robot", 4});
