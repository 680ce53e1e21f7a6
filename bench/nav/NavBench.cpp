// Navigation hot paths on the generated 1,000 m test terrain: building its mesh, finding paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Heightmap.h"
#include "engine/nav/Navigation.h"

namespace engine {
namespace {

std::shared_ptr<const Heightmap> TestTerrain() {
    static std::shared_ptr<const Heightmap> map = [] {
        LoadError error;
        auto loaded =
            Heightmap::Load(std::string(RS_GENERATED_DIR) + "/terrain/test_terrain.json", error);
        return loaded ? std::make_shared<const Heightmap>(std::move(*loaded)) : nullptr;
    }();
    return map;
}

NavGeometry TerrainGeometry() {
    NavGeometry g;
    g.AddHeightmap(*TestTerrain());
    return g;
}

void NavMeshBuildOfTheTestTerrain(benchmark::State& state) {
    if (!TestTerrain()) {
        state.SkipWithError("generated test terrain missing");
        return;
    }
    const NavGeometry g = TerrainGeometry();
    int polygons = 0;
    while (state.KeepRunning()) {
        std::string error;
        auto mesh = NavMesh::Build(g, NavBuildSettings{}, error);
        polygons = mesh ? mesh->polygonCount() : 0;
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(NavMeshBuildOfTheTestTerrain)->Unit(benchmark::kMillisecond)->Iterations(2);

void PathQuery(benchmark::State& state) {
    if (!TestTerrain()) {
        state.SkipWithError("generated test terrain missing");
        return;
    }
    std::string error;
    static std::unique_ptr<NavMesh> mesh = NavMesh::Build(TerrainGeometry(), {}, error);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> xz(50.0f, 950.0f);
    // Vehicle-sized trips of up to about 300 m between reachable points: a failed query (a
    // point off the mesh, or on an island) returns early and would flatter the figure, so
    // such pairs are left out here and counted apart.
    std::vector<std::pair<Vector3, Vector3>> queries;
    std::vector<Vector3> corners;
    int unreachable = 0;
    while (queries.size() < 256 && unreachable < 10000) {
        const Vector3 a{xz(rng), 0, xz(rng)};
        const Vector3 d = Vector3(xz(rng) - 500.0f, 0, xz(rng) - 500.0f) * 0.6f;
        if (mesh->FindPath(a, a + d, corners)) {
            queries.emplace_back(a, a + d);
        } else {
            ++unreachable;
        }
    }
    if (queries.empty()) {
        state.SkipWithError("no reachable pair on the test terrain's mesh");
        return;
    }
    std::size_t i = 0;
    int found = 0;
    while (state.KeepRunning()) {
        const auto& [a, b] = queries[i++ % queries.size()];
        found += mesh->FindPath(a, b, corners) ? 1 : 0;
    }
    if (found != static_cast<int>(state.iterations())) {
        state.SkipWithError("a reachable pair stopped being reachable");
    }
    state.counters["unreachable_drawn"] =
        static_cast<double>(unreachable) / static_cast<double>(unreachable + queries.size());
}
BENCHMARK(PathQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
