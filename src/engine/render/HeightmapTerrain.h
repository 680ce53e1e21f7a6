// Draws a terrain collider: tiles of the TerrainCollider's heightmap, keeping every `step`-th
// sample, each on a child object ("tile") drawn with the material of the MeshRenderer on this
// object (template name "HeightmapTerrain").
#pragma once

#include "engine/scene/Scene.h"

namespace engine {

class HeightmapTerrain : public Component {
public:
    int step = 4;

    static void DescribeFields(FieldTable& t);
    void Start() override;
};

}  // namespace engine
