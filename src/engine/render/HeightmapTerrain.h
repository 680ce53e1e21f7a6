// Draws the heightmap this object stands on (named by its HeightmapSource, the terrain
// collider): tiles of the heightmap asset, keeping every `step`-th sample, each on a child
// object ("tile") drawn with the material of the MeshRenderer on this object (template name
// "HeightmapTerrain"). The samples come from the asset cache, the same the collider reads.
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
