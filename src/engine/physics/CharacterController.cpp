// The capsule character controller: collide-and-slide on Bullet's convex sweeps.
//
// Each move first pushes the capsule out of anything it overlaps, then sweeps along the
// wanted motion; at a hit it advances until its skin touches, records the contact and carries
// on with what is left of the motion projected onto the surface (along the crease when two
// surfaces meet), a few times at most.
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Contacts one Move may slide along; motion still left after the fifth is dropped, which bounds
// the cost in tight corners.
constexpr int kMaxSlides = 5;
// Each pass of Depenetrate resolves one contact, so this caps how many pushes a single call makes.
constexpr int kMaxDepenetrations = 4;
// Remainders shorter than this end the slide loop, which also keeps the division by the length
// away from zero.
constexpr float kMinMove = 1e-5f;

// The shared filter of sweeps and overlap tests. The capsule must skip itself, as it sits in the
// same world it is swept through. Objects without a collider behind them, disabled ones, layers
// outside the mask and objects without contact response, such as triggers, are passed through.
bool Blocks(const btCollisionObject* self, const btCollisionObject* other, LayerMask mask) {
    if (other == self) {
        return false;
    }
    const auto* c = static_cast<const Collider*>(other->getUserPointer());
    return c != nullptr && c->enabled() && (LayerBit(c->layer()) & mask) != 0 &&
           other->hasContactResponse();
}

// Heightfields are swept apart (SweepTerrain).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btCollisionObject* s, LayerMask m, const btVector3& from,
                  const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(s), mask(m), direction((to - from)) {
        direction.safeNormalize();
    }
    // Replaces Bullet's own group and mask test, so the layer mask alone decides. Blocks must run
    // first: it ensures the user pointer is not null before shape() is read through it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return Blocks(self, other, mask) &&
               static_cast<const Collider*>(other->getUserPointer())->shape() !=
                   ColliderShape::Heightfield;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we are moving away from do not stop us.
        if (n.dot(direction) > -1e-4f) {
            // Returning without calling the base leaves the closest fraction untouched, so a
            // surface farther along that does oppose the motion can still be recorded.
            return 1.0f;
        }
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* self;
    LayerMask mask;
    btVector3 direction;
};

// Keeps the deepest overlap among the contacts reported. Unlike SweepCallback it does not leave
// out heightfields, so terrain pushes the capsule out as well.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const btCollisionObject* s, LayerMask m) : self(s), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(self, static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float distance = cp.getDistance();
        if (distance < depth) {
            // Distances are negative when shapes overlap, so a smaller value is a deeper contact
            // and becomes the new bar for the rest.
            depth = distance;
            // The normal on B points toward A; we want it pointing toward the capsule.
            normal = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
    const btCollisionObject* self;
    LayerMask mask;
    // Starts just below zero so that mere touching does not count. Depenetrate compares with the
    // same value to learn that nothing was found; change both together.
    float depth = -1e-4f;
    btVector3 normal{0, 0, 0};
};

// The capsule swept against the triangles of one heightfield under the sweep. A plain
// translational GJK cast per triangle: the general continuous cast Bullet uses also handles
// rotation, which a controller never has, at several times the cost.
struct TerrainSweep : btTriangleCallback {
    TerrainSweep(const btConvexShape* s, const btTransform& f, const btTransform& t,
                 const btVector3& mn, const btVector3& mx, const btVector3& d)
        : shape(s), from(f), to(t), aabbMin(mn), aabbMax(mx), direction(d) {}
    // Works in the heightfield's local frame, as do the transforms, box and direction handed to
    // the constructor. Triangles may come in any order: each accepted hit lowers fraction, and
    // later ones must beat it.
    void processTriangle(btVector3* tri, int, int) override {
        btVector3 triMin = tri[0];
        btVector3 triMax = tri[0];
        triMin.setMin(tri[1]);
        triMin.setMin(tri[2]);
        triMax.setMax(tri[1]);
        triMax.setMax(tri[2]);
        // The box spans the whole sweep, so a triangle outside it cannot be hit and is spared the
        // costly cast.
        if (triMin.x() > aabbMax.x() || triMax.x() < aabbMin.x() || triMin.y() > aabbMax.y() ||
            triMax.y() < aabbMin.y() || triMin.z() > aabbMax.z() || triMax.z() < aabbMin.z()) {
            return;
        }
        btTriangleShape triangle(tri[0], tri[1], tri[2]);
        // A margin would thicken the triangle and stop the capsule short of the real surface.
        triangle.setMargin(0.0f);
        btVoronoiSimplexSolver simplex;
        btGjkConvexCast cast(shape, &triangle, &simplex);
        btConvexCast::CastResult result;
        result.m_fraction = fraction;
        const btTransform identity = btTransform::getIdentity();
        if (!cast.calcTimeOfImpact(from, to, identity, identity, result) ||
            result.m_fraction >= fraction || result.m_normal.length2() < 1e-8f) {
            return;
        }
        btVector3 n = result.m_normal.normalized();
        if (n.dot(direction) > 0.0f) {
            n = -n;  // the caster's normal may face either way; the surface faces us
        }
        // A surface we are leaving (touching it but moving along or away) does not stop us.
        const btVector3 faceNormal = (tri[1] - tri[0]).cross(tri[2] - tri[0]).normalized();
        // The test uses the triangle's plane rather than the cast's normal, which can tilt when
        // the capsule meets an edge. Winding does not matter, since the face normal is turned to
        // the side n points to.
        const btVector3 facing = faceNormal.dot(n) >= 0.0f ? faceNormal : -faceNormal;
        if (facing.dot(direction) > -1e-4f) {
            return;
        }
        fraction = result.m_fraction;
        normal = n;
        point = result.m_hitPoint;
        hit = true;
    }
    const btConvexShape* shape;
    btTransform from;
    btTransform to;
    btVector3 aabbMin;
    btVector3 aabbMax;
    btVector3 direction;
    float fraction = 1.0f;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool hit = false;
};

}  // namespace

// Keeps plain pointers and owns neither object: the world and the capsule must outlive the
// controller, which DestroyController ensures for the capsule.
CharacterController::CharacterController(PhysicsWorld& world, Collider& capsule,
                                         const ControllerDesc& desc)
    : _world(&world), _collider(&capsule), _desc(desc) {}

CharacterController::~CharacterController() = default;

Vector3 CharacterController::position() const {
    return _collider->position();
}

void CharacterController::SetPosition(const Vector3& position) {
    _collider->SetPose(position, Quaternion::identity());
    // A placement may land inside something, so the next Move must run Depenetrate before it
    // sweeps.
    _placed = true;
}

bool CharacterController::enabled() const {
    return _collider->enabled();
}

void CharacterController::SetEnabled(bool enabled) {
    _collider->SetEnabled(enabled);
    _placed = true;
    if (!enabled) {
        // Results of the last Move would otherwise linger while the controller is off.
        _hits.clear();
        _velocity = Vector3::zero();
        _flags = kCollidedNone;
    }
}

// Pushes the capsule out of its deepest overlap, then measures again, since a push may clear other
// contacts or cause new ones. Stops as soon as nothing overlaps, or after the last allowed pass.
void CharacterController::Depenetrate() {
    auto& impl = PhysicsBackend::Of(*_collider);
    const LayerMask mask = _world->config().matrix.mask(_collider->layer());
    for (int i = 0; i < kMaxDepenetrations; ++i) {
        PenetrationCallback overlap(impl.object, mask);
        _world->_backend->world->contactTest(impl.object, overlap);
        if (overlap.depth >= -1e-4f) {
            return;
        }
        // Goes half a skin beyond the surface so the next sweep does not start in contact. With an
        // overlap of 0.05 and a skin of 0.1 the push is 0.05 + 0.05 = 0.1.
        const Vector3 push = FromBt(overlap.normal) * (-overlap.depth + _desc.skinWidth * 0.5f);
        _collider->SetPose(position() + push, Quaternion::identity());
    }
}

std::uint8_t CharacterController::Move(const Vector3& motion, float deltaTime) {
    _hits.clear();
    _flags = kCollidedNone;
    if (!enabled() || !std::isfinite(motion.x) || !std::isfinite(motion.y) ||
        !std::isfinite(motion.z)) {
        // Disabled controllers and NaN or infinite motion leave the pose alone and report no hits,
        // no flags and zero velocity.
        _velocity = Vector3::zero();
        return _flags;
    }
    // Taken before Depenetrate, so the velocity computed at the end includes any push out of an
    // overlap.
    const Vector3 start = position();
    PhysicsBackend& backend = *_world->_backend;
    backend.OptimizeBroadphaseIfNeeded();
    const LayerMask mask = _world->config().matrix.mask(_collider->layer());
    // Our own sweeps keep the skin from everything; only a placement, ours or another
    // collider's, can leave us overlapping.
    if (_placed || backend.ChangesOn(mask) != _changesSeen) {
        Depenetrate();
    }

    auto& impl = PhysicsBackend::Of(*_collider);
    const auto* shape = static_cast<const btConvexShape*>(impl.shape);
    const float skin = _desc.skinWidth;
    // The slope limit only sorts contacts into flags here; the slide is computed the same way on
    // any slope. A limit of 60 degrees gives 0.5, so normals with y of at least 0.5 count as
    // ground.
    const float groundCos = std::cos(_desc.slopeLimit * Mathf::Deg2Rad);

    Vector3 pos = position();
    Vector3 remaining = motion;
    Vector3 firstNormal;
    bool hadPlane = false;
    for (int i = 0; i < kMaxSlides; ++i) {
        const float length = remaining.magnitude();
        if (length < kMinMove) {
            break;
        }
        const Vector3 dir = remaining / length;
        const Vector3 center = pos + impl.offset;
        const btVector3 from = ToBt(center);
        // Looks one skin farther than the motion, so a surface that would end up inside the skin
        // is found too. Fractions are therefore parts of length + skin, not of length.
        const btVector3 to = ToBt(center + dir * (length + skin));
        SweepCallback sweep(impl.object, mask, from, to);
        btTransform fromT(btQuaternion::getIdentity(), from);
        btTransform toT(btQuaternion::getIdentity(), to);
        _world->_backend->world->convexSweepTest(shape, fromT, toT, sweep, 0.0f);
        float fraction = sweep.hasHit() ? sweep.m_closestHitFraction : 1.0f;
        const btCollisionObject* touched = sweep.hasHit() ? sweep.m_hitCollisionObject : nullptr;
        btVector3 hitNormal = sweep.m_hitNormalWorld;
        btVector3 hitPoint = sweep.m_hitPointWorld;
        for (Collider* terrain : backend.terrains) {
            if (!terrain->enabled() || (LayerBit(terrain->layer()) & mask) == 0) {
                continue;
            }
            const auto& t = PhysicsBackend::Of(*terrain);
            const btTransform& world = t.object->getWorldTransform();
            const btTransform inverse = world.inverse();
            // The sweep is moved into the terrain's frame because its triangles are handed out
            // there; hits are turned back to world space below.
            const btTransform localFrom = inverse * fromT;
            const btTransform localTo = inverse * toT;
            btVector3 mn0;
            btVector3 mx0;
            btVector3 mn1;
            btVector3 mx1;
            shape->getAabb(localFrom, mn0, mx0);
            shape->getAabb(localTo, mn1, mx1);
            mn0.setMin(mn1);
            mx0.setMax(mx1);
            TerrainSweep ts(shape, localFrom, localTo, mn0, mx0, inverse.getBasis() * ToBt(dir));
            // Starting from the best hit so far lets terrain win only when it is strictly nearer
            // than the other colliders and earlier terrains.
            ts.fraction = fraction;
            static_cast<const btConcaveShape*>(t.shape)->processAllTriangles(&ts, mn0, mx0);
            if (ts.hit) {
                fraction = ts.fraction;
                touched = t.object;
                hitNormal = world.getBasis() * ts.normal;
                hitPoint = world * ts.point;
            }
        }
        if (touched == nullptr) {
            // Nothing lies within the motion plus the skin, so all of it can be taken.
            pos += remaining;
            break;
        }
        const Vector3 normal = FromBt(hitNormal).normalized();
        const float hitDistance = fraction * (length + skin);
        // Back off so that the gap measured along the normal is the skin.
        const float facing = std::max(-Vector3::Dot(dir, normal), 1e-3f);
        // With length 1, skin 0.1 and fraction 0.5 the hit lies at 0.55. Head on, facing is 1 and
        // travel 0.45; at facing 0.5 it is 0.35. The lower clamp stops a capsule already inside
        // the skin from moving backwards.
        const float travel = std::clamp(hitDistance - skin / facing, 0.0f, length);
        pos += dir * travel;

        ControllerHit hit;
        hit.collider = static_cast<Collider*>(touched->getUserPointer());
        hit.point = FromBt(hitPoint);
        hit.normal = normal;
        hit.moveDirection = dir;
        // The length wanted at the start of this slide, not the distance travelled before the
        // contact.
        hit.moveLength = length;
        _hits.push_back(hit);
        if (normal.y >= groundCos) {
            _flags |= kCollidedBelow;
        } else if (normal.y <= -0.7f) {
            _flags |= kCollidedAbove;
        } else {
            _flags |= kCollidedSides;
        }

        Vector3 rest = dir * (length - travel);
        // Removes the part pointing into the surface: a rest of (0.6, 0, 0.8) against normal (-1,
        // 0, 0) becomes (0, 0, 0.8).
        rest -= normal * Vector3::Dot(rest, normal);
        if (hadPlane && Vector3::Dot(rest, firstNormal) < 0.0f) {
            // Two surfaces pinch the motion: follow their crease, or stop in a corner.
            const Vector3 crease = Vector3::Cross(firstNormal, normal).normalized();
            // Two upright walls meet in a vertical crease, so horizontal motion into their corner
            // projects to zero and the loop ends.
            rest = crease * Vector3::Dot(rest, crease);
        }
        // Holds the normal of the latest contact, so the next slide is tested against the surface
        // just before it only.
        firstNormal = normal;
        hadPlane = true;
        remaining = rest;
    }
    _collider->SetPose(pos, Quaternion::identity());
    _placed = false;
    // Read after SetPose, so that anything our own move adds to the count is not taken for another
    // collider's change next time.
    _changesSeen = backend.ChangesOn(mask);
    // The velocity achieved, not the one asked for: moving 0.45 of a wanted 1 in 0.1 s gives 4.5.
    _velocity = deltaTime > 0.0f ? (pos - start) / deltaTime : Vector3::zero();
    return _flags;
}

CharacterController* PhysicsWorld::CreateController(const ControllerDesc& desc,
                                                    std::string* error) {
    auto fail = [&](const char* why) -> CharacterController* {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (!std::isfinite(desc.skinWidth) || desc.skinWidth <= 0.0f || desc.skinWidth >= desc.radius) {
        return fail("controller skin width must be above zero and below the radius");
    }
    if (!std::isfinite(desc.slopeLimit) || desc.slopeLimit < 0.0f || desc.slopeLimit > 90.0f) {
        return fail("controller slope limit must be from 0 to 90 degrees");
    }
    ColliderDesc capsule;
    capsule.shape = ColliderShape::Capsule;
    capsule.center = desc.center;
    capsule.radius = desc.radius;
    // The two caps alone need twice the radius: height 0.6 with radius 0.5 becomes 1.
    capsule.height = std::max(desc.height, 2.0f * desc.radius);
    if (!std::isfinite(desc.height) || desc.height <= 0.0f) {
        // The max above would turn a height of -1 into a valid capsule; putting the bad value back
        // lets CreateCollider refuse it.
        capsule.height = desc.height;  // rejected with the shape's own message
    }
    capsule.layer = desc.layer;
    capsule.enabled = desc.enabled;
    capsule.userHandle = desc.userHandle;
    capsule.position = desc.position;
    Collider* c = CreateCollider(capsule, error);
    if (c == nullptr) {
        return nullptr;
    }
    auto& impl = *c->_impl;
    impl.isController = true;
    Detach(*c);
    // Overwrites all collision flags rather than adding one. It is done between Detach and Attach
    // because Bullet looks at an object's kind when it is added to a world.
    impl.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    impl.object->setActivationState(DISABLE_DEACTIVATION);
    Attach(*c);
    _backend->controllers.emplace_back(new CharacterController(*this, *c, desc));
    return _backend->controllers.back().get();
}

// Null or a controller this world does not hold is ignored.
void PhysicsWorld::DestroyController(CharacterController* controller) {
    auto& list = _backend->controllers;
    auto it = std::find_if(list.begin(), list.end(),
                           [controller](const auto& p) { return p.get() == controller; });
    if (it == list.end()) {
        return;
    }
    // Fetched first because erasing the list entry deletes the controller. The capsule goes last,
    // so the controller never points to a destroyed collider.
    Collider* capsule = &controller->collider();
    list.erase(it);
    DestroyCollider(capsule);
}

}  // namespace engine
