// Draws a terrain collider: the TerrainCollider's heightmap there, keeping every `step`-th
// sample, as square tiles with levels of detail (template name "HeightmapTerrain"). The first
// tile goes on the MeshRenderer of its object, the others on child objects with the same look.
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
