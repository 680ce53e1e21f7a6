// The helicopter of a match: the player's own, other players' and bots'. Its frame loop starts
// the engine in the countdown, lifts off, swings the camera behind the nose, applies the zone's
// damage, picks up nearby items and, for the local player, turns the logical keys and the
// camera's direction into flight, fire, reload, repair, zoom, map and free view. It always
// flies along its nose; the body turns after the camera.
#pragma once

#include <functional>
#include <string>

#include "engine/physics/Physics.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/core/Timer.h"

namespace game {

enum class LoadingAction : std::int32_t;
enum class LoadingStatus : std::int32_t;

// What the aircraft asks of the match floors above it (the map area, the zone, the run). Each
// world has its own set, a copy of the registered one made when the world first asks, so a test
// may change its world's hooks and no other world sees it. An empty one is skipped.
struct AircraftHooks {
    std::function<void(engine::Transform&)> clampToMap;
    std::function<void()> onPlayerDead;  // the endless run is told
    // The zone: outside it (and its damage rate per second) when one exists and has started.
    std::function<bool(const engine::Vector3&, float&)> outOfZone;

    // The set the game's table registers once at start-up, before any world asks.
    static AircraftHooks& Registered();
    // The hooks of the world `holder` belongs to (the current one for a detached holder).
    static AircraftHooks& Of(const engine::Object& holder);
    static AircraftHooks& In(engine::Context& world);
};

class Aircraft : public BaseAircraft, public engine::ControllerHitListener {
public:
    static constexpr const char* kTrainingCompleted = "Training Completed!";
    static constexpr const char* kRespawning = "Respawning";
    // The result screen follows the end of a match after this many seconds.
    static constexpr float kStatsShowTime = 3.0f;
    static constexpr float kEngineStartTime = 9.0f;
    static constexpr float kTakeOffHeight = 5.0f;
    static constexpr float kLiftOffShare = 0.25f;
    static constexpr float kCameraReadyAngle = 5.0f;
    static constexpr float kFreeViewReturnAngle = 2.5f;
    static constexpr float kItemRadius = 10.0f;
    static constexpr float kItemScanPeriod = 0.1f;
    static constexpr float kZoomFOV = 40.0f;
    static constexpr float kNormalFOV = 60.0f;
    static constexpr float kRepairTime = 5.0f;
    static constexpr float kRepairPercent = 20.0f;
    static constexpr float kFireRange = 500.0f;
    static constexpr float kNoHitRange = 250.0f;

    Aircraft() { _visibility = true; }

    static void DescribeCommands(CommandTable& t) { Character::DescribeCommands(t); }

    void OnStartGame() override;
    void OnEndGame() override;
    void OnStartReloadWeapon() override;
    void OnDead() override;
    void OnRespawn() override;
    // A bot helicopter takes its pilot from the world's AI (AircraftBots).
    void OnLoadBot(engine::SceneObject* spawner) override;
    void OnItemReceived(Item* item) override;
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

    void LoadingCallback(LoadingStatus status, LoadingAction action);
    void EngineStart();
    void EngineReady();
    void ZoomActive(bool value);

    // The speed demand for a throttle and a joystick angle off straight ahead.
    static float SpeedDemand(float throttle, bool autoMoving, float directionAngle);
    // The point a firing ray meets on the plane through p facing `toward`.
    static engine::Vector3 RayPlanePoint(const engine::Ray& ray, const engine::Vector3& p,
                                         const engine::Vector3& toward);

    float spawnHeight() const { return _spawnHeight; }

    void Start() override;
    void Update() override;

private:
    // The touch stick's automatic forward flight ends with the life and with the match.
    void StopAutoRun();
    void DoEvents();
    void DoMoving();
    void Fire();
    void Repair();
    void GetNearbyItems();
    void ApplyZoneDamage(float damageRate);
    void ReceiveAmmunition();
    void ShowTakeUp(Item* item);
    // The repair button's kit count; `added` pops it for a new kit.
    void RefreshMedic(bool added);

    Timer _findItem;
    engine::Vector3 _lastCameraDirection;
    float _spawnHeight = 0.0f;
};

}  // namespace game
