#include "engine/render/HeightmapTerrain.h"

#include <vector>

#include "engine/assets/Heightmap.h"
#include "engine/render/RenderComponents.h"

namespace engine {

void HeightmapTerrain::DescribeFields(FieldTable& t) {
    t.Add("step", &HeightmapTerrain::step);
}

void HeightmapTerrain::Start() {
    auto* renderer = GetComponent<MeshRenderer>();
    const auto* source = GetComponent<HeightmapSource>();
    if (renderer == nullptr || source == nullptr || world() == nullptr) {
        return;
    }
    const std::shared_ptr<const Heightmap> map =
        LoadHeightmap(*world(), std::string(source->heightmapPath()));
    if (!map || map->resolution < 2) {
        return;
    }
    const int n = map->resolution;
    std::vector<float> heights;
    heights.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            heights.push_back(map->SampleHeight(x, z) / map->size.y);
        }
    }
    // A map-sized terrain drawn as one mesh sends every vertex through the device each frame;
    // in tiles, those out of view are culled and the distant ones drawn at coarser levels.
    // Each tile is a child drawn with this renderer's material; the renderer itself draws
    // nothing more.
    const auto tiles = Mesh::CreateTerrainChunks(heights, n, n, map->size, 32, step < 1 ? 1 : step);
    for (const auto& tile : tiles) {
        SceneObject* child = world()->CreateObject("tile", &transform());
        child->SetLayer(object().layer());
        auto* r = child->AddComponent<MeshRenderer>();
        // The authored fields too, in case the tile's renderer wakes after this and builds its
        // material from them.
        r->shader = renderer->shader;
        r->mainTexture = renderer->mainTexture;
        r->mainColor = renderer->mainColor;
        r->emissionColor = renderer->emissionColor;
        r->mainTextureScale = renderer->mainTextureScale;
        r->detailTexture = renderer->detailTexture;
        r->detailScale = renderer->detailScale;
        r->receiveFog = renderer->receiveFog;
        r->material() = renderer->material();
        r->SetMesh(tile);
    }
    renderer->SetMesh(nullptr);
}

}  // namespace engine
