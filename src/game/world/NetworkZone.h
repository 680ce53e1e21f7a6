// The shrinking play zone of a Solo match. At each stage a smaller safe circle is drawn inside
// the zone; after the stage's wait the zone's circle travels to it and shrinks until it matches,
// then the next stage begins. Outside the zone a player's helicopter loses health at the
// stage's rate. The master runs the stages; the other clients follow its state stream.
//
// The geometry lives in transforms: the zone circle is this object (centre its position at
// height 0, radius the x of its local scale, kept (r, 1, r)); the safe circle is the child
// "safeZone" in the same way, detached at start so the zone's scale does not carry it.
#pragma once

#include <vector>

#include "engine/render/Render.h"
#include "game/net/NetworkData.h"
#include "game/net/NetworkView.h"

namespace game {

// One stage of the zone.
struct ZoneInfo {
    float time = 0.0f;         // wait before the shrink begins
    float shrinkSpeed = 0.0f;  // the centre's speed toward the safe centre
    float radius = 0.0f;       // the stage's safe circle
    float damageRate = 0.0f;   // health per second outside the zone

    static void DescribeFields(engine::FieldTable& t);
};

class NetworkZone : public NetworkBehaviour {
public:
    static inline engine::Active<NetworkZone> active;

    bool showZone = true;
    float startTime = 0.0f;
    float zoneShowingDistance = 0.0f;
    float wallShowingDistance = 0.0f;
    std::vector<ZoneInfo> zones;

    int zoneIndex = -1;
    bool isShrinking = false;
    float remainingTime = 0.0f;
    engine::Ref<engine::MeshRenderer> wall;
    engine::Ref<engine::MeshRenderer> renderer;
    engine::ObjectRef safeZone;  // the object whose transform is the safe circle

    static void DescribeFields(engine::FieldTable& t);

    engine::Vector3 zonePosition() const;
    void SetZonePosition(const engine::Vector3& p);
    float zoneRadius() const;
    void SetZoneRadius(float r);
    engine::Vector3 safeZonePosition() const;
    void SetSafeZonePosition(const engine::Vector3& p);
    float safeZoneRadius() const;
    void SetSafeZoneRadius(float r);
    // The current stage, the index clamped into the list; an empty stage without stages.
    const ZoneInfo& activeZone() const;
    bool isStarted() const { return zoneIndex >= 0; }
    bool isEndCircle() const { return zoneIndex >= static_cast<int>(zones.size()) - 1; }
    float shrinkPercent() const;

    float DistanceToZone(const engine::Vector3& position) const;
    float DistanceToSafeZone(const engine::Vector3& position) const;
    bool InZone(const engine::Vector3& position) const;
    bool OutOfZone(const engine::Vector3& position) const { return !InZone(position); }
    bool InSafeZone(const engine::Vector3& position) const;

    engine::Vector3 GetRandomSafePoint(float radius) const;
    void SelectNextSafeZone();
    // One frame of the shrink, `dt` seconds long.
    void DoShrink(float dt);
    // The master's part of a frame: the wait counts down by the frame time `dt`, the shrink
    // moves by the smoothed frame time `shrinkDt`.
    void Step(float dt, float shrinkDt);
    void UpdateZoneVisibility(const engine::Vector3& playerPosition);
    void UpdateWallVisibility(const engine::Vector3& playerPosition);

    ZoneNetworkData GetNetworkData() const;
    void ApplyNetworkData(const ZoneNetworkData& data);
    void OnNetworkState(StateStream& stream) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<engine::ObjectRef> _detached;  // the safe marker and the wall, to remove
    engine::ObjectRef _wallObject;             // what moves along the border (holds `wall`)
};

}  // namespace game
