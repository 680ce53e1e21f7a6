// Physics as scene components: colliders, rigid bodies and the character controller on scene
// objects, kept in step with their transforms by the PhysicsSystem frame system.
//
// The system runs in the frame's fixed step: colliders, kinematic bodies and controllers whose
// objects moved (or changed layer or scale) are placed first, the world steps, dynamic bodies
// write their poses back to their objects, and then the contacts that began during the step
// go to the components on the touching objects (CollisionListener). A controller's hits go to
// ControllerHitListener components on its object as soon as its Move has finished.
//
// Register the types with RegisterPhysicsComponents() and add one PhysicsSystem to the frame
// loop; it joins the world it is made for, where components find it as
// world()->Get<PhysicsSystem>().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Heightmap.h"
#include "engine/frame/FrameLoop.h"
#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

class ColliderComponent;
class RigidbodyComponent;
class CharacterControllerComponent;
class PhysicsSystem;

// A contact that began during the last fixed step, seen from `collider`'s side.
struct Collision {
    Ref<ColliderComponent> collider;  // on the listener's object
    Ref<ColliderComponent> other;
    ObjectRef otherObject;
    Vector3 point;
    Vector3 normal;  // the other's surface normal, facing us
};

// A surface a character controller ran into during a move.
struct ControllerColliderHit {
    Ref<ColliderComponent> collider;
    ObjectRef object;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;
    float moveLength = 0.0f;
};

// Mix into a component to hear of contacts of the colliders on its object.
class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnCollisionEnter(const Collision& collision) = 0;
};

// Mix into a component to hear of its object's character controller hits.
class ControllerHitListener {
public:
    virtual ~ControllerHitListener() = default;
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) = 0;
};

class ColliderComponent : public Component {
public:
    Vector3 center;
    float friction = 0.6f;
    float restitution = 0.0f;
    static void DescribeFields(FieldTable& t);

    // The physics collider while the component is live, else nullptr.
    Collider* collider() const { return _collider; }
    Bounds bounds() const;
    // A ray against this collider alone.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // The component behind a query hit's collider, or nullptr.
    static ColliderComponent* Of(const Collider* collider);
    // The shape in the owner's frame (no pose); false when it cannot be made.
    virtual bool Describe(ColliderDesc& desc) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The collider is made when the component becomes live, from the fields as they are then
    // (set them before activating a code-made object); after changing a shape field of a live
    // collider, rebuild it.
    void Rebuild();

private:
    friend class PhysicsSystem;
    friend class RigidbodyComponent;
    void Create();
    void Release();
    Collider* _collider = nullptr;
    PhysicsSystem* _system = nullptr;
};

class BoxCollider : public ColliderComponent {
public:
    Vector3 size{1.0f, 1.0f, 1.0f};
    static void DescribeFields(FieldTable& t);
    bool Describe(ColliderDesc& desc) const override;
};

class SphereCollider : public ColliderComponent {
public:
    float radius = 0.5f;
    static void DescribeFields(FieldTable& t);
    bool Describe(ColliderDesc& desc) const override;
};

class CapsuleCollider : public ColliderComponent {
public:
    float radius = 0.5f;
    float height = 2.0f;
    std::int32_t direction = 1;  // 0 x, 1 y, 2 z
    static void DescribeFields(FieldTable& t);
    bool Describe(ColliderDesc& desc) const override;
};

// Triangles given at run time (meshes are built by code); convex for moving bodies.
class MeshCollider : public ColliderComponent {
public:
    bool convex = false;
    static void DescribeFields(FieldTable& t);
    bool Describe(ColliderDesc& desc) const override;
    void SetMesh(std::shared_ptr<const MeshData> mesh);
    const std::shared_ptr<const MeshData>& mesh() const { return _mesh; }
    void SetConvex(bool isConvex);

private:
    std::shared_ptr<const MeshData> _mesh;
};

// A heightfield terrain from a heightmap description: "terrain/test_terrain" names
// terrain/test_terrain.json in the generated folder (or, failing that, in the assets).
class TerrainCollider : public ColliderComponent, public HeightmapSource {
public:
    std::string heightmap;  // resource path of the heightmap asset
    static void DescribeFields(FieldTable& t);
    bool Describe(ColliderDesc& desc) const override;
    std::string_view heightmapPath() const override { return heightmap; }
};

// Makes the collider on the same object a rigid body.
class RigidbodyComponent : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool continuous = false;  // continuous collision detection for fast movers
    static void DescribeFields(FieldTable& t);

    RigidBody* body() const;
    void SetKinematic(bool kinematic);
    void SetUseGravity(bool use);
    void SetContinuous(bool on);
    bool detectCollisions() const;
    void SetDetectCollisions(bool detect);
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& w);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ColliderComponent;
    friend class MeshCollider;
    BodyDesc desc() const;
    void Attach();
    bool _detectCollisions = true;
};

class CharacterControllerComponent : public Component {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    float skinWidth = 0.02f;
    float slopeLimit = 45.0f;
    static void DescribeFields(FieldTable& t);

    // Moves the object by motion with collide-and-slide (velocity over this frame's
    // deltaTime), then tells the object's ControllerHitListeners what it touched.
    std::uint8_t Move(const Vector3& motion);
    Vector3 velocity() const;
    bool isGrounded() const;
    std::uint8_t collisionFlags() const;
    CharacterController* controller() const { return _controller; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    void SyncFromTransform();
    CharacterController* _controller = nullptr;
    PhysicsSystem* _system = nullptr;
    Vector3 _placed;  // where the object stood after our last move or placement
};

class PhysicsSystem : public FrameSystem {
public:
    // Becomes `scene`'s physics (scene.Get<PhysicsSystem>()) until it goes.
    // Without a config: the world's database's "config/physics" (physics.json), or the
    // project's file when the world has no database.
    explicit PhysicsSystem(World& scene) : PhysicsSystem(scene, ConfigOf(scene)) {}
    PhysicsSystem(World& scene, const PhysicsConfig& config);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    PhysicsWorld& world() { return _world; }
    // The fixed step physics.json asks for, in seconds: what the frame loop should pass to
    // FixedStep.
    float fixedTimeStep() const { return _world.fixedTimeStep(); }

    // Places colliders, kinematic bodies and controllers whose objects moved.
    void SyncTransforms();
    // Places what moved, advances the world by dt seconds and queues the contacts that began.
    void FixedStep(float dt) override;
    void DeliverContacts() override;

    // assets/config/physics.json; the defaults (and a logged error) when it is broken.
    static PhysicsConfig LoadProjectConfig();
    // The resource path of the physics settings in the asset database.
    static constexpr const char* kConfigPath = "config/physics";
    static PhysicsConfig ConfigOf(World& scene);

    // Queries answering with components.
    bool Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) {
        return _world.Raycast(ray, maxDistance, mask, hit);
    }
    bool Linecast(const Vector3& a, const Vector3& b, LayerMask mask, RaycastHit& hit) {
        return _world.Linecast(a, b, mask, hit);
    }
    std::vector<ColliderComponent*> OverlapCapsule(const Vector3& p0, const Vector3& p1,
                                                   float radius, LayerMask mask);

    const std::vector<ColliderComponent*>& colliders() const { return _colliders; }

private:
    friend class ColliderComponent;
    friend class CharacterControllerComponent;
    struct Placement {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    World& _scene;
    PhysicsWorld _world;
    std::vector<ColliderComponent*> _colliders;
    std::vector<CharacterControllerComponent*> _controllers;
    std::vector<Collision> _pending;
};

// Registers the physics component types under their asset names: "BoxCollider",
// "SphereCollider", "CapsuleCollider", "MeshCollider", "TerrainCollider", "Rigidbody",
// "CharacterController".
void RegisterPhysicsComponents();
// The asset kind of physics: PhysicsConfig ("config/physics"). Heightmaps are the asset
// layer's own kind (engine/assets/Heightmap.h).
void RegisterPhysicsAssetLoaders(AssetDatabase& db);

}  // namespace engine
