/*
 * Holds the roster of bot settings and turns spawners into bots. Awake publishes the manager to
 * the world under several interfaces, and Start scales the rates by the player's difficulty. A
 * spawn merges the roster's data with the level's and the spawner's own, picks a character
 * template and creates it over the network when online or locally otherwise. Attach and
 * AttachPilot then give a unit its behaviour and initialise it from the spawner. Spawner ids go
 * into the bots' ids, so they are made unique before bots are created through SpawnBots or
 * SpawnBot.
 */
#include "game/ai/BotManager.h"

#include <spdlog/spdlog.h>

#include <set>
#include <string>

#include "engine/scene/Scene.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotMatch.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/core/Utils.h"
#include "game/data/Profile.h"
#include "game/net/Network.h"
#include "game/objects/Character.h"
#include "game/objects/GroundUnits.h"
#include "game/world/BotSpawner.h"
#include "game/world/LevelManager.h"

namespace game {

void BotManager::DescribeFields(engine::FieldTable& t) {
    t.Add("hitRate", &BotManager::hitRate);
    t.Add("minFireCount", &BotManager::minFireCount, engine::FieldRange::NotNegative());
    t.Add("maxFireCount", &BotManager::maxFireCount, engine::FieldRange::NotNegative());
    t.Add("damagePlayer", &BotManager::damagePlayer);
    t.Add("damageAircraft", &BotManager::damageAircraft);
    t.Add("damageAntiAircraft", &BotManager::damageAntiAircraft);
    t.Add("damageShip", &BotManager::damageShip);
    t.Add("damageRobot", &BotManager::damageRobot);
    t.Add("damageBuild", &BotManager::damageBuild);
    t.Add("aircraft", &BotManager::aircraft);
    t.Add("antiAircraft", &BotManager::antiAircraft);
    t.Add("ship", &BotManager::ship);
    t.Add("robot", &BotManager::robot);
}

const BotData& BotManager::DataOf(std::int32_t type) const {
    // Shared empty settings, so that an unknown type can still return a reference.
    static const BotData none;
    switch (static_cast<BotType>(type)) {
        case BotType::Aircraft:
            return aircraft;
        case BotType::AntiAircraft:
            return antiAircraft;
        case BotType::Ship:
            return ship;
        case BotType::Robot:
            return robot;
        case BotType::None:
            break;
    }
    return none;
}

// Returns a copy, so the changes LoadData makes for one spawner never reach the roster.
BotData BotManager::GetData(const BotSpawner& spawner) {
    const BotManager* m = active;
    if (m == nullptr) {
        return {};
    }
    return m->DataOf(static_cast<std::int32_t>(spawner.type));
}

float BotManager::GetDamageRate(const BaseObject& target) const {
    // In a run every bot shot deals the level's damage.
    if (const LevelManager* run = LevelManager::active) {
        return run->levelData.botDamage;
    }
    // Tested before the type, because the player's own aircraft would otherwise get the aircraft
    // rate.
    if (&target == static_cast<const BaseObject*>(Character::active.get())) {
        return damagePlayer;
    }
    switch (target.type) {
        case ObjectType::Heli:
        case ObjectType::Plane:
        case ObjectType::Drone:
            return damageAircraft;
        default:
            break;
    }
    // Recognised by class and not by type, and tested ahead of the remaining types.
    if (dynamic_cast<const AntiAircraft*>(&target) != nullptr) {
        return damageAntiAircraft;
    }
    if (target.type == ObjectType::Robot) {
        return damageRobot;
    }
    if (target.type == ObjectType::Ship) {
        return damageShip;
    }
    if (target.isBuild()) {
        return damageBuild;
    }
    // A target of no listed kind gets a rate of zero.
    return 0.0f;
}

void BotManager::ApplyDifficulty(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::Normal:
            // hitRate is a scatter distance, so a smaller value means better aim: 10 becomes 8 on
            // Hard, and shots then stray 0 to 7 units instead of 0 to 9. The fields are scaled in
            // place, so this may run just once per manager; a second Hard call would leave 6.4.
            hitRate *= 0.9f;
            damagePlayer *= 1.1f;
            break;
        case Difficulty::Hard:
            hitRate *= 0.8f;
            damagePlayer *= 1.2f;
            break;
        case Difficulty::Easy:
            break;
    }
}

// Later steps override earlier ones: the roster's entry first, then the level's vitals in a run,
// then whatever weapon, navigation and characters the spawner sets itself. An empty field on the
// spawner leaves the roster's value.
void BotManager::LoadData(BotSpawner& spawner) {
    spawner.data = GetData(spawner);
    // In a run the level sets the vitals.
    if (const LevelManager* run = LevelManager::active) {
        spawner.data.health = run->levelData.botHealth;
        spawner.data.armor = run->levelData.botArmor;
    }
    if (spawner.weapon.get() != nullptr) {
        spawner.data.weapon = spawner.weapon;
    }
    if (spawner.navigation.get() != nullptr) {
        spawner.data.navigation = spawner.navigation;
    }
    if (!spawner.characters.empty()) {
        spawner.data.characters = spawner.characters;
    }
    // The vehicles patrol around this point.
    spawner.data.missionPoint = spawner.transform().position();
}

engine::SceneObject* BotManager::Spawn(BotSpawner& spawner) {
    engine::World* w = spawner.world();
    if (w == nullptr || spawner.type == BotType::None) {
        return nullptr;
    }
    LoadData(spawner);
    std::vector<const engine::SceneObject*> templates;
    // Empty references are dropped first, so the random pick below falls on a usable template.
    for (const engine::ObjectRef& r : spawner.data.characters) {
        if (const engine::SceneObject* t = r.get()) {
            templates.push_back(t);
        }
    }
    if (templates.empty()) {
        spdlog::warn("bot spawner {}: no character templates; nothing spawned", spawner.id);
        return nullptr;
    }
    // The upper bound is exclusive, so the index stays inside the list, which is not empty here.
    const engine::SceneObject* tpl = templates[static_cast<std::size_t>(
        Utils::RandomRange(0, static_cast<int>(templates.size())))];
    const Character* c = tpl->GetComponent<Character>();
    if (c == nullptr) {
        spdlog::warn("bot spawner {}: template {} is no character; nothing spawned", spawner.id,
                     tpl->name());
        return nullptr;
    }
    const int skinCount = static_cast<int>(c->skins.size());
    // A character without skins gets skin 0 and no random draw over an empty range.
    const int skinId = skinCount > 0 ? Utils::RandomRange(0, skinCount) : 0;
    const int teamId = Game::gameMode() == GameMode::Team ? spawner.groupId : spawner.soloTeamId;
    // The bot's id is the template's id followed by the spawner's: template "heli" at spawner 7
    // gives "heli7".
    engine::InstanceData data = Character::CreateData(false, c->id + std::to_string(spawner.id),
                                                      c->title, skinId, spawner.id, teamId);
    const engine::Transform& at = spawner.transform();
    if (Connection::IsOnline()) {
        // Online the template is named by path and not passed as an object, so it has to be found
        // under "Characters/" by its own name.
        NetworkView* view = Network::Of(*w).InstantiateRoomObject(
            "Characters/" + tpl->name(), at.position(), at.rotation(), std::move(data));
        return view != nullptr ? &view->object() : nullptr;
    }
    engine::SceneObject* copy =
        w->Instantiate(*tpl, at.position(), at.rotation(), nullptr, std::move(data));
    if (copy != nullptr) {
        if (auto* bot = copy->GetComponent<Character>()) {
            bot->SetPlatform(spawner.platform.get());
        }
    }
    return copy;
}

void BotManager::MakeSpawnerIdsUnique() {
    // Two spawners sharing an id would hand their bots the same spawner and bot id.
    std::set<std::pair<const engine::SceneObject*, int>> used;
    // Starts from the highest id in use on any platform, so a fresh id cannot clash with a spawner
    // visited later. Example: ids 1, 2, 2 on one platform become 1, 2, 3.
    int top = 0;
    for (const auto& r : BotSpawner::spawners()) {
        if (const BotSpawner* s = r.get()) {
            top = std::max(top, s->id);
        }
    }
    for (const auto& r : BotSpawner::spawners()) {
        BotSpawner* s = r.get();
        if (s == nullptr) {
            continue;
        }
        // Ids need to be unique within a platform, so the pair is the key: the same id on two
        // platforms is left alone. The first spawner of a clash keeps its id.
        if (!used.insert({s->platform.get(), s->id}).second) {
            const int fresh = ++top;
            spdlog::warn("bot spawner id {} is used twice; the second one becomes {}", s->id,
                         fresh);
            s->id = fresh;
            used.insert({s->platform.get(), s->id});
        }
    }
}

int BotManager::SpawnBots(engine::World& world) {
    (void)world;
    MakeSpawnerIdsUnique();
    // A copy of the registry, so that spawners added or removed while bots are created do not
    // disturb the loop.
    std::vector<engine::Ref<BotSpawner>> list = BotSpawner::spawners();
    int count = 0;
    for (const auto& r : list) {
        BotSpawner* s = r.get();
        if (s != nullptr && s->type != BotType::None && Spawn(*s) != nullptr) {
            ++count;
        }
    }
    return count;
}

void BotManager::SpawnBot(BotSpawner& spawner) {
    // Spawners that come up one by one share a single check, made before the first of them creates
    // its bot.
    if (!_idsChecked) {
        _idsChecked = true;
        MakeSpawnerIdsUnique();
    }
    if (spawner.type == BotType::None) {
        return;
    }
    const bool air = spawner.type == BotType::Aircraft;
    if (air) {
        const engine::World* w = world();
        const BotMatch* match = w != nullptr ? w->Get<BotMatch>() : nullptr;
        // A negative limit means no limit, and it holds for aircraft alone. With a limit of 3 the
        // fourth aircraft spawner creates nothing.
        if (match != nullptr && match->botLimit() >= 0 && _aircraftSpawned >= match->botLimit()) {
            return;
        }
    }
    // Counted after success, so a failed spawn does not use up a place.
    if (Spawn(spawner) != nullptr && air) {
        ++_aircraftSpawned;
    }
}

void BotManager::Attach(Character& unit, GroundUnitKind kind, engine::SceneObject* spawner) {
    AIBase* ai = nullptr;
    // A turret gets the behaviour that stays put; every other kind gets the driving one.
    if (kind == GroundUnitKind::Turret) {
        ai = unit.object().AddComponent<AIAntiAircraft>();
    } else {
        ai = unit.object().AddComponent<AIVehicle>();
    }
    if (ai != nullptr) {
        // Called right after the component is added, since its owner, weapon and settings are
        // unset until then.
        ai->Initialize(spawner);
    }
}

void BotManager::AttachPilot(BaseAircraft& heli, engine::SceneObject* spawner) {
    if (auto* ai = heli.object().AddComponent<AIAircraft>()) {
        ai->Initialize(spawner);
    }
}

void BotManager::Awake() {
    active.Set(this);
    if (engine::World* w = world()) {
        w->Set<BotDamageRates>(this);
        w->Set<GroundBots>(this);
        w->Set<AircraftBots>(this);
        // Taken only when free, so a provider of partners registered earlier keeps its place.
        if (w->Get<MatchPartners>() == nullptr) {
            w->Set<MatchPartners>(this);
        }
    }
}

void BotManager::Start() {
    const Settings* settings = Profile::SettingsOf(*this);
    // Without settings the difficulty is Easy, which leaves the rates as they were loaded.
    ApplyDifficulty(settings != nullptr ? settings->difficulty : Difficulty::Easy);
}

void BotManager::OnDestroy() {
    active.Clear(this);
    if (engine::World* w = world()) {
        // Each slot is cleared only while it still points here, so a newer manager that has
        // registered in the meantime, as when one map replaces another, keeps its place.
        if (w->Get<BotDamageRates>() == this) {
            w->Set<BotDamageRates>(nullptr);
        }
        if (w->Get<GroundBots>() == this) {
            w->Set<GroundBots>(nullptr);
        }
        if (w->Get<AircraftBots>() == this) {
            w->Set<AircraftBots>(nullptr);
        }
        if (w->Get<MatchPartners>() == this) {
            w->Set<MatchPartners>(nullptr);
        }
    }
}

}  // namespace game
