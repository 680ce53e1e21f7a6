// Navigation: meshes built from a map's walkable geometry, path queries and crowd agents.
//
// A map gathers its terrain and static colliders into NavGeometry (walkable surfaces and
// obstacles), then NavMesh::LoadOrBuild turns it into a navigation mesh, cached on disk under
// the content hash of the geometry and settings. A NavCrowd moves NavAgents over the mesh; the
// frame calls NavCrowd::Update once. Lengths are in metres, times in seconds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct Heightmap;

struct NavBuildSettings {
    float cellSize = 1.0f;        // horizontal voxel size
    float cellHeight = 0.25f;     // vertical voxel size
    float agentHeight = 3.0f;     // clearance the agents need
    float agentRadius = 2.0f;     // the mesh keeps this far from walls and obstacles
    float agentMaxClimb = 1.0f;   // steps up to this are walkable
    float agentMaxSlope = 40.0f;  // degrees
    int tileSize = 64;            // cells per tile side
    float regionMinSize = 8.0f;   // cells; smaller islands are dropped
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;        // metres
    float edgeMaxError = 1.3f;          // cells
    float detailSampleDistance = 6.0f;  // cells
    float detailSampleMaxError = 1.0f;  // cell heights
};

enum class NavArea : std::uint8_t {
    Walkable,  // agents may stand on it where it is flat enough
    Obstacle,  // blocks space; never walkable
};

// Triangles in world space, each with its area.
struct NavGeometry {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<NavArea> areas;  // one per triangle

    // The terrain's surface, placed with its origin corner at origin.
    void AddHeightmap(const Heightmap& map, const Vector3& origin = {});
    // A box of full size at center turned by rotation.
    void AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation,
                NavArea area);
    // A mesh given in its owner's frame, placed at position, rotation and scale.
    void AddMesh(const std::vector<Vector3>& meshVertices,
                 const std::vector<std::uint32_t>& meshIndices, const Vector3& position,
                 const Quaternion& rotation, const Vector3& scale, NavArea area);

    std::size_t triangleCount() const { return indices.size() / 3; }
    // Hash of the triangles, areas and settings: the cache key of the built mesh.
    std::uint64_t ContentHash(const NavBuildSettings& settings) const;
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // nullptr and error when the geometry is empty, degenerate or yields no walkable surface.
    static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry,
                                          const NavBuildSettings& settings, std::string& error);
    // Reads cacheDir/navmesh-HASH.bin when it exists and is sound; otherwise builds the mesh
    // and writes that file. fromCache says which happened.
    static std::unique_ptr<NavMesh> LoadOrBuild(const NavGeometry& geometry,
                                                const NavBuildSettings& settings,
                                                const std::filesystem::path& cacheDir,
                                                std::string& error, bool* fromCache = nullptr);
    // The build's cache folder for navigation meshes.
    static std::filesystem::path DefaultCacheDir();

    bool Save(const std::filesystem::path& file, std::string& error) const;
    static std::unique_ptr<NavMesh> Load(const std::filesystem::path& file,
                                         std::uint64_t expectedHash, std::string& error);

    // The nearest point of the mesh within maxDistance horizontally (and a generous height).
    bool SamplePosition(const Vector3& point, float maxDistance, Vector3& result) const;
    // Corners of the shortest path from start to end (both included); false without a path.
    // A path toward an unreachable end stops at the nearest reachable point.
    bool FindPath(const Vector3& start, const Vector3& end, std::vector<Vector3>& corners) const;

    const NavBuildSettings& settings() const { return _settings; }
    std::uint64_t contentHash() const { return _hash; }
    int polygonCount() const;

    struct Impl;

private:
    friend class NavCrowd;
    NavMesh();
    std::unique_ptr<Impl> _impl;
    NavBuildSettings _settings;
    std::uint64_t _hash = 0;
};

struct NavAgentDesc {
    Vector3 position;
    float radius = 2.0f;
    float height = 3.0f;
    float speed = 5.0f;          // metres per second
    float acceleration = 20.0f;  // metres per second squared
    bool enabled = true;
    std::uint64_t userHandle = 0;
};

class NavCrowd;

class NavAgent {
public:
    // Asks for a path to destination; pathPending until the crowd has planned it. False when
    // no point of the mesh is near destination.
    bool SetDestination(const Vector3& destination);
    Vector3 destination() const { return _destination; }
    bool hasDestination() const { return _hasDestination; }
    void ResetPath();

    Vector3 position() const;
    // The agent's velocity; setting it overrides the speed of the next update (the owner's own
    // speed model drives the agent along its path).
    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    // The next corner of the path, or the agent's position without one.
    Vector3 steeringTarget() const;
    // Length of the path still ahead; infinity while the path is pending, 0 without one.
    float remainingDistance() const;
    bool pathPending() const;
    bool hasPath() const;

    float speed() const { return _desc.speed; }
    void SetSpeed(float speed);
    // A disabled agent keeps its place, does not move and has no path.
    bool enabled() const { return _index >= 0; }
    void SetEnabled(bool enabled);
    // Moves the agent to the nearest point of the mesh at once; keeps its destination.
    bool Warp(const Vector3& position);
    std::uint64_t userHandle() const { return _desc.userHandle; }

private:
    friend class NavCrowd;
    NavAgent(NavCrowd& crowd, const NavAgentDesc& desc);
    bool Add(const Vector3& position);
    void Remove();

    NavCrowd* _crowd;
    NavAgentDesc _desc;
    int _index = -1;
    Vector3 _position;
    Vector3 _destination;
    bool _hasDestination = false;
    bool _velocityOverride = false;
    Vector3 _overrideVelocity;
};

class NavCrowd {
public:
    explicit NavCrowd(NavMesh& mesh, int maxAgents = 128);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // nullptr when the crowd is full or the position is far from the mesh.
    NavAgent* CreateAgent(const NavAgentDesc& desc);
    void DestroyAgent(NavAgent* agent);
    // Plans pending paths and moves every enabled agent by deltaTime.
    void Update(float deltaTime);
    const NavMesh& mesh() const { return *_mesh; }

    struct Impl;

private:
    friend class NavAgent;
    NavMesh* _mesh;
    std::unique_ptr<Impl> _impl;
    std::vector<std::unique_ptr<NavAgent>> _agents;
};

}  // namespace engine
