// The physics world: colliders, rigid bodies, character controllers, queries and the fixed step.
//
// The world owns everything it creates; pointers stay valid until the matching Destroy call or
// the world's end. Nothing here calls back into the caller: a step collects its contact events
// and the caller reads them afterwards. Disabled colliders take part in nothing: no contacts,
// no queries, no controller sweeps.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"

namespace engine {

struct PhysicsBackend;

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

    // Advances the simulation by dt seconds in one step (the caller's fixed step; dt is what
    // gravity, velocities and forces integrate over). Replaces contacts() with the pairs that
    // began touching during it. A dt that is not a positive finite number steps nothing and
    // leaves no contacts.
    void Step(float dt);
    // One step of the configured fixedTimeStep.
    void Step() { Step(_config.fixedTimeStep); }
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

    void PrepareContinuous(float dt);
    void ReadBack();
    void CollectContacts();
    void Attach(Collider& collider);
    void Detach(Collider& collider);

    PhysicsConfig _config;
    std::unique_ptr<PhysicsBackend> _backend;
    std::vector<ContactEvent> _contacts;
};

}  // namespace engine
