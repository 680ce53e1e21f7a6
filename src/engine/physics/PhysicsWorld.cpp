// Bullet backend of the physics world.
//
// Sections: conversions · shape validation and building · Collider · RigidBody · PhysicsWorld
// (life, step, contacts) · queries · continuous detection.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Heightmap.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

// --- conversions ------------------------------------------------------------------------------

namespace {

btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
// Component order matters here: btQuaternion takes x, y, z, w, with the scalar part last.
btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// False for NaN as well as for both infinities. The range checks need this beside them, because a
// comparison such as radius <= 0 is false for NaN and would let it through.
bool Finite(float f) {
    return std::isfinite(f);
}
bool Finite(const Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(const Quaternion& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

// The user pointer is set in CreateCollider, AddBody and RemoveBody, each time a Bullet object is
// made for a collider. An object without one, such as the probe in OverlapCapsule, gives null, so
// callers test the result.
Collider* ColliderOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

// Names an unordered pair of colliders: the smaller serial goes into the high 32 bits, the larger
// into the low ones. Serials 7 and 3 give the same key as 3 and 7, namely 3 << 32 | 7. Detach
// takes keys apart by this layout, so the two must change together.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// --- shape validation and building -----------------------------------------------------------

bool ValidateDesc(const ColliderDesc& d, std::string& error) {
    // The layer later serves as an index into the layerChanges counters and selects the broadphase
    // group bit, so nothing out of range may get past this point.
    if (d.layer < 0 || d.layer >= kLayerCount) {
        error = "layer must be from 0 to 31";
        return false;
    }
    if (!Finite(d.center) || !Finite(d.position) || !Finite(d.rotation)) {
        error = "pose must be finite";
        return false;
    }
    // A zero scale would collapse the shape, and for a heightfield it would make CastTerrain
    // divide by a zero cell size.
    if (!Finite(d.scale) || d.scale.x <= 0.0f || d.scale.y <= 0.0f || d.scale.z <= 0.0f) {
        error = "scale must be finite and above zero";
        return false;
    }
    switch (d.shape) {
        case ColliderShape::Box:
            if (!Finite(d.size) || d.size.x <= 0.0f || d.size.y <= 0.0f || d.size.z <= 0.0f) {
                error = "box size must be finite and above zero";
                return false;
            }
            return true;
        case ColliderShape::Sphere:
            if (!Finite(d.radius) || d.radius <= 0.0f) {
                error = "sphere radius must be finite and above zero";
                return false;
            }
            return true;
        case ColliderShape::Capsule:
            if (!Finite(d.radius) || d.radius <= 0.0f || !Finite(d.height) || d.height <= 0.0f) {
                error = "capsule radius and height must be finite and above zero";
                return false;
            }
            if (d.direction < 0 || d.direction > 2) {
                error = "capsule direction must be 0, 1 or 2";
                return false;
            }
            return true;
        case ColliderShape::Mesh: {
            // This check and the index loop after it also prove that there is at least one vertex:
            // some index exists and it is below the vertex count. The call to front() further down
            // relies on that.
            if (!d.mesh || d.mesh->indices.size() < 3 || d.mesh->indices.size() % 3 != 0) {
                error = "mesh needs whole triangles";
                return false;
            }
            for (auto i : d.mesh->indices) {
                if (i >= d.mesh->vertices.size()) {
                    error = "mesh index out of range";
                    return false;
                }
            }
            Vector3 mn = d.mesh->vertices.front();
            Vector3 mx = mn;
            for (const auto& v : d.mesh->vertices) {
                if (!Finite(v)) {
                    error = "mesh vertices must be finite";
                    return false;
                }
                mn = Vector3::Min(mn, v);
                mx = Vector3::Max(mx, v);
            }
            // A flat mesh passes, since one axis with extent is enough. A mesh whose vertices all
            // coincide is turned away.
            if ((mx - mn).sqrMagnitude() <= 0.0f) {
                error = "mesh has no extent";
                return false;
            }
            return true;
        }
        case ColliderShape::Heightfield:
            if (!d.heightmap) {
                error = "heightfield needs a heightmap";
                return false;
            }
            return d.heightmap->Validate(error);
    }
    error = "unknown shape";
    return false;
}

// Builds the Bullet shape of desc at scale; fills the impl's mesh and height storage.
btCollisionShape* BuildShape(Collider::Impl& impl, const Vector3& scale) {
    const ColliderDesc& d = impl.desc;
    // The offset is the shape's centre in the owner's unrotated frame, with scale already applied.
    // ObjectTransform adds it when a pose goes to Bullet and ReadBack subtracts it again, so it
    // has to be recomputed with every rebuild.
    impl.offset = Vector3::Scale(d.center, scale);
    switch (d.shape) {
        case ColliderShape::Box:
            // The size holds full edge lengths while Bullet takes half extents: size (2, 1, 4) at
            // scale (1, 2, 1) gives half extents (1, 1, 2).
            return new btBoxShape(ToBt(Vector3::Scale(d.size, scale) * 0.5f));
        case ColliderShape::Sphere:
            // A sphere cannot be stretched, so the largest axis scale is applied to the whole
            // radius.
            return new btSphereShape(d.radius * std::max({scale.x, scale.y, scale.z}));
        case ColliderShape::Capsule: {
            // The height runs from tip to tip, whereas Bullet wants the distance between the cap
            // centres. With radius 0.5, height 2, direction 1 and scale (1, 2, 3), the axis scale
            // is 2 and the radius scale 3, so the radius becomes 1.5 and the cylinder 2 * 2 - 2 *
            // 1.5 = 1. When the caps use up the whole height the cylinder is clamped to 0 and the
            // capsule is a sphere.
            const float axisScale = scale[d.direction];
            const float radiusScale =
                std::max(scale[(d.direction + 1) % 3], scale[(d.direction + 2) % 3]);
            const float radius = d.radius * radiusScale;
            const float cylinder = std::max(d.height * axisScale - 2.0f * radius, 0.0f);
            if (d.direction == 0) {
                return new btCapsuleShapeX(radius, cylinder);
            }
            if (d.direction == 2) {
                return new btCapsuleShapeZ(radius, cylinder);
            }
            return new btCapsuleShape(radius, cylinder);
        }
        case ColliderShape::Mesh: {
            const MeshData& mesh = *d.mesh;
            if (d.convex) {
                auto* hull = new btConvexHullShape();
                for (const auto& v : mesh.vertices) {
                    // Passing false puts off the bounds update for each point, which is why
                    // recalcLocalAabb has to run after the loop.
                    hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
                }
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                return hull;
            }
            // SetScale clears this pointer before it calls here, because the old shape still
            // refers to the old triangles at that moment.
            delete impl.triangles;
            impl.triangles = new btTriangleMesh(true, false);
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                impl.triangles->addTriangle(
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i]], scale)),
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i + 1]], scale)),
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i + 2]], scale)));
            }
            // The shape keeps a pointer to the triangle mesh and does not own it. The impl does,
            // and must keep it alive as long as the shape.
            return new btBvhTriangleMeshShape(impl.triangles, true);
        }
        case ColliderShape::Heightfield: {
            const Heightmap& map = *d.heightmap;
            const int n = map.resolution;
            // Bullet reads the heights through the pointer it is given and makes no copy, so they
            // live in the impl next to the shape.
            impl.heights.resize(map.samples.size());
            for (std::size_t i = 0; i < map.samples.size(); ++i) {
                // Maps the 16-bit sample range onto 0 to size.y: with size.y at 100, a sample of
                // 13107 becomes a height of 20. The owner's scale is not in these numbers; the
                // local scaling below brings it in.
                impl.heights[i] = static_cast<float>(map.samples[i]) / 65535.0f * map.size.y;
            }
            const float top = map.size.y;
            auto* field =
                new btHeightfieldTerrainShape(n, n, impl.heights.data(), 0.0f, top, 1, false);
            // The field is built with one unit between samples, so x and z take the sample spacing
            // as well as the scale. The heights are already in length units and take the scale
            // alone.
            field->setLocalScaling(
                btVector3(map.spacingX() * scale.x, scale.y, map.spacingZ() * scale.z));
            impl.terrainRays.Build(impl.heights, n);
            // Saved before the shift below, since the ray grid counts from the terrain's first
            // sample and Bullet from the middle of the field. For a map of size (100, 20, 100) at
            // scale 1 with no centre offset, the corner stays (0, 0, 0) while the offset becomes
            // (50, 10, 50).
            impl.corner = impl.offset;
            // Bullet centres the field on its bounds; the terrain starts at the owner's origin.
            impl.offset += Vector3::Scale(Vector3(map.size.x, top, map.size.z) * 0.5f, scale);
            return field;
        }
    }
    return nullptr;
}

btTransform ObjectTransform(const Collider::Impl& impl, const Vector3& position,
                            const Quaternion& rotation) {
    // The offset turns with the owner, so it is rotated before it is added to the position.
    // ReadBack holds the exact inverse of this line.
    const Vector3 origin = position + rotation * impl.offset;
    return btTransform(ToBt(rotation), ToBt(origin));
}

// A world segment against one heightfield collider: fraction along it, point and normal.
bool CastTerrain(const Collider& c, const Vector3& from, const Vector3& to, float& fraction,
                 Vector3& normal) {
    // The segment is moved into the grid space of terrainRays, where one unit is one cell. That
    // mapping is affine, so the fraction found in the grid holds unchanged for the world segment.
    const auto& impl = PhysicsBackend::Of(c);
    const Heightmap& map = *impl.desc.heightmap;
    const Quaternion inverse = Quaternion::Inverse(c.rotation());
    const Vector3 cell(map.spacingX() * c.scale().x, c.scale().y, map.spacingZ() * c.scale().z);
    auto toGrid = [&](const Vector3& p) {
        // Undoes the pose first, then the corner, then the cell size. This is the reverse of how
        // the terrain is placed, and the order cannot be swapped.
        const Vector3 local = inverse * (p - c.position()) - impl.corner;
        return Vector3(local.x / cell.x, local.y / cell.y, local.z / cell.z);
    };
    Vector3 corners[3];
    if (!impl.terrainRays.Cast(toGrid(from), toGrid(to), fraction, corners)) {
        return false;
    }
    // The triangle comes back in grid units. A normal taken there would be skewed whenever the
    // cells are not cubes, so the corners are stretched to real size before the cross product.
    for (auto& v : corners) {
        v = Vector3::Scale(v, cell);
    }
    Vector3 n = Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]).normalized();
    // Turns the normal against the direction of the cast, so a ray from above gets one pointing up
    // and a ray from below gets one pointing down, whatever the winding of the triangle.
    if (Vector3::Dot(n, inverse * (to - from)) > 0.0f) {
        n = -n;
    }
    normal = c.rotation() * n;
    return true;
}

// Measured on the unrotated bounds. The floor of 0.001 keeps the result above zero for very thin
// shapes, because Bullet takes a continuous motion threshold of zero as switched off.
float SmallestHalfExtent(const btCollisionShape& shape) {
    btVector3 mn;
    btVector3 mx;
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    return std::max(std::min({half.x(), half.y(), half.z()}), 0.001f);
}

}  // namespace

Collider::Impl::Impl() = default;

// Users go before what they use: the object points to the motion state and the shape, and a mesh
// shape points to the triangles. The object must have left the world by now, which the Collider
// destructor sees to.
Collider::Impl::~Impl() {
    delete object;
    delete motionState;
    delete shape;
    delete triangles;
}

PhysicsBackend::PhysicsBackend()
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), configuration.get())) {}

PhysicsBackend::~PhysicsBackend() = default;

// Trees grown one insertion at a time (a map loading its scenery) answer queries slowly until
// rebalanced; steps rebalance incrementally, queries before any step would not.
void PhysicsBackend::OptimizeBroadphaseIfNeeded() {
    // Attach raises this count each time, also when a collider merely returns after a change of
    // layer or scale. The rebuild of the whole tree is spread over more than 32 such insertions
    // instead of being paid at every query.
    if (insertsSinceOptimize > 32) {
        static_cast<btDbvtBroadphase*>(broadphase.get())->optimize();
        insertsSinceOptimize = 0;
    }
}

// --- Collider ---------------------------------------------------------------------------------

Collider::Collider(PhysicsWorld& world, std::unique_ptr<Impl> impl, const ColliderDesc& desc)
    : _world(&world),
      _impl(std::move(impl)),
      _position(desc.position),
      _rotation(desc.rotation),
      _scale(desc.scale),
      _layer(desc.layer),
      _enabled(desc.enabled),
      _userHandle(desc.userHandle) {}

// The object has to leave the Bullet world before the impl frees it. This calls into the world's
// backend, so a collider must be destroyed while that backend still exists.
Collider::~Collider() {
    if (_impl->inWorld) {
        _world->Detach(*this);
    }
    _body.reset();
}

ColliderShape Collider::shape() const {
    return _impl->desc.shape;
}

void Collider::SetLayer(int layer) {
    // Setting the same layer again does nothing, and neither does a layer for which LayerBit gives
    // no bit.
    if (layer == _layer || LayerBit(layer) == 0) {
        return;
    }
    const bool attached = _impl->inWorld;
    // Bullet takes the group and mask at the moment an object is added, so a new layer takes
    // effect by leaving the world and entering it again.
    if (attached) {
        _world->Detach(*this);
    }
    _layer = layer;
    if (attached) {
        _world->Attach(*this);
    }
}

void Collider::SetEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    // The flag is set before the calls below, because Attach turns away a collider that is not
    // enabled.
    _enabled = enabled;
    if (enabled) {
        _world->Attach(*this);
    } else {
        _world->Detach(*this);
    }
}

bool Collider::convex() const {
    return _impl->desc.shape == ColliderShape::Mesh && _impl->desc.convex;
}

bool Collider::SetConvex(bool convex) {
    if (_impl->desc.shape != ColliderShape::Mesh) {
        return false;
    }
    if (_impl->desc.convex != convex) {
        _impl->desc.convex = convex;
        SetScale(_scale);  // rebuilds the shape in its new form
    }
    return true;
}

// Takes the owner's pose, while the Bullet object gets the pose with the shape's offset added. A
// non-finite pose is ignored and the old one stays.
void Collider::SetPose(const Vector3& position, const Quaternion& rotation) {
    if (!Finite(position) || !Finite(rotation)) {
        return;
    }
    _position = position;
    _rotation = rotation.normalized();
    const btTransform t = ObjectTransform(*_impl, _position, _rotation);
    auto* object = _impl->object;
    object->setWorldTransform(t);
    // With both transforms equal, Bullet sees a jump to the new pose and not a movement from the
    // old one that it could turn into velocity.
    object->setInterpolationWorldTransform(t);
    // Bullet reads the pose of a kinematic body from its motion state in each step, so a stale one
    // would put the body back where it was.
    if (_impl->motionState != nullptr) {
        _impl->motionState->setWorldTransform(t);
    }
    if (_body && !_body->isKinematic()) {
        object->activate(true);
    }
    if (_impl->inWorld) {
        // Refreshes the broadphase box at once, so that queries made before the next step already
        // find the collider in its new place.
        _world->_backend->world->updateSingleAabb(object);
        if (!_impl->isController) {
            ++_world->_backend->layerChanges[static_cast<std::size_t>(_layer)];
        }
    }
}

// Swaps in a newly built shape under a fixed order: leave the world, build, point the object at
// the new shape, free the old one, enter again. Freeing earlier would leave the object with a
// dangling shape. SetConvex also comes through here with an unchanged scale, so there is no early
// return for an equal value.
void Collider::SetScale(const Vector3& scale) {
    if (!Finite(scale) || scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f) {
        return;
    }
    const bool attached = _impl->inWorld;
    if (attached) {
        _world->Detach(*this);
    }
    _scale = scale;
    btCollisionShape* old = _impl->shape;
    btTriangleMesh* oldTriangles = _impl->triangles;
    // Keeps BuildShape from deleting triangles that the old shape still uses.
    _impl->triangles = nullptr;
    _impl->shape = BuildShape(*_impl, scale);
    _impl->shape->setUserPointer(this);
    _impl->object->setCollisionShape(_impl->shape);
    // Inertia and the continuous detection sizes are derived from the shape, so the body has to
    // work them out anew.
    if (_body) {
        _body->Rebuild();
    }
    delete old;
    // Null here means the new shape needed no triangle mesh. The impl then goes on owning the old
    // triangles and frees them later.
    if (_impl->triangles == nullptr) {
        _impl->triangles = oldTriangles;
    } else {
        delete oldTriangles;
    }
    // The offset changed with the scale, so the object's transform must be derived again from the
    // unchanged owner pose.
    SetPose(_position, _rotation);
    if (attached) {
        _world->Attach(*this);
    }
}

Bounds Collider::bounds() const {
    btVector3 mn;
    btVector3 mx;
    // Worked out from the shape and the object's transform, not from the broadphase, so it also
    // holds for a collider that is out of the world.
    _impl->shape->getAabb(_impl->object->getWorldTransform(), mn, mx);
    Bounds b;
    b.SetMinMax(FromBt(mn), FromBt(mx));
    return b;
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (!_enabled || !(maxDistance > 0.0f) || !Finite(ray.origin) ||
        ray.direction.sqrMagnitude() == 0.0f) {
        return false;
    }
    // The cast needs a finite end point, so an unlimited ray is cut to a million units.
    if (!std::isfinite(maxDistance)) {
        maxDistance = 1e6f;
    }
    if (_impl->desc.shape == ColliderShape::Heightfield) {
        float fraction = 0.0f;
        if (!CastTerrain(*this, ray.origin, ray.GetPoint(maxDistance), fraction, hit.normal)) {
            return false;
        }
        hit.distance = fraction * maxDistance;
        hit.point = ray.GetPoint(hit.distance);
        hit.collider = const_cast<Collider*>(this);
        return true;
    }
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.GetPoint(maxDistance));
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btTransform fromT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    btTransform toT;
    toT.setIdentity();
    toT.setOrigin(to);
    // Tests this one object directly, with no broadphase and no layer filter.
    btCollisionWorld::rayTestSingle(fromT, toT, _impl->object, _impl->shape,
                                    _impl->object->getWorldTransform(), result);
    if (!result.hasHit()) {
        return false;
    }
    hit.point = FromBt(result.m_hitPointWorld);
    hit.normal = FromBt(result.m_hitNormalWorld).normalized();
    hit.distance = result.m_closestHitFraction * maxDistance;
    hit.collider = const_cast<Collider*>(this);
    return true;
}

// --- RigidBody --------------------------------------------------------------------------------

RigidBody::RigidBody(Collider& collider, const BodyDesc& desc)
    : _collider(&collider),
      _mass(desc.mass),
      _kinematic(desc.isKinematic),
      _useGravity(desc.useGravity),
      _continuous(desc.continuous) {}

namespace {

// The cast holds because a RigidBody exists just as long as its collider's object is a
// btRigidBody: AddBody puts one in before it creates the body, and RemoveBody drops the body
// together with it.
btRigidBody& BtBody(const RigidBody& body) {
    return *static_cast<btRigidBody*>(PhysicsBackend::Of(body.collider()).object);
}

}  // namespace

// Applies the body's settings to its btRigidBody; the collider is out of the world meanwhile.
void RigidBody::Rebuild() {
    auto& impl = PhysicsBackend::Of(*_collider);
    btRigidBody& rb = BtBody(*this);
    if (_kinematic) {
        // Zero mass makes Bullet mark the body as static, so the flag change that clears this mark
        // has to come after this call.
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                             ~btCollisionObject::CF_STATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        impl.shape->calculateLocalInertia(_mass, inertia);
        rb.setMassProps(_mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
        // The forced variant is needed after a kinematic phase, because plain setActivationState
        // leaves a body in DISABLE_DEACTIVATION as it is.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }
    rb.updateInertiaTensor();
    // Without contact response the solver ignores the body's contacts, but Bullet still finds
    // them, so CollectContacts goes on reporting its pairs.
    if (_detectCollisions) {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    if (_continuous && !_kinematic) {
        // With a smallest half extent of 0.2, the sweep starts for motions above 0.1 per step and
        // uses a sphere of radius 0.16. The threshold is also kept in the body, because
        // PrepareContinuous overwrites Bullet's copy from step to step.
        const float r = SmallestHalfExtent(*impl.shape);
        _ccdThreshold = r * 0.5f;
        rb.setCcdMotionThreshold(_ccdThreshold);
        rb.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        rb.setCcdMotionThreshold(0.0f);
        rb.setCcdSweptSphereRadius(0.0f);
    }
    const btVector3 g =
        _useGravity ? ToBt(_collider->world().config().gravity) : btVector3(0, 0, 0);
    // The flag stops the world from giving its own gravity to the body when it is added. The
    // explicit value set below then stands, zero included.
    rb.setFlags(_useGravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                            : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    rb.setGravity(g);
}

namespace {

// Runs f on a body with its collider taken out of the world, as Bullet wants for flag changes.
template <class F>
void Reconfigure(RigidBody& body, F&& f) {
    // Going through SetEnabled means going through Detach, so pairs that were touching are
    // forgotten and may be reported as new contacts after the next step. If the collider is
    // already out of the world, f runs on its own and the collider stays out.
    Collider& c = body.collider();
    const bool attached = PhysicsBackend::Of(c).inWorld;
    if (attached) {
        c.SetEnabled(false);
    }
    f();
    if (attached) {
        c.SetEnabled(true);
    }
}

}  // namespace

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic != _kinematic) {
        Reconfigure(*this, [&] {
            _kinematic = kinematic;
            Rebuild();
        });
    }
}

void RigidBody::SetUseGravity(bool use) {
    if (use != _useGravity) {
        Reconfigure(*this, [&] {
            _useGravity = use;
            Rebuild();
        });
    }
}

void RigidBody::SetContinuous(bool continuous) {
    // Rebuild runs with the collider still in the world here, so touching pairs are kept. It also
    // wakes a dynamic body.
    _continuous = continuous;
    Rebuild();
}

void RigidBody::SetDetectCollisions(bool detect) {
    if (detect != _detectCollisions) {
        Reconfigure(*this, [&] {
            _detectCollisions = detect;
            Rebuild();
        });
    }
}

void RigidBody::SetMass(float mass) {
    // A kinematic body stores the new mass too, but Bullet sees zero until the body becomes
    // dynamic again.
    if (Finite(mass) && mass > 0.0f && mass != _mass) {
        Reconfigure(*this, [&] {
            _mass = mass;
            Rebuild();
        });
    }
}

Vector3 RigidBody::velocity() const {
    return FromBt(BtBody(*this).getLinearVelocity());
}

void RigidBody::SetVelocity(const Vector3& v) {
    if (Finite(v) && !_kinematic) {
        BtBody(*this).setLinearVelocity(ToBt(v));
        // Bullet does not wake a sleeping body when its velocity is set, so without this call the
        // new velocity would have no effect until something else woke it.
        BtBody(*this).activate(true);
    }
}

Vector3 RigidBody::angularVelocity() const {
    return FromBt(BtBody(*this).getAngularVelocity());
}

void RigidBody::SetAngularVelocity(const Vector3& w) {
    if (Finite(w) && !_kinematic) {
        BtBody(*this).setAngularVelocity(ToBt(w));
        BtBody(*this).activate(true);
    }
}

void RigidBody::AddForce(const Vector3& force, ForceMode mode) {
    if (!Finite(force) || _kinematic) {
        return;
    }
    btRigidBody& rb = BtBody(*this);
    // An impulse changes the velocity at once, while a force is gathered and acts over the next
    // step. On a mass of 2, an impulse of 10 adds 5 to the speed; a force of 10 over a step of
    // 0.02 adds 0.1.
    if (mode == ForceMode::Impulse) {
        rb.applyCentralImpulse(ToBt(force));
    } else {
        rb.applyCentralForce(ToBt(force));
    }
    rb.activate(true);
}

void RigidBody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!Finite(torque) || _kinematic) {
        return;
    }
    btRigidBody& rb = BtBody(*this);
    if (mode == ForceMode::Impulse) {
        rb.applyTorqueImpulse(ToBt(torque));
    } else {
        rb.applyTorque(ToBt(torque));
    }
    rb.activate(true);
}

bool RigidBody::isSleeping() const {
    // A kinematic body counts as awake in every case.
    return !_kinematic && !BtBody(*this).isActive();
}

// --- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const PhysicsConfig& config)
    : _config(config), _backend(std::make_unique<PhysicsBackend>()) {
    _backend->world->setGravity(ToBt(config.gravity));
}

PhysicsWorld::~PhysicsWorld() {
    // Collider destructors call back into Detach, so both lists are emptied here while the Bullet
    // world is still there. Controllers go first, since each refers to its own capsule collider.
    _backend->controllers.clear();
    _backend->colliders.clear();
}

std::size_t PhysicsWorld::colliderCount() const {
    return _backend->colliders.size();
}

void PhysicsWorld::Attach(Collider& c) {
    auto& impl = *c._impl;
    // Does nothing for a collider already in the world or one that is disabled, so callers need
    // not check first.
    if (impl.inWorld || !c._enabled) {
        return;
    }
    // The group is the single bit of the collider's layer and the mask is that layer's row of the
    // matrix. Bullet lets a pair meet only if each one's mask contains the other's group.
    const int group = static_cast<int>(LayerBit(c._layer));
    const int mask = static_cast<int>(_config.matrix.mask(c._layer));
    if (auto* rb = btRigidBody::upcast(impl.object)) {
        _backend->world->addRigidBody(rb, group, mask);
        c._body->Rebuild();  // adding resets gravity to the world's
    } else {
        _backend->world->addCollisionObject(impl.object, group, mask);
    }
    impl.inWorld = true;
    ++_backend->insertsSinceOptimize;
    // Character controllers are left out of the layer counters, here as in SetPose.
    if (!impl.isController) {
        ++_backend->layerChanges[static_cast<std::size_t>(c._layer)];
    }
}

void PhysicsWorld::Detach(Collider& c) {
    auto& impl = *c._impl;
    if (!impl.inWorld) {
        return;
    }
    // The two kinds of object have separate removal calls. The choice is made from the object
    // itself, so Detach must run before AddBody or RemoveBody replaces it.
    if (auto* rb = btRigidBody::upcast(impl.object)) {
        _backend->world->removeRigidBody(rb);
    } else {
        _backend->world->removeCollisionObject(impl.object);
    }
    impl.inWorld = false;
    // Pairs it was part of begin afresh when it comes back.
    for (auto it = _backend->touching.begin(); it != _backend->touching.end();) {
        const auto a = static_cast<std::uint32_t>(*it >> 32);
        const auto b = static_cast<std::uint32_t>(*it & 0xFFFFFFFFu);
        it = (a == c._serial || b == c._serial) ? _backend->touching.erase(it) : std::next(it);
    }
}

Collider* PhysicsWorld::CreateCollider(const ColliderDesc& desc, std::string* error) {
    std::string why;
    if (!ValidateDesc(desc, why)) {
        spdlog::warn("physics: collider rejected: {}", why);
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    auto impl = std::make_unique<Collider::Impl>();
    impl->desc = desc;
    impl->shape = BuildShape(*impl, desc.scale);
    impl->object = new btCollisionObject();
    impl->object->setCollisionShape(impl->shape);
    impl->object->setFriction(desc.friction);
    impl->object->setRestitution(desc.restitution);
    // Each collider begins as a static object; AddBody later replaces it with a btRigidBody.
    impl->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    auto* raw = impl.get();
    std::unique_ptr<Collider> collider(new Collider(*this, std::move(impl), desc));
    // Serials count upwards and are not handed back, so a new collider that happens to reuse a
    // freed address is not mistaken for the old one in the touching set.
    collider->_serial = _backend->nextSerial++;
    raw->object->setUserPointer(collider.get());
    raw->shape->setUserPointer(collider.get());
    // The collider remembers its slot in the list, which lets DestroyCollider remove it without a
    // search.
    raw->index = _backend->colliders.size();
    Collider* result = collider.get();
    _backend->colliders.push_back(std::move(collider));
    if (desc.shape == ColliderShape::Heightfield) {
        _backend->terrains.push_back(result);
    }
    // Runs before Attach so that the object enters the broadphase at its real place. It also
    // normalizes the rotation, which the constructor stored as given.
    result->SetPose(desc.position, desc.rotation);
    Attach(*result);
    return result;
}

void PhysicsWorld::DestroyCollider(Collider* collider) {
    // Null and colliders of another world are ignored. The pointer is read for this test, so it
    // must still refer to a living collider.
    if (collider == nullptr || &collider->world() != this) {
        return;
    }
    if (collider->_impl->isController) {
        // A controller's capsule goes with its controller.
        for (const auto& c : _backend->controllers) {
            if (&c->collider() == collider) {
                DestroyController(c.get());
                return;
            }
        }
    }
    // Events of the last step hold raw pointers, so those that name this collider have to go
    // before it does.
    std::erase_if(_contacts, [collider](const ContactEvent& e) {
        return e.collider == collider || e.other == collider;
    });
    std::erase(_backend->terrains, collider);
    auto& list = _backend->colliders;
    const std::size_t index = collider->_impl->index;
    // Removal by swapping with the last entry: destroying B in A, B, C, D gives A, D, C, B, then D
    // takes slot 1 and B is popped. The order of the list is therefore not stable. For the last
    // entry the swap changes nothing. The pop runs the destructor, which detaches the collider.
    std::swap(list[index], list.back());
    list[index]->_impl->index = index;
    list.pop_back();
}

RigidBody* PhysicsWorld::AddBody(Collider& collider, const BodyDesc& desc, std::string* error) {
    if (!Finite(desc.mass) || desc.mass <= 0.0f || !Finite(desc.drag) || desc.drag < 0.0f ||
        !Finite(desc.angularDrag) || desc.angularDrag < 0.0f) {
        if (error != nullptr) {
            *error = "body mass must be above zero and drags finite and not negative";
        }
        return nullptr;
    }
    if (collider._impl->isController) {
        if (error != nullptr) {
            *error = "a character controller cannot carry a rigid body";
        }
        return nullptr;
    }
    // A body already present is replaced, and pointers to it become invalid. The collider itself
    // stays the same for its holders.
    RemoveBody(collider);
    auto& impl = *collider._impl;
    const bool attached = impl.inWorld;
    Detach(collider);
    // This transform already contains the shape's offset, so it goes to the motion state
    // unchanged.
    const btTransform t = impl.object->getWorldTransform();
    delete impl.object;
    impl.motionState = new btDefaultMotionState(t);
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, impl.motionState, impl.shape);
    info.m_friction = impl.desc.friction;
    info.m_restitution = impl.desc.restitution;
    info.m_linearDamping = desc.drag;
    info.m_angularDamping = desc.angularDrag;
    auto* rb = new btRigidBody(info);
    rb->setUserPointer(&collider);
    // Must be in place before Rebuild below, which reaches the btRigidBody through the impl.
    impl.object = rb;
    collider._body.reset(new RigidBody(collider, desc));
    // Needed even though Attach rebuilds as well, because a disabled collider is not attached here
    // and its body would otherwise have no settings.
    collider._body->Rebuild();
    if (attached) {
        Attach(collider);
    }
    return collider._body.get();
}

// Puts a plain static object back at the simulated pose, with the friction and restitution of the
// original description. Velocities are lost with the body.
void PhysicsWorld::RemoveBody(Collider& collider) {
    if (!collider._body) {
        return;
    }
    auto& impl = *collider._impl;
    const bool attached = impl.inWorld;
    Detach(collider);
    const btTransform t = impl.object->getWorldTransform();
    delete impl.object;
    delete impl.motionState;
    impl.motionState = nullptr;
    impl.object = new btCollisionObject();
    impl.object->setCollisionShape(impl.shape);
    impl.object->setFriction(impl.desc.friction);
    impl.object->setRestitution(impl.desc.restitution);
    impl.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    impl.object->setWorldTransform(t);
    impl.object->setUserPointer(&collider);
    collider._body.reset();
    if (attached) {
        Attach(collider);
    }
}

void PhysicsWorld::Step() {
    PrepareContinuous();
    // With zero substeps Bullet advances exactly once by the given time and keeps no remainder, so
    // each call to Step is one fixed step. The look ahead must come before it, and poses and
    // contacts can be read only after it.
    _backend->world->stepSimulation(_config.fixedTimeStep, 0, _config.fixedTimeStep);
    ReadBack();
    CollectContacts();
}

// Dynamic bodies hand their simulated pose back to their owners.
void PhysicsWorld::ReadBack() {
    for (const auto& c : _backend->colliders) {
        RigidBody* body = c->_body.get();
        // A kinematic body is driven by SetPose, so its stored pose is already the right one.
        if (body == nullptr || body->isKinematic() || !c->_impl->inWorld) {
            continue;
        }
        const btTransform& t = c->_impl->object->getWorldTransform();
        const Quaternion rotation = FromBt(t.getRotation());
        // The fields are written directly and not through SetPose, which would wake sleeping
        // bodies and raise the layer counters for each simulated move.
        c->_rotation = rotation;
        c->_position = FromBt(t.getOrigin()) - rotation * c->_impl->offset;
    }
}

void PhysicsWorld::CollectContacts() {
    // Events last for one step: whatever was not read before the next Step is dropped here.
    _contacts.clear();
    std::unordered_set<std::uint64_t> now;
    btDispatcher* dispatcher = _backend->world->getDispatcher();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while the bounds of a pair overlap, so an empty one means near
        // but not touching.
        if (m->getNumContacts() == 0) {
            continue;
        }
        Collider* a = ColliderOf(m->getBody0());
        Collider* b = ColliderOf(m->getBody1());
        if (a == nullptr || b == nullptr || a == b) {
            continue;
        }
        const std::uint64_t key = PairKey(a->_serial, b->_serial);
        // The insert has to run first, also for pairs that were touching before. Left out of the
        // new set, a lasting contact would look new again in the next step. It also reduces
        // several manifolds of one pair to the first.
        if (!now.insert(key).second || _backend->touching.contains(key)) {
            continue;
        }
        // Distances are negative inside a penetration, so the smallest one marks the deepest
        // point.
        int deepest = 0;
        for (int p = 1; p < m->getNumContacts(); ++p) {
            if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) {
                deepest = p;
            }
        }
        const btManifoldPoint& pt = m->getContactPoint(deepest);
        const Vector3 normalOnB = FromBt(pt.m_normalWorldOnB);
        // Each side gets its own event with itself as the collider. The normal points towards that
        // collider: Bullet's normal on B points to A, and the second event has it reversed.
        _contacts.push_back({a, b, FromBt(pt.getPositionWorldOnB()), normalOnB});
        _contacts.push_back({b, a, FromBt(pt.getPositionWorldOnA()), -normalOnB});
    }
    _backend->touching = std::move(now);
}

// --- queries ----------------------------------------------------------------------------------

namespace {

bool Accepts(const btCollisionObject* object, LayerMask mask) {
    const Collider* c = ColliderOf(object);
    return c != nullptr && c->enabled() && (LayerBit(c->layer()) & mask) != 0;
}

// Heightfields are left to CastTerrain.
struct MaskedRayCallback : btCollisionWorld::ClosestRayResultCallback {
    MaskedRayCallback(const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), mask(m) {}
    // Replaces Bullet's own group and mask test, so a query depends on the caller's mask alone and
    // not on the layer matrix.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return Accepts(object, mask) && ColliderOf(object)->shape() != ColliderShape::Heightfield;
    }
    LayerMask mask;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* s, LayerMask m, std::vector<Collider*>& o)
        : self(s), mask(m), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports points that are close but still apart; these are not overlaps.
        if (cp.getDistance() > 0.0f) {
            return 0;
        }
        // Bullet may pass the pair in either order, so the probe is recognised by its address.
        const btCollisionObject* other =
            w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ColliderOf(other);
        // One collider can yield many points, one for each triangle for instance. The search
        // covers just what this query added, so a collider the caller had already put in the list
        // may appear a second time.
        if (c != nullptr && std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                      c) == out.end()) {
            out.push_back(c);
        }
        return 0;
    }
    const btCollisionObject* self;
    LayerMask mask;
    std::vector<Collider*>& out;
    // Initialised from out, so it must stay declared after it.
    std::size_t first = out.size();
};

struct BoundsCallback : btBroadphaseAabbCallback {
    BoundsCallback(const Bounds& b, LayerMask m, std::vector<Collider*>& o)
        : bounds(b), mask(m), out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (Accepts(object, mask)) {
            Collider* c = ColliderOf(object);
            // Broadphase boxes are somewhat larger than the shapes' bounds, so a candidate is
            // checked again with its exact box.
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
    if (!(maxDistance > 0.0f) || mask == 0 || !Finite(ray.origin) ||
        ray.direction.sqrMagnitude() == 0.0f) {
        return false;
    }
    if (!std::isfinite(maxDistance)) {
        maxDistance = 1e6f;
    }
    _backend->OptimizeBroadphaseIfNeeded();
    // Terrains first: their hit shortens the ray the broadphase walks.
    const Vector3 end = ray.GetPoint(maxDistance);
    float reach = 1.0f;
    bool found = false;
    for (Collider* terrain : _backend->terrains) {
        float fraction = 0.0f;
        Vector3 normal;
        // Terrains skip Bullet's filter, so enabled state and layer are tested here by hand.
        if (terrain->enabled() && (LayerBit(terrain->layer()) & mask) != 0 &&
            CastTerrain(*terrain, ray.origin, end, fraction, normal) && fraction < reach) {
            reach = fraction;
            found = true;
            hit.normal = normal;
            hit.collider = terrain;
        }
    }
    const btVector3 from = ToBt(ray.origin);
    // The second ray ends at the nearest terrain hit, so anything it finds is nearer and may
    // overwrite the result. With a distance of 100 and terrain at 0.4, it is 40 long; a hit
    // halfway along gives a reach of 0.4 * 0.5 = 0.2, a distance of 20.
    const btVector3 to = ToBt(ray.GetPoint(maxDistance * reach));
    MaskedRayCallback result(from, to, mask);
    _backend->world->rayTest(from, to, result);
    if (result.hasHit()) {
        hit.normal = FromBt(result.m_hitNormalWorld).normalized();
        hit.collider = ColliderOf(result.m_collisionObject);
        reach *= result.m_closestHitFraction;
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
    // Covers equal end points, which have no direction, and also NaN or infinite ones, which make
    // the length non-finite.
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
    // The two points are the centres of the caps, matching Bullet's capsule height, so the volume
    // reaches one radius beyond each of them. Equal points make a sphere, and the rotation is then
    // skipped to avoid dividing by zero.
    btCapsuleShape shape(radius, length);
    const Quaternion turn =
        length > 0.0f ? Quaternion::FromToRotation(Vector3::up(), axis / length) : Quaternion();
    // The probe is never added to the world. It borrows the shape on the stack, which is declared
    // first and so outlives it.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(ToBt(turn), ToBt((p0 + p1) * 0.5f)));
    _backend->OptimizeBroadphaseIfNeeded();
    OverlapCallback callback(&probe, mask, out);
    _backend->world->contactTest(&probe, callback);
}

void PhysicsWorld::OverlapBounds(const Bounds& bounds, LayerMask mask,
                                 std::vector<Collider*>& out) const {
    if (!Finite(bounds.center) || !Finite(bounds.extents) || mask == 0) {
        return;
    }
    // Results are appended to out, which is not cleared.
    _backend->OptimizeBroadphaseIfNeeded();
    BoundsCallback callback(bounds, mask, out);
    _backend->broadphase->aabbTest(ToBt(bounds.min()), ToBt(bounds.max()), callback);
}

// --- continuous detection -----------------------------------------------------------------

namespace {

struct AnyInBox : btBroadphaseAabbCallback {
    AnyInBox(const btCollisionObject* s, LayerMask m) : self(s), mask(m) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The body's own box lies inside the swept box, so it must be left out or it would always
        // find itself. Heightfields are left out because their bounds span the whole terrain; the
        // cast in PrepareContinuous decides about them.
        if (object != self && Accepts(object, mask) &&
            ColliderOf(object)->shape() != ColliderShape::Heightfield) {
            found = true;
            return false;
        }
        return true;
    }
    const btCollisionObject* self;
    LayerMask mask;
    bool found = false;
};

}  // namespace

// Bullet's continuous detection sweeps a body against every triangle of a terrain under its
// whole path; most fast bodies meet nothing in a step. A cheap conservative look ahead (the
// terrain below the path, and any collider whose bounds meet the swept box) leaves the sweep
// on only for the bodies that may hit something this step.
void PhysicsWorld::PrepareContinuous() {
    const float dt = _config.fixedTimeStep;
    for (const auto& c : _backend->colliders) {
        RigidBody* body = c->_body.get();
        if (body == nullptr || !body->_continuous || body->_kinematic || !c->_impl->inWorld) {
            continue;
        }
        auto& rb = static_cast<btRigidBody&>(*c->_impl->object);
        const float threshold = body->_ccdThreshold;
        // The displacement of the coming step when gravity is added to the velocity before the
        // move. Falling at 60 with gravity 10 and a step of 0.02 gives 1.2 + 0.004 = 1.204.
        const btVector3 motion = rb.getLinearVelocity() * dt + rb.getGravity() * dt * dt;
        if (motion.length() <= threshold) {
            continue;  // too slow for the sweep anyway
        }
        btVector3 mn;
        btVector3 mx;
        c->_impl->shape->getAabb(rb.getWorldTransform(), mn, mx);
        btVector3 sweptMin = mn;
        btVector3 sweptMax = mx;
        // Joins the boxes at the start and the end of the motion: 0 to 1 on an axis with a motion
        // of 5 becomes 0 to 6.
        sweptMin.setMin(mn + motion);
        sweptMax.setMax(mx + motion);
        const LayerMask mask = _config.matrix.mask(c->_layer);
        bool ahead = false;
        const float below = (mx.y() - mn.y()) * 0.5f;
        // The terrain ray starts at the middle of the underside of the body's box and runs half as
        // far again as the expected motion, so a motion of 1.2 looks 1.8 ahead.
        const Vector3 center = FromBt((mn + mx) * 0.5f) - Vector3(0, below, 0);
        for (Collider* terrain : _backend->terrains) {
            float fraction = 0.0f;
            Vector3 normal;
            if (terrain->enabled() && (LayerBit(terrain->layer()) & mask) != 0 &&
                CastTerrain(*terrain, center, center + FromBt(motion) * 1.5f, fraction, normal)) {
                ahead = true;
                break;
            }
        }
        if (!ahead) {
            AnyInBox box(&rb, mask);
            _backend->broadphase->aabbTest(sweptMin, sweptMax, box);
            ahead = box.found;
        }
        // Zero turns Bullet's sweep off for this step. The value to restore comes from the body,
        // since Bullet's copy may still be zero from the step before.
        rb.setCcdMotionThreshold(ahead ? threshold : 0.0f);
    }
}

}  // namespace engine
