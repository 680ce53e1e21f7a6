/*
 * Turns loot points into items: a percentage roll decides whether a spawner places anything, a
 * weighted draw picks one entry, and each template of that entry goes through CreateItem. That
 * step builds the position, rotation and creation data once, then hands them either to the network
 * room or to a local copy.
 */
#include "game/world/ItemSpawner.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/Match.h"
#include "game/core/Utils.h"
#include "game/core/VectorXZ.h"
#include "game/net/Network.h"
#include "game/objects/Item.h"
#include "game/world/Destroyer.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct ItemSpawnerLists {
    std::vector<engine::Ref<ItemSpawner>> spawners;
};

}  // namespace

std::vector<engine::Ref<ItemSpawner>>& ItemSpawner::spawners() {
    return Match::Current().Part<ItemSpawnerLists>().spawners;
}

void SpawnInfo::DescribeFields(engine::FieldTable& t) {
    t.Add("spawnRate", &SpawnInfo::spawnRate);
    t.Add("objects", &SpawnInfo::objects);
}

// Walks the running total of the weights until it passes the drawn number. With weights 10, 0 and
// 30 the draw is 0 to 39: 9 stops at the first entry, while 10 needs a total of 11, which the
// second entry does not add to, so the third is taken. The pointer returned points into the
// caller's list and lives no longer than it.
const SpawnInfo* SpawnInfo::SelectRandom(std::span<const SpawnInfo> list) {
    long long sum = 0;
    for (const SpawnInfo& e : list) {
        sum += std::max(e.spawnRate, 0);
    }
    if (sum <= 0) {
        return nullptr;
    }
    // The sum is kept in 64 bits so that large weights cannot overflow it, then capped because the
    // random range takes an int.
    const long long r =
        Utils::RandomRange(0, static_cast<int>(std::min<long long>(sum, INT32_MAX)));
    long long total = 0;
    for (const SpawnInfo& e : list) {
        total += std::max(e.spawnRate, 0);
        if (total >= r + 1) {
            return &e;
        }
    }
    return nullptr;
}

const engine::SceneObject* SpawnInfo::SelectRandomObject() const {
    if (objects.empty()) {
        return nullptr;
    }
    // The upper bound is exclusive, so the index stays below the size. The chosen reference may
    // still yield null.
    return objects[static_cast<std::size_t>(
                       Utils::RandomRange(0, static_cast<int>(objects.size())))]
        .get();
}

void ItemSpawner::DescribeFields(engine::FieldTable& t) {
    t.Add("amount", &ItemSpawner::amount, engine::FieldRange::NotNegative());
    t.Add("visibility", &ItemSpawner::visibility);
    t.Add("consumable", &ItemSpawner::consumable);
    t.Add("spawnRate", &ItemSpawner::spawnRate);
    t.Add("list", &ItemSpawner::list);
}

void ItemSpawner::Awake() {
    if (Destroyer::IsDestroying(object())) {
        return;
    }
    spawners().emplace_back(this);
}

void ItemSpawner::Start() {
    const Game* game = Game::active;
    const bool show = game != nullptr && game->showHelpers;
    if (auto* r = GetComponent<engine::MeshRenderer>()) {
        r->SetEnabled(show);
    }
}

int ItemSpawner::Spawn() {
    // Draws 1 to 100, so a rate of 0 places nothing, 100 passes every time, and 25 passes for the
    // draws 1 to 25.
    const int r = Utils::RandomRange(1, 101);
    if (r > spawnRate) {
        return 0;
    }
    const SpawnInfo* entry = SpawnInfo::SelectRandom(list);
    if (entry == nullptr) {
        spdlog::warn("{}: item spawner has no entry to draw (empty list or weights summing to 0)",
                     object().name());
        return 0;
    }
    const engine::Vector3 at = transform().position();
    // A single item sits exactly on the point; two or more are each shifted in a random direction
    // so they do not all share one spot. Missing templates count toward this size too.
    const float spread = entry->objects.size() >= 2 ? 1.0f : 0.0f;
    int placed = 0;
    for (const auto& ref : entry->objects) {
        const engine::SceneObject* tpl = ref.get();
        if (tpl == nullptr) {
            spdlog::warn("{}: item spawner entry names a missing template", object().name());
            // One missing template does not cost the entry its other items.
            continue;
        }
        if (CreateItem(*tpl, at + VectorXZ::RandomDirection() * spread) != nullptr) {
            ++placed;
        }
    }
    return placed;
}

engine::SceneObject* ItemSpawner::CreateItem(const engine::SceneObject& item,
                                             const engine::Vector3& position) {
    engine::World* w = world();
    // The Item on the template supplies the type, ground height and tilt used below, so a template
    // without one is refused.
    const Item* tplItem = item.GetComponent<Item>();
    if (w == nullptr || tplItem == nullptr) {
        spdlog::warn("{}: {} is not an item template", object().name(), item.name());
        return nullptr;
    }
    // Weapon pick-ups live beside the weapons.
    const bool isWeapon =
        tplItem->itemType == ItemType::MachineGun || tplItem->itemType == ItemType::RocketLauncher;
    // The room creates its object from this path; the local copy is made from the template itself
    // and uses the path just for the log.
    const std::string path = std::string(isWeapon ? "Weapons" : "Items") + "/" + item.name();
    engine::InstanceData data = Item::CreateData(visibility, consumable, amount);
    const engine::Vector3 at = position + engine::Vector3::up() * tplItem->groundHeight;
    // The heading is random, while the tilt about the other two axes comes from the template.
    const engine::Quaternion rotation = engine::Quaternion::Euler(
        tplItem->groundRotation.x, static_cast<float>(Utils::RandomRange(0, 360)),
        tplItem->groundRotation.z);
    // Both the connection and the world's network must be online; otherwise the item is made
    // locally below. The online branch returns in either case, so the creation data is moved only
    // once.
    if (Connection::IsOnline()) {
        Network& net = Network::Of(*w);
        if (!net.isOffline()) {
            NetworkView* view = net.InstantiateRoomObject(path, at, rotation, std::move(data));
            return view != nullptr ? &view->object() : nullptr;
        }
    }
    engine::SceneObject* copy = w->Instantiate(item, at, rotation, nullptr, std::move(data));
    if (copy == nullptr) {
        spdlog::warn("{}: could not copy {}", object().name(), path);
        return nullptr;
    }
    if (auto* made = copy->GetComponent<Item>()) {
        made->platform = platform;
    }
    return copy;
}

}  // namespace game
