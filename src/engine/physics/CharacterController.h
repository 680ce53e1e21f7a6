// The capsule character controller: moves with collide-and-slide on the world's sweeps and
// reports the surfaces it ran into. Made by PhysicsWorld::CreateController.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class PhysicsWorld;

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

}  // namespace engine
