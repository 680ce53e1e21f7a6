// Private to engine/nav: the Detour objects behind NavMesh and NavCrowd (forward-declared; the
// .cpp files include Detour themselves).
#pragma once

#include <memory>

#include "engine/nav/Navigation.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace engine {

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

struct NavCrowd::Impl {
    dtCrowd* crowd = nullptr;
    float extents[3] = {};
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

// The extents searched around a point for the nearest polygon: generous in height, since
// callers often give points at height 0.
inline constexpr float kNavSearchHeight = 500.0f;

}  // namespace engine
