#include "engine/render/HeightmapTerrain.h"

#include <string>
#include <vector>

#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"

namespace engine {

void HeightmapTerrain::DescribeFields(FieldTable& t) {
    t.Add("step", &HeightmapTerrain::step);
}

void HeightmapTerrain::Start() {
    auto* renderer = GetComponent<MeshRenderer>();
    const auto* collider = GetComponent<TerrainCollider>();
    PhysicsSystem* physics = GetSystem<PhysicsSystem>();
    if (renderer == nullptr || collider == nullptr || physics == nullptr) {
        return;
    }
    const std::shared_ptr<const Heightmap> map = physics->LoadHeightmap(collider->heightmap);
    if (!map || map->resolution < 2) {
        return;
    }
    const int stride = step < 1 ? 1 : step;
    const int n = (map->resolution - 1) / stride + 1;
    std::vector<float> heights;
    heights.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            heights.push_back(map->SampleHeight(x * stride, z * stride) / map->size.y);
        }
    }
    const float covered =
        static_cast<float>((n - 1) * stride) / static_cast<float>(map->resolution - 1);
    // Square tiles, so culling drops those out of view and the far ones draw coarser: the
    // first on this object's renderer, the others on child objects that share its look.
    const std::vector<std::shared_ptr<Mesh>> tiles = Mesh::CreateTerrainChunks(
        heights, n, n, Vector3(map->size.x * covered, map->size.y, map->size.z * covered), 32, 1);
    World* w = world();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i == 0) {
            renderer->SetMesh(tiles[i]);
            continue;
        }
        if (w == nullptr) {
            break;
        }
        SceneObject* tile = w->CreateObject("Terrain tile " + std::to_string(i), &transform());
        tile->SetLayer(object().layer());
        auto* r = tile->AddComponent<MeshRenderer>();
        r->material() = renderer->material();
        r->SetMesh(tiles[i]);
    }
}

}  // namespace engine
