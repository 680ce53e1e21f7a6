// Colliders: layer, enabled state, pose, scale and convexity, kept in step with their Bullet
// objects, and rays against one collider.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

// Carries each change to a collider through to its Bullet object, so that stored pose, scale,
// layer and enabled flag agree with what Bullet simulates. Layer and scale changes detach an
// attached collider, alter it and attach it again; a pose change is applied in place. SetConvex
// works through SetScale, which ends in SetPose because a rebuilt shape may have a new offset.
// Raycast bypasses the world's broadphase and picks a test by shape.
Collider::Impl::Impl() = default;

Collider::Impl::~Impl() {
    // The object goes first because it points at the motion state and the shape; a concave mesh
    // shape in turn points at the triangles.
    delete object;
    delete motionState;
    delete shape;
    delete triangles;
}

Collider::Collider(PhysicsWorld& world, std::unique_ptr<Impl> impl, const ColliderDesc& desc)
    : _world(&world),
      _impl(std::move(impl)),
      _position(desc.position),
      _rotation(desc.rotation),
      _scale(desc.scale),
      _layer(desc.layer),
      _enabled(desc.enabled),
      _userHandle(desc.userHandle) {}

Collider::~Collider() {
    // Both steps run here, while _impl still exists: the world lets go of the object before the
    // body and the Bullet objects are destroyed.
    if (_impl->inWorld) {
        _world->Detach(*this);
    }
    _body.reset();
}

ColliderShape Collider::shape() const {
    return _impl->desc.shape;
}

void Collider::SetLayer(int layer) {
    // A layer without a bit is ignored, leaving the collider where it was.
    if (layer == _layer || LayerBit(layer) == 0) {
        return;
    }
    const bool attached = _impl->inWorld;
    if (attached) {
        // Detach runs while _layer still holds the old value, and Attach only after it holds the
        // new one.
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
        // Set before the rebuild, since BuildShape reads the flag from desc.
        _impl->desc.convex = convex;
        SetScale(_scale);  // rebuilds the shape in its new form
    }
    return true;
}

void Collider::SetPose(const Vector3& position, const Quaternion& rotation) {
    if (!Finite(position) || !Finite(rotation)) {
        return;
    }
    _position = position;
    _rotation = rotation.normalized();
    const btTransform t = ObjectTransform(*_impl, _position, _rotation);
    auto* object = _impl->object;
    object->setWorldTransform(t);
    // Bullet interpolates from this second transform, so both are set to keep a teleport from
    // being blended with the old pose.
    object->setInterpolationWorldTransform(t);
    if (_impl->motionState != nullptr) {
        // Bullet reads a kinematic body's pose back from its motion state, so a stale one would
        // undo the move.
        _impl->motionState->setWorldTransform(t);
    }
    if (_body && !_body->isKinematic()) {
        // A sleeping body would otherwise stay frozen at its new place, even in mid-air.
        object->activate(true);
    }
    if (_impl->inWorld) {
        _world->_backend->world->updateSingleAabb(object);
        // A controller's own capsule does not count as a change to its layer.
        if (!_impl->isController) {
            ++_world->_backend->layerChanges[static_cast<std::size_t>(_layer)];
        }
    }
}

void Collider::SetScale(const Vector3& scale) {
    // An unchanged scale is not skipped, because SetConvex passes the current one to force a
    // rebuild.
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
    // Cleared so that BuildShape cannot free triangles the old shape still uses.
    _impl->triangles = nullptr;
    _impl->shape = BuildShape(*_impl, scale);
    _impl->shape->setUserPointer(this);
    _impl->object->setCollisionShape(_impl->shape);
    if (_body) {
        _body->Rebuild();
    }
    // Safe to free only now that the object points at the new shape; the old triangles follow
    // their shape.
    delete old;
    // A shape built without triangles keeps the old mesh in _impl until a later concave build or
    // the destructor frees it.
    if (_impl->triangles == nullptr) {
        _impl->triangles = oldTriangles;
    } else {
        delete oldTriangles;
    }
    SetPose(_position, _rotation);
    if (attached) {
        _world->Attach(*this);
    }
}

Bounds Collider::bounds() const {
    btVector3 mn;
    btVector3 mx;
    // Computed from the shape itself, so it also works for a disabled collider.
    _impl->shape->getAabb(_impl->object->getWorldTransform(), mn, mx);
    Bounds b;
    b.SetMinMax(FromBt(mn), FromBt(mx));
    return b;
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // Written as a negated comparison so that NaN is rejected too.
    if (!_enabled || !(maxDistance > 0.0f) || !Finite(ray.origin) ||
        ray.direction.sqrMagnitude() == 0.0f) {
        return false;
    }
    if (!std::isfinite(maxDistance)) {
        // An infinite end point would break the arithmetic, so the ray gets a finite length.
        maxDistance = 1e6f;
    }
    if (_impl->desc.shape == ColliderShape::Heightfield) {
        float fraction = 0.0f;
        if (!CastTerrain(*this, ray.origin, ray.GetPoint(maxDistance), fraction, hit.normal)) {
            return false;
        }
        // The fraction is along the whole ray: 0.25 of a 40 unit ray is a distance of 10.
        hit.distance = fraction * maxDistance;
        hit.point = ray.GetPoint(hit.distance);
        hit.collider = const_cast<Collider*>(this);
        return true;
    }
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.GetPoint(maxDistance));
    if (_impl->desc.shape == ColliderShape::Box) {
        float fraction = 0.0f;
        btVector3 normal;
        if (!CastBox(*_impl->object, from, to, fraction, normal)) {
            return false;
        }
        hit.distance = fraction * maxDistance;
        hit.point = ray.GetPoint(hit.distance);
        hit.normal = FromBt(normal).normalized();
        hit.collider = const_cast<Collider*>(this);
        return true;
    }
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btTransform fromT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    btTransform toT;
    toT.setIdentity();
    toT.setOrigin(to);
    // Tests this one object directly, so it need not be in the world.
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

}  // namespace engine
