// Outlines drawn in a scene: a PolygonControl object whose PointControl children each name their
// neighbours on the outline. At run time the outline becomes an ordered ring of points, always
// wound so that its first edge's normal points out, and from it a polygon Zone. The markers may
// be dropped onto a ground collider and keep a fixed marker size.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/core/Zone.h"

namespace game {

class PolygonControl;

class PointControl : public engine::Component {
public:
    // The neighbouring markers on the outline (normally two).
    std::vector<engine::Ref<PointControl>> contactPoints;

    static void DescribeFields(engine::FieldTable& t);

    // The PolygonControl on the marker's parent, or none.
    PolygonControl* manager() const;
    // Onto the manager's ground collider (when grounded), then, when asked, the manager's own
    // position follows its markers.
    void UpdatePosition(bool updateParentPosition);
    void AddContact(PointControl* point);
    void RemoveContact(const PointControl* point);
    // Out of every neighbour's list, then its own list emptied.
    void ClearContacts();
    bool HasContact(const PointControl* point) const;

    void Update() override;
    void OnDestroy() override;
};

class PolygonControl : public engine::Component {
public:
    // The error text of an outline whose links do not reach every marker, after the name.
    static constexpr const char* kPointsError = " : Polygon points generate error!";
    static constexpr float kGroundRayHeight = 10.0f;
    static constexpr float kGroundRayLength = 100.0f;

    std::string id;
    int layer = 0;
    float deepth = 2.0f;
    bool dontDestroy = false;
    float gizmoSize = 0.25f;
    engine::Color gizmoColor = engine::Color::white();
    float maxDrawDistance = 1000.0f;
    bool grounded = true;
    engine::Ref<engine::ColliderComponent> groundCollider;

    static void DescribeFields(engine::FieldTable& t);

    // The markers among its children, in child order.
    std::vector<PointControl*> GetControls() const;
    // The first marker in child order that is not in `list` and is among `point`'s neighbours.
    PointControl* GetNextPoint(const std::vector<PointControl*>& list,
                               const PointControl& point) const;
    static engine::Vector2 V3ToV2(const engine::Vector3& v) { return {v.x, v.z}; }
    // The outline walked from the first marker along the links, wound so that the first edge's
    // normal points out of the polygon; empty (and logged) when the links stop short.
    std::vector<engine::Vector3> GetPoints() const;
    // The outline as a zone; none (and logged) with fewer than three points.
    std::optional<Zone> CreateZone() const;
    // The object to the average position of its markers, each marker keeping its place.
    void UpdatePosition();
    void UpdateChildPositions(bool updatePosition);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Vector3 _lastParentPosition;
    engine::Quaternion _lastParentRotation = engine::Quaternion::identity();
    bool _hasParentPose = false;
};

}  // namespace game
