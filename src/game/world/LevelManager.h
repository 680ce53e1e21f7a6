// The run of HeliRun: the level table, the run's counters (level, distance, kills, score,
// hearts) and the automatic forward flight. The distance flown on the ground plane raises the
// level; each death costs a heart and, while hearts are left, the helicopter comes back 4 s later
// on the piece it was last over; the last heart brings up the death menu 2 s later. While it
// lives it is also how the rest of the game knows a run is on: bots take their vitals and their
// shots' damage from the level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/core/Timer.h"
#include "game/world/RunState.h"

namespace game {

class BaseObject;

// One row of the level table.
struct LevelData {
    int maxLevel = 0;     // the highest level this row applies to
    float length = 0.0f;  // horizontal distance to fly to finish a level of this row
    float botHealth = 0.0f;
    float botArmor = 0.0f;
    float botDamage = 0.0f;       // per hit of a bot's projectile
    float characterSpeed = 0.0f;  // the player's helicopter's top speed

    static void DescribeFields(engine::FieldTable& t);
};

class LevelManager : public engine::Component, public HudRun {
public:
    static inline engine::Active<LevelManager> active;
    static constexpr float kRespawnDelay = 4.0f;
    static constexpr float kDeadMenuDelay = 2.0f;
    // The route ahead counts as in view up to this distance.
    static constexpr float kRouteViewDistance = 1000.0f;
    static constexpr float kFullSpeed = 1.0f;
    static constexpr float kSlowSpeed = 0.25f;

    // --- scene values ---
    int maxLevel = 0;
    int maxHearts = 0;
    int pointsBlock = 0;
    int pointsAntiAircraft = 0;
    int pointsAircraft = 0;
    std::vector<LevelData> levels;

    // --- the run ---
    LevelData levelData;
    int level = 0;
    int hearts = 0;
    int kills = 0;
    int score = 0;
    int oldScore = 0;
    float traveledDistance = 0.0f;

    static void DescribeFields(engine::FieldTable& t);

    // The first row whose maxLevel reaches `level`; the last row when none does; a zero row
    // for an empty table.
    LevelData GetLevelData(int forLevel) const;
    // The automatic flight input: Speed from the route ahead, the two stick axes as given.
    void Move(float horizontal, float vertical);
    // The local player destroyed a character, a building or a block.
    void OnEnemyDestroyed(const BaseObject& enemy);
    // The same from the match's events: what the local player destroyed since the last look.
    void ReadEvents();
    // The local player's helicopter died.
    void OnPlayerDead();
    // After the rewarded video on the death menu: every heart back and the helicopter at once.
    void OnGameContinue();
    // The best score into the statistics when this run reached it; saved.
    void SaveStats();
    // The one-second tick against the player's position (what Update does once per second).
    void Tick(const engine::Vector3& position, bool alive);
    // The run's end: no heart left.
    bool isOver() const { return hearts <= 0; }

    // --- HudRun ---
    HudRunState runState() const override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RespawnPlayer();
    bool RouteInView() const;

    Timer _timer;
    std::uint64_t _events = 0;  // the match's events read so far
    engine::Vector3 _lastPosition;
    // The next tick only notes the position: the first tick of the run and the first after a
    // respawn count no distance (the jump to the respawn point is no flight).
    bool _hasLastPosition = false;
};

}  // namespace game
