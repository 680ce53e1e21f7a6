/*
 * Keeps the current match's list of bot spawners and looks them up by id, or by id and platform. A
 * spawner joins the list through OnAwake, which the base class calls once it has grounded the
 * point.
 */
#include "game/world/BotSpawner.h"

#include "engine/scene/Scene.h"
#include "game/core/Match.h"
#include "game/world/Destroyer.h"
#include "game/world/SpawnPoints.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct BotSpawnerLists {
    std::vector<engine::Ref<BotSpawner>> spawners;
};

}  // namespace

std::vector<engine::Ref<BotSpawner>>& BotSpawner::spawners() {
    return Match::Current().Part<BotSpawnerLists>().spawners;
}

void BotSpawner::DescribeFields(engine::FieldTable& t) {
    HelperObject::DescribeFields(t);
    t.Add("type", &BotSpawner::type);
    t.Add("soloTeamId", &BotSpawner::soloTeamId);
    t.Add("weapon", &BotSpawner::weapon);
    t.Add("navigation", &BotSpawner::navigation);
    t.Add("characters", &BotSpawner::characters);
    t.Add("data", &BotSpawner::data);
}

void BotSpawner::Register(BotSpawner& spawner) {
    spawners().emplace_back(&spawner);
}

BotSpawner* BotSpawner::Find(int id) {
    for (const auto& r : spawners()) {
        // An entry can read as null when its spawner no longer exists, so each one is tested
        // before its id is read.
        if (BotSpawner* s = r.get(); s != nullptr && s->id == id) {
            return s;
        }
    }
    return nullptr;
}

BotSpawner* BotSpawner::Find(int id, const engine::SceneObject* onPlatform) {
    for (const auto& r : spawners()) {
        if (BotSpawner* s = r.get();
            s != nullptr && s->id == id && s->platform.get() == onPlatform) {
            return s;
        }
    }
    return nullptr;
}

void BotSpawner::OnAwake() {
    // Without this test a spawner whose object goes in this mode would still be listed and found
    // by id.
    if (Destroyer::IsDestroying(object())) {
        return;
    }
    Register(*this);
    if (engine::World* w = world()) {
        SpawnPoints::Install(*w);
    }
}

}  // namespace game
