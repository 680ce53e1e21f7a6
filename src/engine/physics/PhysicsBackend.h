// Private to engine/physics: the Bullet objects behind the public classes. Bullet types are
// only forward-declared here; the .cpp files that use them include Bullet themselves.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TerrainRay.h"

class btCollisionShape;
class btCollisionObject;
class btDefaultMotionState;
class btTriangleMesh;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;

namespace engine {

struct Collider::Impl {
    ColliderDesc desc;
    btCollisionShape* shape = nullptr;    // what the object collides with
    btTriangleMesh* triangles = nullptr;  // mesh data behind a concave mesh shape
    std::vector<float> heights;           // samples behind a heightfield shape
    TerrainRayGrid terrainRays;           // first-hit ray casts on the heightfield
    Vector3 corner;                       // heightfield: its first sample in the owner's frame
    btCollisionObject* object = nullptr;  // a btRigidBody once the collider has a body
    btDefaultMotionState* motionState = nullptr;
    Vector3 offset;  // shape origin in the owner's frame, scale applied
    bool inWorld = false;
    bool isController = false;
    std::size_t index = 0;  // in PhysicsBackend::colliders

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

struct PhysicsBackend {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<Collider>> colliders;
    std::vector<std::unique_ptr<CharacterController>> controllers;
    std::vector<Collider*> terrains;  // heightfields: ray casts handle them apart
    std::unordered_set<std::uint64_t> touching;
    std::uint32_t nextSerial = 1;
    // Colliders inserted since the broadphase trees were last rebalanced.
    int insertsSinceOptimize = 0;
    // Counts placements of colliders per layer (controllers' own moves aside): a controller
    // that saw no change on the layers it collides with cannot have been run into.
    std::array<std::uint32_t, kLayerCount> layerChanges{};
    std::uint64_t ChangesOn(LayerMask mask) const {
        std::uint64_t sum = 0;
        for (int i = 0; i < kLayerCount; ++i) {
            sum += (mask & LayerBit(i)) != 0 ? layerChanges[static_cast<std::size_t>(i)] : 0u;
        }
        return sum;
    }
    void OptimizeBroadphaseIfNeeded();

    PhysicsBackend();
    ~PhysicsBackend();
    PhysicsBackend(const PhysicsBackend&) = delete;
    PhysicsBackend& operator=(const PhysicsBackend&) = delete;

    static Collider::Impl& Of(const Collider& c) { return *c._impl; }
};

// Collider shapes (ColliderShapes.cpp).
// False and why for a shape that must not reach the solver: zero, negative or non-finite
// sizes, meshes without triangles or extent, indices out of range, bad layers.
bool ValidateDesc(const ColliderDesc& desc, std::string& error);
// Builds the Bullet shape of impl.desc at scale; fills the impl's offset and its mesh and
// height storage.
btCollisionShape* BuildShape(Collider::Impl& impl, const Vector3& scale);
// Half the shape's thinnest extent: what continuous detection sizes its sweep by.
float SmallestHalfExtent(const btCollisionShape& shape);

// A world segment against one heightfield collider: the fraction along it and the surface
// normal facing the segment's start (PhysicsQueries.cpp).
bool CastTerrain(const Collider& c, const Vector3& from, const Vector3& to, float& fraction,
                 Vector3& normal);
// The segment from → to against a box collider by the slab test in the box's frame: exact at
// any size (Bullet's iterative convex cast loses the faces of very large flat boxes). A segment
// starting inside the box does not hit it, as with every other shape.
bool CastBox(const btCollisionObject& object, const btVector3& from, const btVector3& to,
             float& fraction, btVector3& normal);

}  // namespace engine
