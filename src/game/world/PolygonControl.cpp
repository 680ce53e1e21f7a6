/*
 * Turns linked marker objects into an ordered outline and a Zone, and keeps the markers seated on
 * the ground. Each marker holds references to its neighbours, and PolygonControl walks those links
 * to order the points. Moving the outline's object would carry its child markers along, so its
 * position is recomputed from theirs and they are then put back. Start and Update do this seating
 * again when the outline begins and when its parent moves.
 */
#include "game/world/PolygonControl.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/core/Geom.h"
#include "game/core/Line.h"

namespace game {

using engine::Vector3;

// --- PointControl -------------------------------------------------------------------------------

void PointControl::DescribeFields(engine::FieldTable& t) {
    t.Add("contactPoints", &PointControl::contactPoints);
}

// Looks at the direct parent only, so a marker nested deeper has no manager, and UpdatePosition
// and Update then do nothing.
PolygonControl* PointControl::manager() const {
    engine::Transform* p = transform().parent();
    return p != nullptr ? p->object().GetComponent<PolygonControl>() : nullptr;
}

void PointControl::UpdatePosition(bool updateParentPosition) {
    PolygonControl* m = manager();
    if (m == nullptr) {
        return;
    }
    if (m->grounded) {
        if (const engine::ColliderComponent* ground = m->groundCollider.get()) {
            const Vector3 p = transform().position();
            // The ray starts above the marker so that one sunk below the surface still finds it. A
            // marker at height 5 is tested from 15 down to -85, and a miss leaves it where it is.
            const engine::Ray ray(p + Vector3::up() * PolygonControl::kGroundRayHeight,
                                  Vector3::down());
            engine::RaycastHit hit;
            if (ground->Raycast(ray, PolygonControl::kGroundRayLength, hit)) {
                // Raised by half the marker's size so that it rests on the ground instead of being
                // half buried: ground at 3 and a size of 0.25 give 3.125.
                transform().SetPosition({p.x, hit.point.y + m->gizmoSize * 0.5f, p.z});
            }
        }
    }
    if (updateParentPosition) {
        m->UpdatePosition();
    }
}

bool PointControl::HasContact(const PointControl* point) const {
    return std::any_of(contactPoints.begin(), contactPoints.end(),
                       [point](const engine::Ref<PointControl>& r) { return r.get() == point; });
}

void PointControl::AddContact(PointControl* point) {
    // Links one way only: the other marker's list is not touched, so a two-way link takes a call
    // on each. Null is refused because it would compare equal to a reference whose marker is gone.
    if (point != nullptr && !HasContact(point)) {
        contactPoints.emplace_back(point);
    }
}

void PointControl::RemoveContact(const PointControl* point) {
    std::erase_if(contactPoints,
                  [point](const engine::Ref<PointControl>& r) { return r.get() == point; });
}

void PointControl::ClearContacts() {
    for (const engine::Ref<PointControl>& r : contactPoints) {
        // A marker listed as its own neighbour is skipped, since RemoveContact would then erase
        // from the very list this loop is walking.
        if (PointControl* other = r.get(); other != nullptr && other != this) {
            other->RemoveContact(this);
        }
    }
    contactPoints.clear();
}

void PointControl::Update() {
    PolygonControl* m = manager();
    if (m == nullptr) {
        return;
    }
    transform().SetLocalRotation(engine::Quaternion::identity());
    const Vector3 s = transform().localScale();
    const float g = m->gizmoSize;
    // Doubles as the test for a changed marker size. The height above the ground depends on that
    // size, so the marker is seated again only when the scale differs.
    if (s.x != g || s.y != g || s.z != g) {
        transform().SetLocalScale({g, g, g});
        UpdatePosition(true);
    }
}

void PointControl::OnDestroy() {
    ClearContacts();
}

// --- PolygonControl -----------------------------------------------------------------------------

void PolygonControl::DescribeFields(engine::FieldTable& t) {
    t.Add("id", &PolygonControl::id);
    t.Add("layer", &PolygonControl::layer);
    t.Add("deepth", &PolygonControl::deepth);
    t.Add("dontDestroy", &PolygonControl::dontDestroy);
    t.Add("gizmoSize", &PolygonControl::gizmoSize);
    t.Add("gizmoColor", &PolygonControl::gizmoColor);
    t.Add("maxDrawDistance", &PolygonControl::maxDrawDistance);
    t.Add("grounded", &PolygonControl::grounded);
    t.Add("groundCollider", &PolygonControl::groundCollider);
}

std::vector<PointControl*> PolygonControl::GetControls() const {
    std::vector<PointControl*> list;
    for (engine::Transform* child : transform().children()) {
        if (auto* p = child->object().GetComponent<PointControl>()) {
            list.push_back(p);
        }
    }
    return list;
}

PointControl* PolygonControl::GetNextPoint(const std::vector<PointControl*>& list,
                                           const PointControl& point) const {
    for (PointControl* candidate : GetControls()) {
        // Only `point`'s own list is asked, so a link recorded just on the candidate's side is not
        // followed. Child order, not the order of the links, decides which way round the walk sets
        // off.
        if (std::find(list.begin(), list.end(), candidate) == list.end() &&
            point.HasContact(candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

std::vector<Vector3> PolygonControl::GetPoints() const {
    const std::vector<PointControl*> controls = GetControls();
    std::vector<Vector3> points;
    if (controls.empty()) {
        return points;
    }
    std::vector<PointControl*> visited;
    PointControl* current = controls.front();
    while (true) {
        visited.push_back(current);
        points.push_back(current->transform().position());
        // Checked before looking for a next marker, because the last one has no unvisited
        // neighbour left. The closing link back to the first marker is therefore not required.
        if (visited.size() == controls.size()) {
            break;
        }
        current = GetNextPoint(visited, *current);
        if (current == nullptr) {
            spdlog::error("{}{}", object().name(), kPointsError);
            return {};
        }
    }
    if (points.size() >= 2) {
        const Line first(points[0], points[1]);
        // A spot 0.1 off the middle of the first edge, on its normal's side. If it lies inside the
        // polygon, the normal points inwards, and reversing the order turns the winding round: A,
        // B, C, D becomes D, C, B, A, with D to C as the new first edge.
        const Vector3 probe = first.center() + first.normal() * 0.1f;
        std::vector<engine::Vector2> flat;
        flat.reserve(points.size());
        for (const Vector3& p : points) {
            flat.push_back(V3ToV2(p));
        }
        if (Geom::PointInPolygon(V3ToV2(probe), flat)) {
            std::reverse(points.begin(), points.end());
        }
    }
    return points;
}

std::optional<Zone> PolygonControl::CreateZone() const {
    std::vector<Vector3> points = GetPoints();
    // Also reached when GetPoints gave up and returned nothing, so a broken outline logs its error
    // and then this warning with 0 points.
    if (points.size() < 3) {
        spdlog::warn("{}: an outline of {} point(s) makes no zone (it needs at least 3)",
                     object().name(), points.size());
        return std::nullopt;
    }
    return Zone(std::move(points), deepth);
}

void PolygonControl::UpdatePosition() {
    const std::vector<PointControl*> controls = GetControls();
    if (controls.empty()) {
        return;
    }
    std::vector<Vector3> positions;
    positions.reserve(controls.size());
    for (const PointControl* p : controls) {
        positions.push_back(p->transform().position());
    }
    // The positions are saved first because the markers move with their parent. With markers at x
    // 0 and 4 and the object at 0, moving it to 2 would drag them to 2 and 6, and the loop below
    // sets them back to 0 and 4.
    transform().SetPosition(Geom::GetCenter(positions));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i]->transform().SetPosition(positions[i]);
    }
}

void PolygonControl::UpdateChildPositions(bool updatePosition) {
    // Each marker is told not to recentre the parent, so that this happens once, after the last
    // marker is seated.
    for (PointControl* p : GetControls()) {
        p->UpdatePosition(false);
    }
    if (updatePosition) {
        UpdatePosition();
    }
}

void PolygonControl::Awake() {
    // A collider set beforehand is kept; otherwise a terrain found in the world serves as ground.
    // Without either, the markers keep their height.
    if (groundCollider.get() == nullptr) {
        if (engine::World* w = world()) {
            if (auto* terrain = w->FindObjectOfType<engine::TerrainCollider>()) {
                groundCollider = engine::Ref<engine::ColliderComponent>(terrain);
            }
        }
    }
}

void PolygonControl::Start() {
    UpdateChildPositions(true);
    const Game* game = Game::active;
    if (game != nullptr && game->destroyHelpers && !dontDestroy) {
        if (engine::World* w = world()) {
            w->Destroy(&object());
        }
    }
}

void PolygonControl::Update() {
    // Scale and tilt are cleared each frame, leaving only the turn about the vertical axis, so the
    // outline stays level and its markers keep their set size.
    transform().SetLocalScale(Vector3::one());
    const Vector3 e = transform().localEulerAngles();
    transform().SetLocalEulerAngles({0.0f, e.y, 0.0f});
    const engine::Transform* parent = transform().parent();
    if (parent == nullptr) {
        return;
    }
    const Vector3 p = parent->position();
    const engine::Quaternion q = parent->rotation();
    // The first frame with a parent has no earlier pose to compare with and only records one.
    // Later the ground rays are cast again only if the parent has moved or turned.
    if (_hasParentPose && (p != _lastParentPosition || q != _lastParentRotation)) {
        UpdateChildPositions(true);
    }
    _hasParentPose = true;
    _lastParentPosition = p;
    _lastParentRotation = q;
}

}  // namespace game
