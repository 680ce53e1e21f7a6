// Geometry sources for decals: the mesh a decal is projected onto, taken from the hit object's
// own renderer or collider. The box helpers turn a box collider into a mesh.
#pragma once

#include <array>
#include <cstdint>

#include "engine/math/Math.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace game {

struct DecalData;

class DecalUtils {
public:
    // The first of: the object's rendered mesh, its mesh collider's mesh, its box collider as
    // a box; otherwise no geometry. Only components on obj itself count.
    static DecalData CreateObjectDecalData(engine::SceneObject& obj);
    // The eight corners of a box of the given centre and size, in the order the triangle list uses.
    static std::array<engine::Vector3, 8> GetBoxVertices(const engine::Vector3& center,
                                                         const engine::Vector3& size);
    // Twelve outward-facing triangles over GetBoxVertices' corners.
    static const std::array<std::int32_t, 36>& GetBoxTriangles();
};

}  // namespace game
