/*
 * Turns polygons into one indexed triangle mesh. AddPolygon sends its points through AddVertex,
 * which either reuses a stored vertex nearby or appends a position, normal and texture coordinate
 * together, so those three lists stay equally long. Push relies on that pairing, and ToMesh copies
 * the result out and empties the builder.
 */
#include "game/effects/MeshBuilder.h"

#include "engine/render/Render.h"

namespace game {

using engine::Mathf;
using engine::Rect;
using engine::Vector3;

void MeshBuilder::AddPolygon(const std::vector<Vector3>& poly, const Vector3& normal,
                             const Rect& uvRect) {
    if (poly.size() < 3) {
        return;
    }
    const int i0 = AddVertex(poly[0], normal, uvRect);
    // Five points give the triangles (0,1,2), (0,2,3) and (0,3,4); a point shared by two triangles
    // is found again by AddVertex instead of being stored twice.
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        const int i1 = AddVertex(poly[i], normal, uvRect);
        const int i2 = AddVertex(poly[i + 1], normal, uvRect);
        indices.push_back(i0);
        indices.push_back(i1);
        indices.push_back(i2);
    }
}

int MeshBuilder::AddVertex(const Vector3& vertex, const Vector3& normal, const Rect& uvRect) {
    const int found = FindVertex(vertex);
    if (found != -1) {
        // A merged vertex blends its normal with the new one, which smooths the edge between
        // polygons; its position and texture coordinate stay those of the first arrival.
        auto& n = normals[static_cast<size_t>(found)];
        n = (n + normal).normalized();
        return found;
    }
    vertices.push_back(vertex);
    normals.push_back(normal);
    AddTexCoord(vertex, uvRect);
    return static_cast<int>(vertices.size()) - 1;
}

int MeshBuilder::FindVertex(const Vector3& vertex) const {
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (Vector3::Distance(vertices[i], vertex) < 0.01f) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void MeshBuilder::AddTexCoord(const Vector3& ver, const Rect& uvRect) {
    // The 0.5 shifts the centred box to 0..1: x = -0.5 gives xMin, 0 the middle, 0.5 xMax.
    const float u = Mathf::Lerp(uvRect.xMin(), uvRect.xMax(), ver.x + 0.5f);
    const float v = Mathf::Lerp(uvRect.yMin(), uvRect.yMax(), ver.y + 0.5f);
    texCoords.emplace_back(u, v);
}

void MeshBuilder::Push(float distance) {
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] += normals[i] * distance;
    }
}

void MeshBuilder::ToMesh(engine::Mesh& mesh) {
    mesh.Clear();
    mesh.vertices = vertices;
    mesh.normals = normals;
    mesh.uv = texCoords;
    mesh.uv2 = texCoords;
    mesh.triangles.assign(indices.begin(), indices.end());
    mesh.RecalculateBounds();
    mesh.MarkModified();
    Clear();
}

void MeshBuilder::Clear() {
    vertices.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
}

}  // namespace game
