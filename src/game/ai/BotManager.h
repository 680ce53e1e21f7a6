// The bot roster of a map scene: the shared settings of each kind of bot, how loosely bots aim
// and how long their bursts are, and what a bot's shot deals to each kind of target (the two
// difficulty-bound values scaled when the roster starts). It spawns the bots at the map's bot
// spawn points, and while it lives it is the world's bot damage rates and the ground units'
// behaviour.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Scene.h"
#include "game/aircraft/AircraftBots.h"
#include "game/objects/BotDamageRates.h"
#include "game/objects/GroundBots.h"
#include "game/world/BotData.h"
#include "game/world/NetworkGame.h"

namespace game {

class BotSpawner;
enum class Difficulty : std::int32_t;

class BotManager : public engine::Component,
                   public BotDamageRates,
                   public GroundBots,
                   public AircraftBots,
                   public MatchPartners {
public:
    static inline engine::Active<BotManager> active;

    float hitRate = 0.0f;
    std::int32_t minFireCount = 0;
    std::int32_t maxFireCount = 0;
    float damagePlayer = 0.0f;
    float damageAircraft = 0.0f;
    float damageAntiAircraft = 0.0f;
    float damageShip = 0.0f;
    float damageRobot = 0.0f;
    float damageBuild = 0.0f;
    BotData aircraft;
    BotData antiAircraft;
    BotData ship;
    BotData robot;

    static void DescribeFields(engine::FieldTable& t);

    // A copy of the record of the spawner's kind; zeros and no templates for None or without a
    // roster.
    static BotData GetData(const BotSpawner& spawner);
    // The record of `type` on this roster.
    const BotData& DataOf(std::int32_t type) const;
    float GetDamageRate(const BaseObject& target) const override;
    // Scales hitRate and damagePlayer by the difficulty (Easy leaves them).
    void ApplyDifficulty(Difficulty difficulty);

    // The spawner's data from the roster, the spawner's overrides, its position as home.
    static void LoadData(BotSpawner& spawner);
    // The match's bot roster: the match hands it each bot spawn point it keeps at the start.
    // Ids shared by two spawners are made unique before the first bot; a headless bot match
    // (BotMatch) may cap the number of helicopters.
    void SpawnBot(BotSpawner& spawner) override;
    // One bot of the spawner's kind; none for a spawner of type None or without templates.
    static engine::SceneObject* Spawn(BotSpawner& spawner);
    // Every registered spawner once, ids made unique first (the number spawned).
    static int SpawnBots(engine::World& world);
    // Gives every spawner that repeats an id already used on its platform a fresh one.
    static void MakeSpawnerIdsUnique();

    // GroundBots: the behaviour of the unit's kind, initialised from its spawner.
    void Attach(Character& unit, GroundUnitKind kind, engine::SceneObject* spawner) override;
    // AircraftBots: the helicopter behaviour, initialised from its spawner.
    void AttachPilot(BaseAircraft& heli, engine::SceneObject* spawner) override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool _idsChecked = false;
    int _aircraftSpawned = 0;
};

}  // namespace game
