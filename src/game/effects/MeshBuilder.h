// Collects the clipped polygons of a decal, merging vertices that nearly coincide.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Mesh;
}  // namespace engine

namespace game {

class MeshBuilder {
public:
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> texCoords;
    std::vector<std::int32_t> indices;

    // Adds a fan of triangles around poly[0]; fewer than three points add nothing.
    void AddPolygon(const std::vector<engine::Vector3>& poly, const engine::Vector3& normal,
                    const engine::Rect& uvRect);
    // Lifts every vertex off the surface along its normal.
    void Push(float distance);
    // Replaces the mesh's contents with what was collected (the texture coordinates as both
    // sets), then empties the lists for the next decal.
    void ToMesh(engine::Mesh& mesh);
    void Clear();

    int AddVertex(const engine::Vector3& vertex, const engine::Vector3& normal,
                  const engine::Rect& uvRect);
    // The first stored vertex closer than 0.01, or -1.
    int FindVertex(const engine::Vector3& vertex) const;
    // Maps the decal box's x and y (each in [-0.5, 0.5]) onto the picture's rectangle.
    void AddTexCoord(const engine::Vector3& ver, const engine::Rect& uvRect);
};

}  // namespace game
