// The base of the helper points a map scene is dressed with (player spawn points, bot
// spawners): an id and group, a marker that may be shown, and grounding onto the terrain or a
// chosen collider when the point wakes and starts.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"

namespace game {

class HelperObject : public engine::Component {
public:
    // The wake-time ray starts this far above the point and reaches this far.
    static constexpr float kGroundRayHeight = 100.0f;
    static constexpr float kGroundRayLength = 1000.0f;
    // The start-time drop reaches this far below the point.
    static constexpr float kGroundedDepth = 10.0f;

    int id = 0;
    int groupId = 0;
    std::string groupName;
    bool showing = false;
    bool destroying = true;
    bool grounded = true;
    float groundClearance = 0.0f;
    engine::Ref<engine::ColliderComponent> groundCollider;
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;

    static void DescribeFields(engine::FieldTable& t);

    bool visibility() const;
    void SetVisibility(bool value);
    engine::Vector3 position() const;

    // Onto the ground collider, `groundClearance` above it.
    void UpdatePosition();
    // A line cast from 1 unit above to `depth` below; on a hit the point moves there and its
    // forward is flattened.
    void DoGrounded(float depth);

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnUpdatePosition() {}

    void Awake() override;
    void Start() override;
};

}  // namespace game
