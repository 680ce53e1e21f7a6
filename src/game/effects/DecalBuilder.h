// Builds a decal's mesh: the hit object's triangles are taken into the decal's space, where the
// decal box is the unit box at the origin, clipped to the box, and collected with texture
// coordinates that map the box's x and y onto the decal's picture.
//
// Cost: every triangle of the source is transformed and tested per decal; vertex merging is a
// linear search over the decal's own (few) vertices.
#pragma once

#include "engine/core/Core.h"
#include "engine/math/Math.h"
#include "game/effects/MeshBuilder.h"

namespace engine {
class SceneObject;
class Texture;
}  // namespace engine

namespace game {

class Decal;
struct DecalData;

class DecalBuilder {
public:
    // Shared by every decal of the current world: each is built and the builder emptied
    // before the next starts.
    static MeshBuilder& builder();

    // Gathers obj's geometry into decal.datas (one entry) and builds the decal's mesh.
    static void Create(Decal& decal, engine::SceneObject& obj);
    static void Build(MeshBuilder& builder, Decal& decal);
    static void BuildMesh(MeshBuilder& builder, Decal& decal, const DecalData& data);
    static void AddTriangle(MeshBuilder& builder, Decal& decal, const engine::Vector3& v1,
                            const engine::Vector3& v2, const engine::Vector3& v3);
    // A rectangle in a texture's pixels as a window in [0, 1] texture space.
    static engine::Rect To01(const engine::Rect& rect, const engine::Texture& texture);
};

}  // namespace game
