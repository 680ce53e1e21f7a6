// Private to engine/physics: what the Bullet backend files share: conversions between our
// maths and Bullet's, finiteness checks, the collider behind a Bullet object. It includes
// Bullet, so only the backend's .cpp files include it.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

#include "engine/math/Math.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

inline bool Finite(float f) {
    return std::isfinite(f);
}
inline bool Finite(const Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
inline bool Finite(const Quaternion& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

// Where the Bullet object of a collider sits for the owner's pose: the shape's offset turned
// with the owner.
inline btTransform ObjectTransform(const Collider::Impl& impl, const Vector3& position,
                                   const Quaternion& rotation) {
    const Vector3 origin = position + rotation * impl.offset;
    return btTransform(ToBt(rotation), ToBt(origin));
}

inline Collider* ColliderOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

// Whether queries see the object: an enabled collider on a layer in mask.
inline bool Accepts(const btCollisionObject* object, LayerMask mask) {
    const Collider* c = ColliderOf(object);
    return c != nullptr && c->enabled() && (LayerBit(c->layer()) & mask) != 0;
}

}  // namespace engine
