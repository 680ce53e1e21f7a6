// Loot points: by chance each places one entry of its weighted table, the entry's item
// templates side by side. Online the items are the room's networked objects; offline local
// copies carrying the same creation data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {
class SceneObject;
}

namespace game {

class Item;

// One weighted choice of a loot table: the templates placed together when it is drawn.
struct SpawnInfo {
    int spawnRate = 0;
    std::vector<engine::ObjectRef> objects;

    static void DescribeFields(engine::FieldTable& t);

    // An entry drawn by weight: none when the list is empty or the weights sum to 0 or less
    // (a negative weight counts as 0, an entry of weight 0 is never drawn).
    static const SpawnInfo* SelectRandom(std::span<const SpawnInfo> list);
    // One of `objects`, uniformly; nullptr when there is none.
    const engine::SceneObject* SelectRandomObject() const;
};

class ItemSpawner : public engine::Component {
public:
    static std::vector<engine::Ref<ItemSpawner>>& spawners();  // this world's match's

    std::int16_t amount = -1;  // handed to the items; 0 or less keeps each item's own
    bool visibility = true;
    bool consumable = true;
    int spawnRate = 0;  // percent: the chance that Spawn places anything
    std::vector<SpawnInfo> list;
    engine::ObjectRef platform;

    static void DescribeFields(engine::FieldTable& t);

    // Places one drawn entry by chance; the number of items placed.
    int Spawn();
    // One item from its template: "Items/" or "Weapons/" + the template's name; nullptr
    // (logged) when it could not be made.
    engine::SceneObject* CreateItem(const engine::SceneObject& item,
                                    const engine::Vector3& position);

    void Awake() override;
    void Start() override;
};

}  // namespace game
