/*
 * Collects the geometry a decal is cut from, as plain vertex and index lists in the object's local
 * space. The sources are tried in turn, and DecalBuilder later moves the vertices into the decal's
 * space through sceneObject.
 */
#include "game/effects/DecalUtils.h"

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/effects/DecalData.h"

namespace game {

using engine::Vector3;

// Each corner is the centre plus or minus half the size: centre (0, 1, 0) and size (2, 4, 6) put
// corner 6 at (1, 3, 3). Corners 0 to 3 ring the bottom and 4 to 7 lie above them in the same
// order, which GetBoxTriangles relies on.
std::array<Vector3, 8> DecalUtils::GetBoxVertices(const Vector3& center, const Vector3& size) {
    static constexpr float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                             {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    std::array<Vector3, 8> result;
    for (size_t i = 0; i < 8; ++i) {
        result[i] = center + Vector3(size.x * kCorners[i][0], size.y * kCorners[i][1],
                                     size.z * kCorners[i][2]) *
                                 0.5f;
    }
    return result;
}

DecalData DecalUtils::CreateObjectDecalData(engine::SceneObject& obj) {
    DecalData data;
    data.sceneObject = &obj;
    if (const auto* renderer = obj.GetComponent<engine::MeshRenderer>()) {
        // Only the vertices decide: an empty mesh falls through to the colliders, but one with
        // vertices and no triangles ends the search.
        if (const engine::Mesh* mesh = renderer->sharedMesh().get();
            mesh && !mesh->vertices.empty()) {
            data.vertices = mesh->vertices;
            data.triangles.assign(mesh->triangles.begin(), mesh->triangles.end());
            return data;
        }
    }
    if (const auto* collider = obj.GetComponent<engine::MeshCollider>()) {
        if (const engine::MeshData* mesh = collider->mesh().get();
            mesh && !mesh->vertices.empty()) {
            data.vertices = mesh->vertices;
            data.triangles.assign(mesh->indices.begin(), mesh->indices.end());
            return data;
        }
    }
    if (const auto* box = obj.GetComponent<engine::BoxCollider>()) {
        const auto corners = GetBoxVertices(box->center, box->size);
        data.vertices.assign(corners.begin(), corners.end());
        const auto& triangles = GetBoxTriangles();
        data.triangles.assign(triangles.begin(), triangles.end());
    }
    return data;
}

const std::array<std::int32_t, 36>& DecalUtils::GetBoxTriangles() {
    // The winding matters, because the builder derives each normal from the corner order and skips
    // faces turned away. Triangle 0, 5, 1 gives a normal along -z, out of the box.
    static const std::array<std::int32_t, 36> kTriangles = {0, 5, 1, 0, 4, 5, 1, 6, 2, 1, 5, 6,
                                                            2, 6, 3, 3, 6, 7, 3, 7, 0, 7, 4, 0,
                                                            0, 1, 2, 2, 3, 0, 6, 5, 4, 6, 4, 7};
    return kTriangles;
}

}  // namespace game
