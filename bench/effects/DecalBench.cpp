// Building one bullet-hole decal on a 2,000-triangle mesh: every triangle is transformed into
// the decal's space and tested, the few inside the box are clipped and merged. Goal: 200 µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Sprite.h"
#include "game/effects/Decal.h"
#include "game/effects/DecalBuilder.h"

namespace {

// A gently bumpy 10 m × 10 m sheet of 40 × 25 quads (2,000 triangles) in the x–y plane,
// facing -z like a wall seen by a shooter at negative z.
std::shared_ptr<engine::Mesh> Wall() {
    constexpr int kX = 40;
    constexpr int kY = 25;
    auto mesh = std::make_shared<engine::Mesh>("Wall");
    for (int y = 0; y <= kY; ++y) {
        for (int x = 0; x <= kX; ++x) {
            const float fx = static_cast<float>(x) / kX * 10.0f - 5.0f;
            const float fy = static_cast<float>(y) / kY * 10.0f - 5.0f;
            mesh->vertices.emplace_back(fx, fy, 0.05f * std::sin(fx * 3.0f) * std::cos(fy * 2.0f));
        }
    }
    for (int y = 0; y < kY; ++y) {
        for (int x = 0; x < kX; ++x) {
            const auto i = static_cast<std::uint32_t>(y * (kX + 1) + x);
            const std::uint32_t up = i + kX + 1;
            mesh->triangles.insert(mesh->triangles.end(), {i, up, i + 1, i + 1, up, up + 1});
        }
    }
    return mesh;
}

void BM_DecalOn2000Triangles(benchmark::State& state) {
    engine::World world;
    engine::SceneObject* wall = world.CreateObject("Wall");
    wall->AddComponent<engine::MeshRenderer>()->SetMesh(Wall());

    engine::SceneObject* o = world.CreateObject("Decal");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    auto* decal = o->AddComponent<game::Decal>();
    decal->material = renderer;
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = std::make_shared<engine::Texture>(64, 64);
    sprite->rect = engine::Rect(0, 0, 64, 64);
    decal->sprite = sprite.get();
    o->transform().SetPosition({0.3f, -0.2f, 0.0f});
    o->transform().SetForward({0, 0, 1});
    o->transform().SetLocalScale({0.6f, 0.6f, 0.6f});

    std::size_t vertices = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        game::DecalBuilder::Create(*decal, *wall);
        vertices = renderer->sharedMesh()->vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["decalVertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_DecalOn2000Triangles)->Unit(benchmark::kMicrosecond);

}  // namespace
