/*
 * Keeps the current match's list of player spawn points and picks one from it. A point adds itself
 * when it awakes, Sort puts the list in id order, and the searches walk it in whatever order it
 * then has. An entry whose point no longer exists stays in the list until Sort removes it, so the
 * searches skip it.
 */
#include "game/world/PlayerSpawner.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "game/core/Match.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/world/Destroyer.h"
#include "game/world/SpawnPoints.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct PlayerSpawnerLists {
    std::vector<engine::Ref<PlayerSpawner>> spawners;
};

}  // namespace

std::vector<engine::Ref<PlayerSpawner>>& PlayerSpawner::spawners() {
    return Match::Current().Part<PlayerSpawnerLists>().spawners;
}

void PlayerSpawner::DescribeFields(engine::FieldTable& t) {
    HelperObject::DescribeFields(t);
}

void PlayerSpawner::Register(PlayerSpawner& point) {
    spawners().emplace_back(&point);
}

void PlayerSpawner::Sort() {
    // Dead entries must go before the sort: the comparison calls a null equal to anything, so ids
    // 5, null, 3 would have no consistent order.
    std::erase_if(spawners(),
                  [](const engine::Ref<PlayerSpawner>& r) { return r.get() == nullptr; });
    std::stable_sort(spawners().begin(), spawners().end(),
                     [](const engine::Ref<PlayerSpawner>& a, const engine::Ref<PlayerSpawner>& b) {
                         const PlayerSpawner* pa = a.get();
                         const PlayerSpawner* pb = b.get();
                         return pa != nullptr && pb != nullptr && pa->CompareTo(*pb) < 0;
                     });
}

PlayerSpawner* PlayerSpawner::Find(int id) {
    for (const auto& r : spawners()) {
        if (PlayerSpawner* p = r.get(); p != nullptr && p->id == id) {
            return p;
        }
    }
    return nullptr;
}

PlayerSpawner* PlayerSpawner::ScanAndFind(float radius) {
    PlayerSpawner* first = nullptr;
    for (const auto& r : spawners()) {
        PlayerSpawner* p = r.get();
        if (p == nullptr) {
            continue;
        }
        if (first == nullptr) {
            first = p;
        }
        if (IsAvailable(*p, radius)) {
            return p;
        }
    }
    // Every point taken: players then overlap at the first.
    return first;
}

bool PlayerSpawner::IsAvailable(const PlayerSpawner& spawner, float radius) {
    const engine::Vector3 at = spawner.position();
    for (const auto& r : BaseObject::characters()) {
        // Strictly closer, so a character exactly `radius` away leaves the point free.
        if (const Character* c = r.get(); c != nullptr && c->Distance(at) < radius) {
            return false;
        }
    }
    return true;
}

void PlayerSpawner::OnAwake() {
    // A point already on its way out must not enter the list, where a search could hand it out.
    if (Destroyer::IsDestroying(object())) {
        return;
    }
    Register(*this);
    if (engine::World* w = world()) {
        SpawnPoints::Install(*w);
    }
}

void PlayerSpawner::OnStart() {
    if (showing) {
        SetVisibility(true);
        return;
    }
    // Markers nobody will see: their renderers go.
    if (engine::World* w = world()) {
        for (auto* m : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
            w->Destroy(m);
        }
    }
    // Emptied as well, so that nothing goes on working with renderers that were just destroyed.
    renderers.clear();
}

}  // namespace game
