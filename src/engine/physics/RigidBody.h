// A rigid body: the dynamics of one collider (mass, velocity, forces, gravity, continuous
// detection). Made by PhysicsWorld::AddBody and owned by its collider.
#pragma once

#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class PhysicsWorld;
struct PhysicsBackend;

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

}  // namespace engine
