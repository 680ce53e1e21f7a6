// A frame of models: 4 generated helicopters (32 nodes each, rotors and pilot animating, gear
// cycling) and 40 animated ground models (turrets traversing, jeeps driving), through the
// world, its animation and its renderers, to the swap. Needs a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/platform/Window.h"
#include "engine/render/Render.h"

namespace {

using namespace engine;

// Times whole frames of a model-heavy scene on the OpenGL device, swap included. The window and
// graphics come up first, then the asset database gets its loaders and serves the world, and the
// models are instantiated from its templates. A frame is one FrameLoop step followed by Present.
// Frames run before the timed loop stay out of the figures, and in a completed run the world and
// database go out of scope before graphics shut down.
void BM_FrameModels(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    WindowOptions o;
    o.vsync = false;
    o.resizable = false;
    auto window = Window::Open(o);
    if (!window || !Graphics::Initialize(GraphicsDevice::OpenGL)) {
        state.SkipWithError("no OpenGL 3.3 window");
        return;
    }
    {
        RegisterEngineComponents();
        AssetDatabase db;
        RegisterMediaLoaders(db);
        World world;
        db.Serve(world);
        FrameLoop loop(world);
        MediaSystem media(world);
        loop.AddSystem(media, FrameOrder::Media);

        SceneObject* eye = world.CreateObject("eye");
        eye->transform().SetPositionAndRotation({0, 9, -14}, Quaternion::Euler(16, 0, 0));
        eye->AddComponent<Camera>()->farClipPlane = 400.0f;
        SceneObject* ground = world.CreateObject("ground");
        ground->transform().SetLocalScale({200, 1, 200});
        ground->transform().SetPosition({0, -0.5f, 40});
        auto* floor = ground->AddComponent<MeshRenderer>();
        floor->SetMesh(Mesh::CreateBox());
        floor->material().mainColor = Color(0.35f, 0.45f, 0.3f);

        const SceneObject* heli = db.LoadTemplate("Showcase/ModelHeli");
        const SceneObject* turret = db.LoadTemplate("Showcase/ModelTurret");
        const SceneObject* jeep = db.LoadTemplate("Showcase/ModelJeep");
        if (heli == nullptr || turret == nullptr || jeep == nullptr || !db.errors().empty()) {
            state.SkipWithError("the showcase's model templates did not load (run assetgen)");
            Graphics::Shutdown();
            return;
        }
        for (int i = 0; i < 4; ++i) {
            // Four in a row, 10 apart, at x = -15, -5, 5 and 15, each yawed 40 degrees more than
            // the last.
            world.Instantiate(*heli, {-15.0f + 10.0f * static_cast<float>(i), 6, 10},
                              Quaternion::Euler(0, 40.0f * static_cast<float>(i), 0));
        }
        for (int i = 0; i < 40; ++i) {
            // Ten columns 8 apart and four rows 9 apart: i = 13 is column 3, row 1, at x = -12, z
            // = 31. The column count is even, so i % 2 gives whole columns of one kind.
            const float x = -36.0f + 8.0f * static_cast<float>(i % 10);
            const float z = 22.0f + 9.0f * static_cast<float>(i / 10);
            world.Instantiate(i % 2 == 0 ? *turret : *jeep, {x, 0, z},
                              Quaternion::Euler(0, 17.0f * static_cast<float>(i), 0));
        }
        // A fixed step advances the animation equally each frame, however long the frame took.
        constexpr float kDt = 1.0f / 60.0f;
        for (int i = 0; i < 10; ++i) {  // warm-up: models built, uploads, shaders
            loop.Step(kDt);
            window->Present();
        }
        // Saved between step and swap, before either clock starts, so writing the picture adds
        // nothing to the figures.
        if (const char* dir = std::getenv("RS_BENCH_SCREENSHOTS"); dir != nullptr && *dir) {
            loop.Step(kDt);
            Graphics::SaveScreenshot(std::string(dir) + "/render_models.png");
            window->Present();
        }
        // On POSIX this counts processor time of the whole process, worker threads included: 3 s
        // over 600 frames reads as 5 ms, and can exceed a frame's wall time.
        const std::clock_t cpuStart = std::clock();
        for (auto _ : state) {
            loop.Step(kDt);
            window->Present();
        }
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        state.counters["all_threads_ms"] =
            cpuMs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
        state.counters["drawn"] = Graphics::stats().meshesDrawn;
        state.counters["objects"] = static_cast<double>(world.objectCount());
    }
    Graphics::Shutdown();
}
BENCHMARK(BM_FrameModels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
