// Draws a terrain collider: gives the MeshRenderer on its object a mesh of the
// TerrainCollider's heightmap there, keeping every `step`-th sample (template name
// "HeightmapTerrain").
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
