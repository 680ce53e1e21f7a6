// Frame cost of the renderer: 200 lit objects over a terrain, 2,000 particles and a sky at
// 1280×720. Needs a display: run under xvfb-run -a -s "-screen 0 1280x720x24".
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/render/Render.h"

namespace {

using namespace engine;

// Builds a fixed scene and draws it frame by frame, for one benchmark on the OpenGL device with a
// swap and one on the null device without. The constructor fills the render list with raw pointers
// to meshes, materials and particle systems that the struct itself owns, so the scene has to stay
// in place while the list is in use. Frame then advances the particles and renders the list
// through the camera. Both benchmarks initialize graphics before building the scene, and the
// OpenGL one edits the list and camera between building and drawing to leave parts out.
struct BenchScene {
    std::vector<std::shared_ptr<Mesh>> terrain;
    std::vector<std::shared_ptr<Mesh>> shapes = {Mesh::CreateBox(), Mesh::CreateSphere(),
                                                 Mesh::CreateCylinder(), Mesh::CreateCapsule()};
    std::vector<Material> materials;
    Material ground{ShaderKind::Terrain, Color(0.35f, 0.5f, 0.25f)};
    Material smoke{ShaderKind::Particle, Color(0.8f, 0.8f, 0.8f, 0.6f)};
    std::vector<std::unique_ptr<ParticleSimulation>> systems;
    std::vector<Matrix4x4> emitters;
    std::shared_ptr<Sky> sky = std::make_shared<Sky>();
    RenderList list;
    CameraRender camera;

    BenchScene() {
        constexpr int res = 129;
        std::vector<float> h(res * res);
        for (int z = 0; z < res; ++z) {
            for (int x = 0; x < res; ++x) {
                // Row-major, one row per z: x = 2, z = 1 goes to index 131. The product of sine
                // and cosine stays within -1 to 1, so heights stay within 0.2 to 0.8.
                h[z * res + x] = 0.5f + 0.3f * std::sin(x * 0.11f) * std::cos(z * 0.09f);
            }
        }
        terrain = Mesh::CreateTerrainChunks(h, res, res, {600, 40, 600}, 32, 1);
        ground.mainTexture = std::make_shared<Texture>(256, 256, Color(0.9f, 0.9f, 0.8f));
        ground.detailTexture = std::make_shared<Texture>(128, 128, Color::gray());
        for (const auto& chunk : terrain) {
            // The chunks go in ahead of the shapes. BM_FrameOpenGl relies on this when it cuts the
            // list to terrain.size() entries.
            list.meshes.push_back({chunk.get(), &ground, Matrix4x4::Translate({-300, 0, -100}), 0});
        }
        materials.reserve(200);
        for (int i = 0; i < 200; ++i) {
            // One material per object, even where the mesh is shared. Red and blue vary from 0.3
            // up to 0.8: i = 3 gives a red of 0.3 + 0.5 * 0.11 = 0.355.
            materials.emplace_back(ShaderKind::Lit,
                                   Color(0.3f + 0.5f * std::fmod(i * 0.37f, 1.0f), 0.4f,
                                         0.3f + 0.5f * std::fmod(i * 0.73f, 1.0f)));
        }
        // Addresses of materials are taken only here, once the vector is full; growing it later
        // could move the elements and leave the list dangling. The grid has 20 columns and 10
        // rows: i = 45 is a sphere at x = -40, z = 50.
        for (int i = 0; i < 200; ++i) {
            const float x = static_cast<float>(i % 20) * 8.0f - 80.0f;
            const float z = static_cast<float>(i / 20) * 10.0f + 30.0f;
            list.meshes.push_back(
                {shapes[static_cast<std::size_t>(i) % shapes.size()].get(),
                 &materials[static_cast<std::size_t>(i)],
                 Matrix4x4::TRS({x, 25, z}, Quaternion::Euler(0, i * 17.0f, 0), Vector3::one() * 3),
                 0});
        }
        for (int i = 0; i < 4; ++i) {
            auto ps = std::make_unique<ParticleSimulation>(static_cast<std::uint32_t>(i + 1));
            ps->startLifetime = 2.5f;
            // 200 a second for 2.5 s is 500, the same as maxParticles, so a change to one of the
            // three needs a look at the others.
            ps->emissionRate = 200.0f;  // 500 alive each
            ps->startSpeed = 3.0f;
            ps->startSize = 1.5f;
            ps->maxParticles = 500;
            ps->simulationSpace = SimulationSpace::World;
            ps->Play();
            emitters.push_back(Matrix4x4::TRS({-45.0f + i * 30.0f, 30, 60},
                                              Quaternion::Euler(-90, 0, 0), Vector3::one()));
            // 200 steps of 1/60 s are about 3.3 s, longer than the 2.5 s lifetime, so the first
            // frame drawn already has a settled population.
            for (int s = 0; s < 200; ++s) {
                ps->Simulate(1.0f / 60.0f, emitters.back());
            }
            // The raw pointer stays good after the move below, which hands over ownership without
            // moving the simulation. Particles are simulated in world space, so the draw matrix is
            // identity and the emitter's matrix goes to Simulate instead.
            list.particles.push_back({ps.get(), &smoke, Matrix4x4::identity(), 0});
            systems.push_back(std::move(ps));
        }
        camera.sky = sky.get();
        camera.view.position = {0, 45, -20};
        camera.view.rotation = Quaternion::Euler(15, 0, 0);
        camera.view.screenSize = {static_cast<float>(Screen::width()),
                                  static_cast<float>(Screen::height())};
    }

    int particleCount() const {
        int n = 0;
        for (const auto& s : systems) {
            n += s->particleCount();
        }
        return n;
    }

    void Frame() {
        for (std::size_t i = 0; i < systems.size(); ++i) {
            // systems and emitters are filled in step and share an index.
            systems[i]->Simulate(1.0f / 60.0f, emitters[i]);
        }
        Graphics::BeginFrame();
        Graphics::RenderCamera(camera, list);
        Graphics::DrawLine2D({600, 360}, {680, 360}, 2, Color::green());
        Graphics::EndFrame();
    }
};

// The whole frame on the GL device, through to the swap (vsync off).
void BM_FrameOpenGl(benchmark::State& state) {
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
        BenchScene scene;
        // 0: everything; the others leave parts out to show what each costs.
        const int mode = static_cast<int>(state.range(0));
        static const char* const kLabels[] = {
            "full frame",   "no particles",           "no sky",
            "terrain only", "sky and particles only", "clear only"};
        state.SetLabel(kLabels[mode]);
        // This empties only the draw list. Frame still simulates the systems, so their cost stays
        // in the timing and particleCount still reports them.
        if (mode == 1 || mode == 5) {
            scene.list.particles.clear();
        }
        if (mode == 2 || mode == 5) {
            scene.camera.sky = nullptr;
        }
        if (mode == 3) {
            scene.list.meshes.resize(scene.terrain.size());
        }
        if (mode >= 4) {
            scene.list.meshes.clear();
        }
        for (int i = 0; i < 5; ++i) {  // warm-up: uploads and shader compilation
            scene.Frame();
            window->Present();
        }
        for (auto _ : state) {
            scene.Frame();
            window->Present();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
        state.counters["particles"] = scene.particleCount();
        state.counters["drawn"] = Graphics::stats().meshesDrawn;
    }
    Graphics::Shutdown();
}
// DenseRange includes both ends, giving modes 0 to 5, one for each entry of kLabels; a new mode
// needs both extended.
BENCHMARK(BM_FrameOpenGl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->DenseRange(0, 5);

// The CPU side alone (simulation, culling, sorting, billboards) on the null device.
void BM_FrameCpuOnly(benchmark::State& state) {
    Graphics::Initialize(GraphicsDevice::Null);
    BenchScene scene;
    for (auto _ : state) {
        // No window and no Present here, so the time holds no swap.
        scene.Frame();
    }
    state.counters["particles"] = scene.particleCount();
}
BENCHMARK(BM_FrameCpuOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
