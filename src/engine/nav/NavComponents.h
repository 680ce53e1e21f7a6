// Navigation as scene components.
//
// A map scene holds one NavMeshSurface. When it starts it builds (or reads from the cache) the
// navigation mesh from the map's static colliders: terrains are ground and every other collider
// blocks it, unless a NavContributor on its object says otherwise; moving bodies are left out.
// Every frame it advances the crowd and moves each NavMeshAgent's object to its agent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nav/Navigation.h"
#include "engine/scene/Scene.h"

namespace engine {

class NavAgentComponent;

// How the navigation mesh build treats a static collider.
enum class NavContribution : std::uint8_t { Ignore, Walkable, Obstacle };

// Beside colliders: how the mesh build treats the colliders of its object. Without one (or
// while it is disabled) terrains are walkable and other colliders obstacles.
class NavContributor : public Component {
public:
    NavContribution contribution = NavContribution::Walkable;
    static void DescribeFields(FieldTable& t);
};

class NavMeshSurface : public Component {
public:
    float cellSize = 1.0f;
    float agentRadius = 2.0f;
    float agentHeight = 3.0f;
    float agentMaxClimb = 1.0f;
    float agentMaxSlope = 40.0f;
    std::int32_t maxAgents = 128;
    static void DescribeFields(FieldTable& t);

    // The live surface of the world's loaded map, or nullptr.
    static NavMeshSurface* current(const World& world);
    NavMesh* mesh() const { return _mesh.get(); }
    NavCrowd* crowd() const { return _crowd.get(); }
    // The geometry the map's colliders give (what Start builds from).
    NavGeometry CollectGeometry() const;
    // Builds now (Start does it); false when the map has nothing walkable.
    bool Build();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    friend class NavAgentComponent;
    std::unique_ptr<NavMesh> _mesh;
    std::unique_ptr<NavCrowd> _crowd;
    std::vector<NavAgentComponent*> _agents;
};

// An agent that plans its way over the surface's mesh and moves its object along it.
class NavAgentComponent : public Component {
public:
    float speed = 5.0f;
    float acceleration = 20.0f;
    float radius = 2.0f;
    float height = 3.0f;
    static void DescribeFields(FieldTable& t);

    bool SetDestination(const Vector3& destination);
    Vector3 destination() const;
    void ResetPath();
    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 steeringTarget() const;
    float remainingDistance() const;
    bool pathPending() const;
    bool hasPath() const;
    bool Warp(const Vector3& position);
    // The agent once the surface is ready (nullptr before).
    NavAgent* agent() const { return _agent; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavMeshSurface;
    void Join(NavMeshSurface& surface);
    void Leave();
    NavMeshSurface* _surface = nullptr;
    NavAgent* _agent = nullptr;
    Vector3 _destination;
    bool _hasDestination = false;
};

// Registers "NavMeshSurface", "NavMeshAgent" and "NavContributor".
void RegisterNavigationComponents();

}  // namespace engine

RS_ENUM_NAMES(engine::NavContribution, {"Ignore", 0}, {"Walkable", 1}, {"Obstacle", 2});
