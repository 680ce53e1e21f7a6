/*
 * Renders one hand-built frame on the null device and checks the counters it leaves, then checks
 * sky sampling and fog as plain arithmetic. The frame runs in a fixed order: initialise, begin,
 * render a camera, draw a line, end, then read the statistics.
 */
#include <gtest/gtest.h>

#include "engine/render/Render.h"

namespace engine {
namespace {

// Without a device the service still culls and counts, so headless runs can be checked.
TEST(Graphics, NullDeviceCullsAndCountsLikeARealOne) {
    ASSERT_TRUE(Graphics::Initialize(GraphicsDevice::Null));
    auto box = Mesh::CreateBox();
    Material lit;
    Material glass(ShaderKind::Transparent);
    RenderList list;
    list.meshes.push_back({box.get(), &lit, Matrix4x4::Translate({0, 0, 10}), 0});
    list.meshes.push_back({box.get(), &glass, Matrix4x4::Translate({1, 0, 20}), 0});
    list.meshes.push_back({box.get(), &lit, Matrix4x4::Translate({0, 0, -10}), 0});  // behind
    list.meshes.push_back({box.get(), &lit, Matrix4x4::Translate({0, 0, 5}), 3});    // masked
    ParticleSimulation ps;
    ps.emissionRate = 0.0f;
    ps.burstCount = 7;
    ps.startSpeed = 0.0f;
    ps.Play();
    // The burst needs a simulation step before there is anything to draw. Zero start speed keeps
    // the seven particles at z = 15, in front of the camera.
    ps.Simulate(0.02f, Matrix4x4::Translate({0, 0, 15}));
    list.particles.push_back({&ps, nullptr, Matrix4x4::Translate({0, 0, 15}), 0});

    CameraRender cam;
    // Clears bit 3, so the mesh on layer 3 is left out. It does not count as culled either: that
    // counter stays at 1, for the box behind the camera.
    cam.cullingMask = ~(1u << 3);
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::DrawLine2D({0, 0}, {100, 100}, 2.0f, Color::green());
    Graphics::EndFrame();
    const RenderStats& s = Graphics::stats();
    EXPECT_EQ(s.cameras, 1);
    EXPECT_EQ(s.meshesDrawn, 2);
    EXPECT_EQ(s.meshesCulled, 1);
    EXPECT_EQ(s.particlesDrawn, 7);
    EXPECT_EQ(s.lines, 1);
    // Two visible boxes of 12 triangles each; the particles and the line add nothing here.
    EXPECT_EQ(s.triangles, 24);
    EXPECT_EQ(Graphics::CaptureFrame(), nullptr);
    EXPECT_FALSE(Graphics::SaveScreenshot("unused.png"));
}

TEST(Sky, GradientRunsFromBottomThroughHorizonToTop) {
    auto sky = Sky::Gradient(Color::blue(), Color::white(), Color::black());
    // The sun stands straight up, so its disc would otherwise hide the top colour.
    sky->sunSize = 0.0f;
    const Vector3 sun = Vector3::down();
    EXPECT_EQ(sky->Sample(Vector3::up(), sun), Color::blue());
    EXPECT_EQ(sky->Sample(Vector3::forward(), sun), Color::white());
    EXPECT_EQ(sky->Sample(Vector3::down(), sun), Color::black());
    sky->sunSize = 0.05f;
    // Looking straight at the sun (light travels down, so the sun is up).
    EXPECT_EQ(sky->Sample(Vector3::up(), sun), sky->sunColor);
}

TEST(RenderSettings, FogFadesOverItsRange) {
    RenderSettings s;
    s.fogMode = FogMode::Linear;
    s.fogStartDistance = 100.0f;
    s.fogEndDistance = 300.0f;
    EXPECT_FLOAT_EQ(s.FogFactor(50.0f), 1.0f);
    // (300 - 200) / (300 - 100) = 0.5.
    EXPECT_FLOAT_EQ(s.FogFactor(200.0f), 0.5f);
    EXPECT_FLOAT_EQ(s.FogFactor(400.0f), 0.0f);
    s.fog = false;
    EXPECT_FLOAT_EQ(s.FogFactor(400.0f), 1.0f);
}

}  // namespace
}  // namespace engine
