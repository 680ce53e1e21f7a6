/*
 * Turns the physics colliders of a scene into a navigation mesh and keeps scene objects moving
 * with the crowd agents simulated on it. The surface makes itself the world's active one in Awake,
 * builds mesh and crowd in Start, and in Update steps the crowd and copies agent positions to the
 * objects. Surface and agent components hold raw pointers to each other: Join links them, while
 * Leave and the surface's OnDestroy cut the link. A destination given before the crowd agent
 * exists is stored and handed over by Join.
 */
#include "engine/nav/NavComponents.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>

#include "engine/physics/PhysicsComponents.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

NavContribution ContributionOf(const ColliderComponent& c) {
    if (const auto* marked = c.GetComponent<NavContributor>();
        marked != nullptr && marked->enabled()) {
        return marked->contribution;
    }
    return dynamic_cast<const TerrainCollider*>(&c) != nullptr ? NavContribution::Walkable
                                                               : NavContribution::Obstacle;
}

}  // namespace

void NavContributor::DescribeFields(FieldTable& t) {
    t.Add("contribution", &NavContributor::contribution);
}

// --- surface ----------------------------------------------------------------------------------

void NavMeshSurface::DescribeFields(FieldTable& t) {
    // ValidSettings has the final say at build time: cellSize and agentHeight must be above 0 and
    // agentMaxSlope between 0 and 90, both ends excluded.
    t.Add("cellSize", &NavMeshSurface::cellSize, FieldRange::NotNegative());
    t.Add("agentRadius", &NavMeshSurface::agentRadius, FieldRange::NotNegative());
    t.Add("agentHeight", &NavMeshSurface::agentHeight, FieldRange::NotNegative());
    t.Add("agentMaxClimb", &NavMeshSurface::agentMaxClimb, FieldRange::NotNegative());
    t.Add("agentMaxSlope", &NavMeshSurface::agentMaxSlope);
    t.Add("maxAgents", &NavMeshSurface::maxAgents, FieldRange::NotNegative());
}

void NavMeshSurface::Awake() {
    // From here on current() finds the surface, before Start has built anything. Agents may
    // therefore join while _crowd is still null; Build gives them their crowd agents.
    world()->Ensure<Active<NavMeshSurface>>().Set(this);
}

NavMeshSurface* NavMeshSurface::current(const World& world) {
    const auto* active = world.Get<Active<NavMeshSurface>>();
    return active != nullptr ? active->get() : nullptr;
}

NavGeometry NavMeshSurface::CollectGeometry() const {
    NavGeometry g;
    // With no world or physics system the geometry stays empty, which the mesh build rejects with
    // an error.
    PhysicsSystem* physics = world() != nullptr ? world()->Get<PhysicsSystem>() : nullptr;
    if (physics == nullptr) {
        return g;
    }
    for (ColliderComponent* c : physics->colliders()) {
        Collider* col = c->collider();
        // The geometry is a snapshot: a collider enabled, disabled or moved later counts only
        // after another Build.
        if (col == nullptr || !col->enabled()) {
            continue;
        }
        const NavContribution use = ContributionOf(*c);
        if (use == NavContribution::Ignore) {
            continue;
        }
        // Colliders without a body and those on kinematic bodies are both taken, the latter where
        // they stand right now.
        if (col->body() != nullptr && !col->body()->isKinematic()) {
            continue;  // moving things are not part of the map
        }
        const NavArea area =
            use == NavContribution::Walkable ? NavArea::Walkable : NavArea::Obstacle;
        const Transform& t = c->transform();
        if (auto* terrain = dynamic_cast<TerrainCollider*>(c)) {
            if (auto map = LoadHeightmap(*c->world(), terrain->heightmap)) {
                g.AddHeightmap(*map, t.position() + c->center);
            }
        } else if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            g.AddBox(t.TransformPoint(c->center), Vector3::Scale(box->size, t.lossyScale()),
                     t.rotation(), area);
        } else if (auto* mesh = dynamic_cast<MeshCollider*>(c); mesh && mesh->mesh()) {
            // A mesh collider whose mesh() is null does not get here and is added by its bounds
            // below.
            g.AddMesh(mesh->mesh()->vertices, mesh->mesh()->indices, t.position(), t.rotation(),
                      t.lossyScale(), area);
        } else {
            // Round shapes count by their bounds.
            const Bounds b = col->bounds();
            // The bounds are axis-aligned, hence the identity rotation. A sphere of radius 2
            // blocks a 4 by 4 square, corners included.
            g.AddBox(b.center, b.size(), Quaternion::identity(), area);
        }
    }
    return g;
}

bool NavMeshSurface::Build() {
    NavBuildSettings s;
    s.cellSize = cellSize;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    std::string error;
    bool cached = false;
    // The crowd is created over *_mesh, so it has to go before the mesh is replaced.
    _crowd.reset();
    _mesh = NavMesh::LoadOrBuild(CollectGeometry(), s, NavMesh::DefaultCacheDir(), error, &cached);
    if (!_mesh) {
        spdlog::error("navigation: no mesh for \"{}\": {}", object().name(), error);
        return false;
    }
    spdlog::info("navigation: mesh of {} polygons {}", _mesh->polygonCount(),
                 cached ? "read from the cache" : "built");
    _crowd = std::make_unique<NavCrowd>(*_mesh, maxAgents);
    // Covers agents that joined before there was a crowd as well as those whose crowd agent died
    // with the previous one. The pointer is cleared first because Join creates nothing while
    // _agent is set.
    for (NavAgentComponent* a : std::vector<NavAgentComponent*>(_agents)) {
        a->_agent = nullptr;
        a->Join(*this);
    }
    return true;
}

void NavMeshSurface::Start() {
    Build();
}

void NavMeshSurface::Update() {
    if (!_crowd) {
        return;
    }
    _crowd->Update(Clock::deltaTime());
    for (NavAgentComponent* a : _agents) {
        // A disabled agent leaves its object alone, so other code can move it meanwhile; OnEnable
        // then warps the agent to the object.
        if (a->_agent != nullptr && a->_agent->enabled()) {
            a->transform().SetPosition(a->_agent->position());
        }
    }
}

// The links are cut before the crowd is freed, so an agent component destroyed later finds
// _surface null in Leave and touches nothing.
void NavMeshSurface::OnDestroy() {
    for (NavAgentComponent* a : _agents) {
        a->_agent = nullptr;
        a->_surface = nullptr;
    }
    _agents.clear();
    _crowd.reset();
    _mesh.reset();
    world()->Ensure<Active<NavMeshSurface>>().Clear(this);
}

// --- agents -----------------------------------------------------------------------------------

void NavAgentComponent::DescribeFields(FieldTable& t) {
    t.Add("speed", &NavAgentComponent::speed);
    t.Add("acceleration", &NavAgentComponent::acceleration);
    t.Add("radius", &NavAgentComponent::radius, FieldRange::NotNegative());
    t.Add("height", &NavAgentComponent::height, FieldRange::NotNegative());
}

// Works in two steps: link the component to the surface, then create the crowd agent if there is a
// crowd. Calling it again for the same surface neither lists the component twice nor makes a
// second agent.
void NavAgentComponent::Join(NavMeshSurface& surface) {
    if (_surface != &surface) {
        _surface = &surface;
        surface._agents.push_back(this);
    }
    if (!surface._crowd || _agent != nullptr) {
        return;
    }
    _agent = surface._crowd->CreateAgent({.position = transform().position(),
                                          .radius = radius,
                                          .height = height,
                                          .speed = speed,
                                          .acceleration = acceleration,
                                          .enabled = true,
                                          .userHandle = handle().packed()});
    // The component stays linked, so the next Build tries again.
    if (_agent == nullptr) {
        spdlog::warn("navigation: \"{}\" is not on the navigation mesh", object().name());
        return;
    }
    if (_hasDestination) {
        _agent->SetDestination(_destination);
    }
}

void NavAgentComponent::Leave() {
    if (_surface == nullptr) {
        return;
    }
    if (_agent != nullptr && _surface->_crowd) {
        _surface->_crowd->DestroyAgent(_agent);
    }
    _agent = nullptr;
    std::erase(_surface->_agents, this);
    _surface = nullptr;
}

void NavAgentComponent::OnEnable() {
    if (_agent != nullptr) {
        // The object may have moved while disabled, so the agent is brought to it before it takes
        // part again.
        _agent->Warp(transform().position());
        _agent->SetEnabled(true);
        return;
    }
    if (NavMeshSurface* s = NavMeshSurface::current(*world())) {
        Join(*s);
    }
}

void NavAgentComponent::OnDisable() {
    // The crowd agent is kept for the next OnEnable; Leave is what gives it back.
    if (_agent != nullptr) {
        _agent->SetEnabled(false);
    }
}

void NavAgentComponent::OnDestroy() {
    Leave();
}

// Without an agent this returns true, meaning stored rather than reachable; Join passes the
// destination on. With an agent the result is the agent's own answer, and the destination is
// remembered even if that is false.
bool NavAgentComponent::SetDestination(const Vector3& destination) {
    _destination = destination;
    _hasDestination = true;
    return _agent == nullptr || _agent->SetDestination(destination);
}

Vector3 NavAgentComponent::destination() const {
    return _destination;
}

void NavAgentComponent::ResetPath() {
    _hasDestination = false;
    if (_agent != nullptr) {
        _agent->ResetPath();
    }
}

Vector3 NavAgentComponent::velocity() const {
    return _agent != nullptr ? _agent->velocity() : Vector3{};
}

// Unlike a destination, a velocity set before the agent exists is dropped.
void NavAgentComponent::SetVelocity(const Vector3& velocity) {
    if (_agent != nullptr) {
        _agent->SetVelocity(velocity);
    }
}

Vector3 NavAgentComponent::steeringTarget() const {
    return _agent != nullptr ? _agent->steeringTarget() : transform().position();
}

float NavAgentComponent::remainingDistance() const {
    if (_agent == nullptr) {
        // Infinity keeps an arrival test such as remainingDistance() < 0.5 from succeeding while
        // the destination still waits for an agent.
        return _hasDestination ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return _agent->remainingDistance();
}

bool NavAgentComponent::pathPending() const {
    return _agent != nullptr ? _agent->pathPending() : _hasDestination;
}

bool NavAgentComponent::hasPath() const {
    return _agent != nullptr && _agent->hasPath();
}

bool NavAgentComponent::Warp(const Vector3& position) {
    // The object moves first, so it has already changed place when the agent refuses and this
    // returns false.
    transform().SetPosition(position);
    if (_agent == nullptr) {
        return true;
    }
    if (!_agent->Warp(position)) {
        return false;
    }
    // The agent's position may differ from the requested one, so it is copied back to keep object
    // and agent together.
    transform().SetPosition(_agent->position());
    return true;
}

void RegisterNavigationComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<NavMeshSurface>("NavMeshSurface");
    r.Add<NavAgentComponent>("NavMeshAgent");
    r.Add<NavContributor>("NavContributor");
}

}  // namespace engine
