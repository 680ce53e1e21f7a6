// Geometry sources for decals. The box helpers turn a box collider into a mesh.
#pragma once

#include <array>
#include <cstdint>

#include "engine/math/Math.h"

namespace game {

class DecalUtils {
public:
    // The eight corners of a box of the given centre and size, in the order the triangle list uses.
    static std::array<engine::Vector3, 8> GetBoxVertices(const engine::Vector3& center,
                                                         const engine::Vector3& size);
    // Twelve outward-facing triangles over GetBoxVertices' corners.
    static const std::array<std::int32_t, 36>& GetBoxTriangles();
};

}  // namespace game
