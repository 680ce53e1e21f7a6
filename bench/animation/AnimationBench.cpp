// Models and animation: building a generated 30-node helicopter from its loaded model, and a
// frame of 100 animators, each with three clips of that model (one state playing, some
// cross-fading, a damped float set every frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/animation/Animation.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace {

std::shared_ptr<engine::Model> LoadHeli(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::path(RS_GENERATED_DIR) / "Models" / "Heli.glb";
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::vector<engine::LoadError> errors;
    auto model = engine::LoadModel(bytes, file.string(), {}, errors);
    if (model->isPlaceholder || !errors.empty()) {
        state.SkipWithError("the generated Models/Heli.glb is missing or broken (run assetgen)");
    }
    return model;
}

// A detached template: one object whose ModelInstance names the whole helicopter.
std::unique_ptr<engine::SceneObject> HeliTemplate(engine::ObjectRegistry& registry,
                                                  const std::shared_ptr<engine::Model>& model) {
    auto t = std::make_unique<engine::SceneObject>(registry, "Heli");
    t->AddComponent<engine::ModelInstance>()->model.Set("Models/Heli", model);
    return t;
}

// World::Instantiate of the template: the copy wakes and builds 30 objects with their mesh
// renderers and materials. Destruction is outside the timing.
void BM_InstantiateHelicopter(benchmark::State& state) {
    auto model = LoadHeli(state);
    engine::ObjectRegistry templates;
    auto original = HeliTemplate(templates, model);
    engine::World world;
    constexpr int kBatch = 16;
    std::vector<engine::SceneObject*> made;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        for (int i = 0; i < kBatch; ++i) {
            made.push_back(world.Instantiate(*original));
        }
        state.PauseTiming();
        for (engine::SceneObject* o : made) {
            world.Destroy(o);
        }
        made.clear();
        world.ProcessDestroys();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(model->nodes.size());
    const std::size_t before = world.objectCount();
    world.Instantiate(*original);
    state.counters["objects"] = static_cast<double>(world.objectCount() - before);
    state.SetItemsProcessed(state.iterations() * kBatch);  // 1e6 / items_per_second = us each
}
BENCHMARK(BM_InstantiateHelicopter)->Unit(benchmark::kMicrosecond);

void AddAnimator(engine::SceneObject& o) {
    auto* a = o.AddComponent<engine::Animator>();
    a->parameters = {{"Vel", engine::AnimatorParameterType::Float, 0.0f, false}};
    a->states.resize(3);
    const char* names[] = {"Spin", "GearUp", "GearDown"};
    const char* clips[] = {"Models/Heli#rotorSpin", "Models/Heli#gearUp", "Models/Heli#gearDown"};
    for (int i = 0; i < 3; ++i) {
        a->states[static_cast<std::size_t>(i)].name = names[i];
        a->states[static_cast<std::size_t>(i)].clip.SetPath(clips[i]);
    }
    // Spin -> GearUp when fast, GearUp -> GearDown after a play, GearDown -> Spin after one.
    a->transitions = {
        {"Spin", "GearUp", 0.3f, -1.0f, {{"Vel", engine::AnimatorConditionMode::Greater, 5.0f}}},
        {"GearUp", "GearDown", 0.3f, 1.0f, {}},
        {"GearDown", "Spin", 0.3f, 1.0f, {{"Vel", engine::AnimatorConditionMode::Less, 5.0f}}},
    };
}

// One LateUpdate pass over 100 animators (each samples one or, while cross-fading, two clips).
void BM_Animators100(benchmark::State& state) {
    auto model = LoadHeli(state);
    // Clips resolve through an asset database, as in the game.
    engine::AssetDatabase db;
    engine::RegisterModelLoader(db);
    engine::RegisterAnimationClipLoader(db);
    engine::World world;
    db.Serve(world);
    engine::ObjectRegistry templates;
    auto original = HeliTemplate(templates, model);
    AddAnimator(*original);  // on the template, so that each copy wakes with its states
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < 100; ++i) {
        animators.push_back(world.Instantiate(*original)->GetComponent<engine::Animator>());
    }
    world.RunStarts();
    for (engine::Animator* a : animators) {
        if (a->currentState() != "Spin") {
            state.SkipWithError("the animators did not start in their first state");
        }
    }
    constexpr float dt = 1.0f / 60.0f;
    engine::Clock::SetDeltaTime(dt);
    int frame = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        ++frame;
        for (std::size_t i = 0; i < animators.size(); ++i) {
            // Speeds wander so animators sit in different states and fades.
            const float target = ((frame / 90 + static_cast<int>(i)) % 3 == 0) ? 10.0f : 0.0f;
            animators[i]->SetFloat("Vel", target, 0.1f, dt);
        }
        world.RunLateUpdate();
    }
    int spinning = 0;
    for (engine::Animator* a : animators) {
        spinning += a->currentState() == "Spin" ? 1 : 0;
    }
    state.counters["spinningAtEnd"] = spinning;
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Animators100)->Unit(benchmark::kMicrosecond);

}  // namespace
