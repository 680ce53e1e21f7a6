// Queries against layer masks: rays and lines (heightfields by their own grid walk), capsule
// and bounds overlaps.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Heightmap.h"
#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

// The segment in the terrain's grid cells, walked by its TerrainRayGrid.
bool CastTerrain(const Collider& c, const Vector3& from, const Vector3& to, float& fraction,
                 Vector3& normal) {
    // Rotation and position are undone first, then the corner offset is taken off and the scaled
    // cell size divided out. With a spacing of 2 and a scale of 1.5 a cell is 3 wide, so 12 units
    // from the corner becomes grid x 4. These steps keep proportions along a line, so the fraction
    // found in the grid holds for the world segment too.
    const auto& impl = PhysicsBackend::Of(c);
    const Heightmap& map = *impl.desc.heightmap;
    const Quaternion inverse = Quaternion::Inverse(c.rotation());
    const Vector3 cell(map.spacingX() * c.scale().x, c.scale().y, map.spacingZ() * c.scale().z);
    auto toGrid = [&](const Vector3& p) {
        const Vector3 local = inverse * (p - c.position()) - impl.corner;
        return Vector3(local.x / cell.x, local.y / cell.y, local.z / cell.z);
    };
    Vector3 corners[3];
    if (!impl.terrainRays.Cast(toGrid(from), toGrid(to), fraction, corners)) {
        return false;
    }
    // The normal has to be worked out at true proportions, as stretched cells would tilt it. The
    // corner offset need not be added back, because only differences between corners are used.
    for (auto& v : corners) {
        v = Vector3::Scale(v, cell);
    }
    Vector3 n = Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]).normalized();
    // The winding of the corners does not decide the side: the normal is turned to face against
    // the segment, so a hit from below gets a downward one.
    if (Vector3::Dot(n, inverse * (to - from)) > 0.0f) {
        n = -n;
    }
    normal = c.rotation() * n;
    return true;
}

// Clips the segment against the box's three pairs of faces in the box's own frame. The cast to
// btBoxShape is unchecked, so callers must pass box objects only. The outputs are written only
// when it returns true.
bool CastBox(const btCollisionObject& object, const btVector3& from, const btVector3& to,
             float& fraction, btVector3& normal) {
    const auto* box = static_cast<const btBoxShape*>(object.getCollisionShape());
    const btTransform& frame = object.getWorldTransform();
    const btVector3 a = frame.invXform(from);
    const btVector3 d = frame.invXform(to) - a;
    const btVector3 half = box->getHalfExtentsWithMargin();
    btScalar enter = 0.0f;
    btScalar leave = 1.0f;
    int axis = -1;
    btScalar side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to these faces would divide by zero. It either misses outright or
        // puts no limit on this axis.
        if (d[i] == 0.0f) {
            if (a[i] < -half[i] || a[i] > half[i]) {
                return false;
            }
            continue;
        }
        // With half extent 1, a start at -3 and a movement of 4, near is (-1 + 3) / 4 = 0.5 and
        // far is (1 + 3) / 4 = 1. Coming from +3 with -4 gives the two in reverse order, hence the
        // swap and the upper face.
        btScalar near = (-half[i] - a[i]) / d[i];
        btScalar far = (half[i] - a[i]) / d[i];
        btScalar face = -1.0f;  // moving up the axis, the segment enters by the lower face
        if (near > far) {
            std::swap(near, far);
            face = 1.0f;
        }
        // The segment is inside the box only once it has passed the near faces on all axes, so the
        // latest entry wins and its axis supplies the normal. The earliest exit bounds it from the
        // other end.
        if (near > enter) {
            enter = near;
            axis = i;
            side = face;
        }
        leave = std::min(leave, far);
        if (enter > leave) {
            return false;
        }
    }
    if (axis < 0) {
        return false;  // starts inside (or touches only at its start)
    }
    btVector3 local(0.0f, 0.0f, 0.0f);
    local[axis] = side;
    normal = frame.getBasis() * local;
    fraction = enter;
    return true;
}

namespace {

// Heightfields are left to CastTerrain; boxes are collected for CastBox.
struct MaskedRayCallback : btCollisionWorld::ClosestRayResultCallback {
    MaskedRayCallback(const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), mask(m) {}
    // Accepts has to come first, as the collider is dereferenced right after without a null test.
    // Returning false for a box keeps Bullet's own ray test off it; Raycast tests the collected
    // boxes once the walk is over.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!Accepts(object, mask)) {
            return false;
        }
        const ColliderShape shape = ColliderOf(object)->shape();
        if (shape == ColliderShape::Box) {
            boxes.push_back(object);
            return false;
        }
        return shape != ColliderShape::Heightfield;
    }
    LayerMask mask;
    // Filled by the broadphase walk, which sees the callback as const.
    mutable std::vector<const btCollisionObject*> boxes;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* s, LayerMask m, std::vector<Collider*>& o)
        : self(s), mask(m), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // A positive distance means the shapes are near each other but still apart.
        if (cp.getDistance() > 0.0f) {
            return 0;
        }
        // The probe can be on either side of the reported pair, so the other object is picked by
        // comparison.
        const btCollisionObject* other =
            w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ColliderOf(other);
        if (c != nullptr && std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                      c) == out.end()) {
            out.push_back(c);
        }
        return 0;
    }
    const btCollisionObject* self;
    LayerMask mask;
    std::vector<Collider*>& out;
    // The size of out when the query began. Duplicates are looked for from here on, so a mesh
    // touched at many points is added once while entries from earlier queries are left alone. It
    // must stay declared after out, which its initializer reads.
    std::size_t first = out.size();
};

struct BoundsCallback : btBroadphaseAabbCallback {
    BoundsCallback(const Bounds& b, LayerMask m, std::vector<Collider*>& o)
        : bounds(b), mask(m), out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (Accepts(object, mask)) {
            Collider* c = ColliderOf(object);
            // The broadphase keeps enlarged boxes, so a proxy it reports may lie outside the asked
            // bounds; the collider's own bounds decide.
            if (c->bounds().Intersects(bounds)) {
                out.push_back(c);
            }
        }
        return true;
    }
    Bounds bounds;
    LayerMask mask;
    std::vector<Collider*>& out;
};

}  // namespace

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                           RaycastHit& hit) const {
    // Written as a negation so that a NaN distance is refused as well. When the method returns
    // false, hit is left untouched.
    if (!(maxDistance > 0.0f) || mask == 0 || !Finite(ray.origin) ||
        ray.direction.sqrMagnitude() == 0.0f) {
        return false;
    }
    // The hits are fractions of a segment, which needs a finite end.
    if (!std::isfinite(maxDistance)) {
        maxDistance = 1e6f;
    }
    _backend->OptimizeBroadphaseIfNeeded();
    // Terrains first: their hit shortens the ray the broadphase walks.
    const Vector3 end = ray.GetPoint(maxDistance);
    // The part of maxDistance up to the nearest hit so far. Take maxDistance 100 and a terrain hit
    // at 0.4: the second ray is 40 long, and a box halfway along it makes reach 0.4 * 0.5 = 0.2, a
    // distance of 20.
    float reach = 1.0f;
    bool found = false;
    for (Collider* terrain : _backend->terrains) {
        float fraction = 0.0f;
        Vector3 normal;
        if (terrain->enabled() && (LayerBit(terrain->layer()) & mask) != 0 &&
            CastTerrain(*terrain, ray.origin, end, fraction, normal) && fraction < reach) {
            reach = fraction;
            found = true;
            hit.normal = normal;
            hit.collider = terrain;
        }
    }
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.GetPoint(maxDistance * reach));
    MaskedRayCallback result(from, to, mask);
    _backend->world->rayTest(from, to, result);
    float nearest = result.hasHit() ? result.m_closestHitFraction : 1.0f;
    const btCollisionObject* nearestObject = result.hasHit() ? result.m_collisionObject : nullptr;
    btVector3 nearestNormal = result.m_hitNormalWorld;
    for (const btCollisionObject* box : result.boxes) {
        float fraction = 0.0f;
        btVector3 normal;
        // Boxes compete with Bullet's closest hit on the same shortened segment, so the fractions
        // compare directly. The strict test means that a box met exactly at the end does not
        // replace a terrain hit there.
        if (CastBox(*box, from, to, fraction, normal) && fraction < nearest) {
            nearest = fraction;
            nearestObject = box;
            nearestNormal = normal;
        }
    }
    if (nearestObject != nullptr) {
        hit.normal = FromBt(nearestNormal).normalized();
        hit.collider = ColliderOf(nearestObject);
        reach *= nearest;
        found = true;
    }
    if (!found) {
        return false;
    }
    hit.distance = reach * maxDistance;
    hit.point = ray.GetPoint(hit.distance);
    return true;
}

bool PhysicsWorld::Linecast(const Vector3& start, const Vector3& end, LayerMask mask,
                            RaycastHit& hit) const {
    const Vector3 d = end - start;
    const float length = d.magnitude();
    // Guards the division below, and also catches end points that are not finite.
    if (!Finite(length) || length <= 0.0f) {
        return false;
    }
    return Raycast(Ray(start, d / length), length, mask, hit);
}

void PhysicsWorld::OverlapCapsule(const Vector3& p0, const Vector3& p1, float radius,
                                  LayerMask mask, std::vector<Collider*>& out) const {
    if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius <= 0.0f || mask == 0) {
        return;
    }
    const Vector3 axis = p1 - p0;
    const float length = axis.magnitude();
    // Bullet's capsule height runs between the cap centres, which is what p0 and p1 are. Points 2
    // apart with radius 0.5 make a capsule 3 long overall.
    btCapsuleShape shape(radius, length);
    // Bullet's capsule stands along y, so it is turned onto the axis. Equal end points have no
    // direction and leave a sphere, for which no turn is needed.
    const Quaternion turn =
        length > 0.0f ? Quaternion::FromToRotation(Vector3::up(), axis / length) : Quaternion();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(ToBt(turn), ToBt((p0 + p1) * 0.5f)));
    _backend->OptimizeBroadphaseIfNeeded();
    // The probe is not added to the world and lives only for this call. Hits are appended to out,
    // which is not cleared.
    OverlapCallback callback(&probe, mask, out);
    _backend->world->contactTest(&probe, callback);
}

void PhysicsWorld::OverlapBounds(const Bounds& bounds, LayerMask mask,
                                 std::vector<Collider*>& out) const {
    if (!Finite(bounds.center) || !Finite(bounds.extents) || mask == 0) {
        return;
    }
    _backend->OptimizeBroadphaseIfNeeded();
    BoundsCallback callback(bounds, mask, out);
    _backend->broadphase->aabbTest(ToBt(bounds.min()), ToBt(bounds.max()), callback);
}

}  // namespace engine
