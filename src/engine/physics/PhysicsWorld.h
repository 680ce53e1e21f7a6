// The physics world: colliders, rigid bodies, character controllers, queries and the fixed step.
//
// The world owns everything it creates; pointers stay valid until the matching Destroy call or
// the world's end. Nothing here calls back into the caller: a step collects its contact events
// and the caller reads them afterwards. Disabled colliders take part in nothing: no contacts,
// no queries, no controller sweeps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;
class RigidBody;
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

class RigidBody {
public:
    ~RigidBody() = default;
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    Collider& collider() const { return *_collider; }

    // A kinematic body follows its owner's pose (Collider::SetPose) and pushes dynamic bodies;
    // a dynamic one is moved by the simulation and its pose is read back after each step.
    bool isKinematic() const { return _kinematic; }
    void SetKinematic(bool kinematic);
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    bool continuous() const { return _continuous; }
    void SetContinuous(bool continuous);
    // Off: the body generates no contacts at all (it still moves and answers queries).
    bool detectCollisions() const { return _detectCollisions; }
    void SetDetectCollisions(bool detect);
    float mass() const { return _mass; }
    void SetMass(float mass);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    // Radians per second about each axis (torque and inertia work in radians).
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& radiansPerSecond);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // True while the simulation considers the body at rest.
    bool isSleeping() const;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend struct PhysicsBackend;
    RigidBody(Collider& collider, const BodyDesc& desc);
    void Rebuild();

    Collider* _collider;
    float _mass;
    bool _kinematic;
    bool _useGravity;
    bool _continuous;
    bool _detectCollisions = true;
    float _ccdThreshold = 0.0f;  // motion per step above which the sweep is needed
};

// Capsule character controller description. The capsule stands upright at center in the
// owner's frame; the owner's rotation does not turn it.
struct ControllerDesc {
    Vector3 position;
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;      // full length including both caps
    float skinWidth = 0.02f;  // gap kept between the capsule and what it touches
    // Surfaces at most this steep count as ground below the controller.
    float slopeLimit = 45.0f;
    int layer = 0;
    bool enabled = true;
    std::uint64_t userHandle = 0;
};

enum CollisionFlags : std::uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

// One surface the controller ran into during a move.
struct ControllerHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;  // unit direction of the move that touched it
    float moveLength = 0.0f;
};

class CharacterController {
public:
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // Moves by motion with collide-and-slide: the capsule sweeps, stops its skin short of what
    // it meets and slides the rest of the way along the surface. deltaTime only sets velocity.
    // A disabled controller does not move and reports nothing.
    std::uint8_t Move(const Vector3& motion, float deltaTime);
    // The surfaces touched by the last move, in the order met.
    const std::vector<ControllerHit>& hits() const { return _hits; }
    // Actual displacement of the last move divided by its deltaTime.
    Vector3 velocity() const { return _velocity; }
    std::uint8_t collisionFlags() const { return _flags; }
    bool isGrounded() const { return (_flags & kCollidedBelow) != 0; }

    Vector3 position() const;
    // Places the controller without sweeping (a teleport, or its owner moved).
    void SetPosition(const Vector3& position);
    bool enabled() const;
    void SetEnabled(bool enabled);
    float radius() const { return _desc.radius; }
    float height() const { return _desc.height; }
    float skinWidth() const { return _desc.skinWidth; }
    // The capsule as other queries and controllers see it.
    Collider& collider() const { return *_collider; }

private:
    friend class PhysicsWorld;
    CharacterController(PhysicsWorld& world, Collider& capsule, const ControllerDesc& desc);
    void Depenetrate();

    PhysicsWorld* _world;
    Collider* _collider;
    ControllerDesc _desc;
    std::vector<ControllerHit> _hits;
    Vector3 _velocity;
    std::uint8_t _flags = kCollidedNone;
    bool _placed = true;  // put somewhere by its owner: may overlap something
    std::uint64_t _changesSeen = 0;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsConfig& config = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsConfig& config() const { return _config; }
    float fixedTimeStep() const { return _config.fixedTimeStep; }

    // nullptr (and error) for a degenerate shape: zero, negative or non-finite sizes, meshes
    // without triangles, indices out of range, bad layers. Nothing invalid reaches the solver.
    Collider* CreateCollider(const ColliderDesc& desc, std::string* error = nullptr);
    // Destroys the collider with its body; contact events naming it are dropped.
    void DestroyCollider(Collider* collider);
    // Makes the collider a rigid body (replacing any it had); nullptr for a bad mass.
    RigidBody* AddBody(Collider& collider, const BodyDesc& desc, std::string* error = nullptr);
    void RemoveBody(Collider& collider);

    CharacterController* CreateController(const ControllerDesc& desc, std::string* error = nullptr);
    void DestroyController(CharacterController* controller);

    // One fixed step of fixedTimeStep seconds. Replaces contacts() with the pairs that began
    // touching during it.
    void Step();
    std::span<const ContactEvent> contacts() const { return _contacts; }

    // Queries. All skip disabled colliders and colliders whose layer is not in mask.
    bool Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) const;
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                 RaycastHit& hit) const {
        return Raycast(Ray(origin, direction), maxDistance, mask, hit);
    }
    // The first hit on the segment from start to end.
    bool Linecast(const Vector3& start, const Vector3& end, LayerMask mask, RaycastHit& hit) const;
    // Every collider touching the capsule with end-sphere centres p0 and p1; appended to out.
    void OverlapCapsule(const Vector3& p0, const Vector3& p1, float radius, LayerMask mask,
                        std::vector<Collider*>& out) const;
    std::vector<Collider*> OverlapCapsule(const Vector3& p0, const Vector3& p1, float radius,
                                          LayerMask mask) const {
        std::vector<Collider*> out;
        OverlapCapsule(p0, p1, radius, mask, out);
        return out;
    }
    // Every collider whose world bounds intersect bounds; appended to out.
    void OverlapBounds(const Bounds& bounds, LayerMask mask, std::vector<Collider*>& out) const;

    std::size_t colliderCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterController;
    friend struct PhysicsBackend;

    void PrepareContinuous();
    void ReadBack();
    void CollectContacts();
    void Attach(Collider& collider);
    void Detach(Collider& collider);

    PhysicsConfig _config;
    std::unique_ptr<PhysicsBackend> _backend;
    std::vector<ContactEvent> _contacts;
};

}  // namespace engine
