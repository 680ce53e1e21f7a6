// Crowd agents on Detour's crowd: path planning spread over updates, steering along the
// path's corners, local avoidance between agents.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/nav/NavInternal.h"

namespace engine {

namespace {

// Sizes the stack buffer in remainingDistance(). On a path with more corners only the first 256
// are measured.
constexpr int kMaxStraight = 256;

Vector3 FromDt(const float* v) {
    return {v[0], v[1], v[2]};
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// speed is passed apart from d.speed so that Update() can apply a temporary speed without changing
// the agent's description.
dtCrowdAgentParams ParamsOf(const NavAgentDesc& d, float speed) {
    dtCrowdAgentParams p{};
    p.radius = d.radius;
    p.height = d.height;
    p.maxAcceleration = d.acceleration;
    p.maxSpeed = speed;
    // Both ranges grow with the agent: radius 2 looks for neighbours within 24 units and optimises
    // its path over 60.
    p.collisionQueryRange = d.radius * 12.0f;
    p.pathOptimizationRange = d.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.separationWeight = 2.0f;
    p.obstacleAvoidanceType = 0;
    return p;
}

}  // namespace

NavCrowd::Impl::Impl() : crowd(dtAllocCrowd()) {}
NavCrowd::Impl::~Impl() {
    // The crowd came from Detour's allocator, so it has to go back through Detour's own free
    // function.
    dtFreeCrowd(crowd);
}

NavCrowd::NavCrowd(NavMesh& mesh, int maxAgents) : _mesh(&mesh), _impl(std::make_unique<Impl>()) {
    // Detour needs the largest agent radius up front. With the mesh's radius at 2 this gives 4,
    // and so destination search boxes reaching 8 units to each side.
    const float maxRadius = std::max(mesh.settings().agentRadius, 4.0f);
    _impl->crowd->init(std::max(maxAgents, 1), maxRadius, mesh._impl->mesh);
    // A generous search box for destinations: they are often given at height 0.
    _impl->extents[0] = maxRadius * 2.0f;
    _impl->extents[1] = kNavSearchHeight;
    _impl->extents[2] = maxRadius * 2.0f;
}

NavCrowd::~NavCrowd() = default;

NavAgent* NavCrowd::CreateAgent(const NavAgentDesc& desc) {
    // Written as !(x > 0) so that NaN is rejected too, which x <= 0 would let through.
    if (!Finite(desc.position) || !(desc.radius > 0.0f) || !(desc.height > 0.0f) ||
        !(desc.speed >= 0.0f) || !(desc.acceleration > 0.0f) || !std::isfinite(desc.speed) ||
        !std::isfinite(desc.acceleration) || !std::isfinite(desc.radius) ||
        !std::isfinite(desc.height)) {
        return nullptr;
    }
    std::unique_ptr<NavAgent> agent(new NavAgent(*this, desc));
    // Only an enabled agent needs a place on the mesh; a disabled one is created anywhere and
    // looks for its place when enabled.
    if (desc.enabled && !agent->Add(desc.position)) {
        return nullptr;
    }
    _agents.push_back(std::move(agent));
    // The crowd keeps ownership. The agent sits behind a unique_ptr, so the returned pointer
    // survives growth of the list and is valid until DestroyAgent or the end of the crowd.
    return _agents.back().get();
}

void NavCrowd::DestroyAgent(NavAgent* agent) {
    auto it = std::find_if(_agents.begin(), _agents.end(),
                           [agent](const auto& p) { return p.get() == agent; });
    // A pointer that is not in this crowd is ignored. Remove() frees the Detour slot before the
    // agent itself is deleted.
    if (it != _agents.end()) {
        (*it)->Remove();
        _agents.erase(it);
    }
}

void NavCrowd::Update(float deltaTime) {
    // Also catches NaN. A skipped update leaves velocity overrides waiting for the next real one.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) {
        return;
    }
    dtCrowd& crowd = *_impl->crowd;
    for (const auto& a : _agents) {
        if (a->_index < 0 || !a->_velocityOverride) {
            continue;
        }
        // The owner's velocity sets this update's speed along the path.
        dtCrowdAgent* ag = crowd.getEditableAgent(a->_index);
        // Only the length becomes the speed limit: (3, 0, 4) allows 5 units per second. The vector
        // itself is written to vel as the velocity this update starts from.
        const float speed = a->_overrideVelocity.magnitude();
        const dtCrowdAgentParams p = ParamsOf(a->_desc, speed);
        crowd.updateAgentParameters(a->_index, &p);
        ag->vel[0] = a->_overrideVelocity.x;
        ag->vel[1] = a->_overrideVelocity.y;
        ag->vel[2] = a->_overrideVelocity.z;
    }
    crowd.update(deltaTime, nullptr);
    for (const auto& a : _agents) {
        if (a->_index < 0) {
            continue;
        }
        // Kept as a copy, so position() still answers after the agent has left the Detour crowd.
        a->_position = FromDt(crowd.getAgent(a->_index)->npos);
        if (a->_velocityOverride) {
            // An override lasts for one update, after which the agent's own speed returns. To hold
            // a velocity, the owner must set it again before each update.
            a->_velocityOverride = false;
            const dtCrowdAgentParams p = ParamsOf(a->_desc, a->_desc.speed);
            crowd.updateAgentParameters(a->_index, &p);
        }
    }
}

// --- agents -----------------------------------------------------------------------------------

NavAgent::NavAgent(NavCrowd& crowd, const NavAgentDesc& desc)
    : _crowd(&crowd), _desc(desc), _position(desc.position) {}

bool NavAgent::Add(const Vector3& position) {
    Vector3 snapped;
    // Searches at least 4 units to each side, or four times the radius: radius 2 gives 8.
    if (!_crowd->mesh().SamplePosition(position, std::max(_desc.radius * 4.0f, 4.0f), snapped)) {
        return false;
    }
    const float p[3] = {snapped.x, snapped.y, snapped.z};
    const dtCrowdAgentParams params = ParamsOf(_desc, _desc.speed);
    _index = _crowd->_impl->crowd->addAgent(p, &params);
    // Detour returns a negative index when every agent slot is taken.
    if (_index < 0) {
        return false;
    }
    _position = snapped;
    // A newly added Detour agent has no target, so the remembered destination is requested again.
    // This lets a route resume after disabling or warping.
    if (_hasDestination) {
        SetDestination(_destination);
    }
    return true;
}

void NavAgent::Remove() {
    if (_index >= 0) {
        _crowd->_impl->crowd->removeAgent(_index);
        // A negative index means "not in the crowd" to all methods here. Position and destination
        // are kept, so Add() can pick up from them.
        _index = -1;
    }
}

bool NavAgent::SetDestination(const Vector3& destination) {
    if (!Finite(destination)) {
        return false;
    }
    _destination = destination;
    _hasDestination = true;
    // A disabled agent only remembers the destination; Add() requests it later.
    if (_index < 0) {
        return true;
    }
    dtCrowd& crowd = *_crowd->_impl->crowd;
    const float p[3] = {destination.x, destination.y, destination.z};
    dtPolyRef ref = 0;
    float nearest[3];
    crowd.getNavMeshQuery()->findNearestPoly(p, _crowd->_impl->extents, crowd.getFilter(0), &ref,
                                             nearest);
    if (ref == 0) {
        // Drops the earlier target; otherwise the agent would keep walking to a place that is no
        // longer wanted.
        crowd.resetMoveTarget(_index);
        return false;
    }
    // True means the request was accepted. The path itself is planned during later updates, and
    // pathPending() reports true until then.
    return crowd.requestMoveTarget(_index, ref, nearest);
}

void NavAgent::ResetPath() {
    _hasDestination = false;
    if (_index >= 0) {
        _crowd->_impl->crowd->resetMoveTarget(_index);
    }
}

Vector3 NavAgent::position() const {
    return _position;
}

Vector3 NavAgent::velocity() const {
    if (_index < 0) {
        return {};
    }
    return FromDt(_crowd->_impl->crowd->getAgent(_index)->vel);
}

void NavAgent::SetVelocity(const Vector3& velocity) {
    if (Finite(velocity)) {
        _velocityOverride = true;
        _overrideVelocity = velocity;
    }
}

Vector3 NavAgent::steeringTarget() const {
    if (_index < 0) {
        return _position;
    }
    const dtCrowdAgent* ag = _crowd->_impl->crowd->getAgent(_index);
    // The first entry of cornerVerts is the next corner on the way. Without corners the agent's
    // own position is returned.
    return ag->ncorners > 0 ? FromDt(ag->cornerVerts) : _position;
}

bool NavAgent::pathPending() const {
    if (_index < 0) {
        return false;
    }
    const unsigned char state = _crowd->_impl->crowd->getAgent(_index)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavAgent::hasPath() const {
    return _index >= 0 &&
           _crowd->_impl->crowd->getAgent(_index)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

float NavAgent::remainingDistance() const {
    // Must come before the hasPath() test: during planning there is no valid path yet, and the 0
    // returned below would look like arrival.
    if (pathPending()) {
        return std::numeric_limits<float>::infinity();
    }
    if (!hasPath()) {
        return 0.0f;
    }
    dtCrowd& crowd = *_crowd->_impl->crowd;
    const dtCrowdAgent* ag = crowd.getAgent(_index);
    float straight[kMaxStraight * 3];
    int count = 0;
    crowd.getNavMeshQuery()->findStraightPath(ag->npos, ag->corridor.getTarget(),
                                              ag->corridor.getPath(), ag->corridor.getPathCount(),
                                              straight, nullptr, nullptr, &count, kMaxStraight);
    float length = 0.0f;
    // Adds up the legs between corners: (0,0,0), (3,0,4), (3,0,10) give 5 + 6 = 11. Fewer than two
    // corners give 0.
    for (int i = 1; i < count; ++i) {
        length += Vector3::Distance(FromDt(straight + 3 * (i - 1)), FromDt(straight + 3 * i));
    }
    return length;
}

void NavAgent::SetSpeed(float speed) {
    if (!std::isfinite(speed) || speed < 0.0f) {
        return;
    }
    _desc.speed = speed;
    if (_index >= 0) {
        const dtCrowdAgentParams p = ParamsOf(_desc, speed);
        _crowd->_impl->crowd->updateAgentParameters(_index, &p);
    }
}

void NavAgent::SetEnabled(bool enabled) {
    // Without this test, enabling twice would take a second Detour slot and lose the index of the
    // first.
    if (enabled == this->enabled()) {
        return;
    }
    if (enabled) {
        Add(_position);
    } else {
        Remove();
    }
}

bool NavAgent::Warp(const Vector3& position) {
    Vector3 snapped;
    if (!Finite(position) ||
        !_crowd->mesh().SamplePosition(position, std::max(_desc.radius * 4.0f, 4.0f), snapped)) {
        return false;
    }
    _position = snapped;
    if (_index >= 0) {
        // The agent's corridor still holds polygons around the old place, so it is removed and
        // added afresh; Add() also asks for the destination again.
        Remove();
        return Add(snapped);
    }
    return true;
}

}  // namespace engine
