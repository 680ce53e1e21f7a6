// A collider: one shape on a layer at its owner's pose, optionally a rigid body.
//
// Colliders are made and destroyed by their PhysicsWorld. A disabled collider takes part in
// nothing: no contacts, no queries, no controller sweeps.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"

namespace engine {

class PhysicsWorld;
struct PhysicsBackend;

class Collider {
public:
    ~Collider();
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    ColliderShape shape() const;
    int layer() const { return _layer; }
    void SetLayer(int layer);
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    std::uint64_t userHandle() const { return _userHandle; }
    void SetUserHandle(std::uint64_t handle) { _userHandle = handle; }

    // Mesh colliders only: a convex hull of the vertices, or the concave triangles themselves.
    // Moving dynamic bodies need the convex form. Returns false for other shapes.
    bool convex() const;
    bool SetConvex(bool convex);

    // The owner's pose (the shape sits at center in the owner's frame).
    Vector3 position() const { return _position; }
    Quaternion rotation() const { return _rotation; }
    void SetPose(const Vector3& position, const Quaternion& rotation);
    Vector3 scale() const { return _scale; }
    void SetScale(const Vector3& scale);

    // Axis-aligned world bounds of the shape.
    Bounds bounds() const;
    // The body this collider belongs to, if any.
    RigidBody* body() const { return _body.get(); }
    PhysicsWorld& world() const { return *_world; }

    // A ray against this collider alone; false when it misses or the collider is disabled.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    struct Impl;  // the backend's objects, opaque outside engine/physics

private:
    friend class PhysicsWorld;
    friend class RigidBody;
    friend class CharacterController;
    friend struct PhysicsBackend;

    Collider(PhysicsWorld& world, std::unique_ptr<Impl> impl, const ColliderDesc& desc);

    PhysicsWorld* _world;
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<RigidBody> _body;
    Vector3 _position;
    Quaternion _rotation;
    Vector3 _scale;
    int _layer;
    bool _enabled;
    std::uint64_t _userHandle;
    std::uint32_t _serial = 0;
};

}  // namespace engine
