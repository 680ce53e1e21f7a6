// Renders a small scene in a real window (under Xvfb in CI) and checks the picture: not
// blank, sky above, terrain below. The PNG is kept in test-output for people to look at.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "engine/platform/Window.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"

namespace engine {
namespace {

// Smooth hills from a few sines: enough relief to catch the light.
float Hill(float x, float z) {
    // The three amplitudes add up to 0.40, so the height stays between 0.1 and 0.9 for any input.
    // Both scenes count on this to keep the camera clear of the hills: scaled to 30 the tops are
    // at 27, under a camera at 32, and scaled to 60 they are at 54, under one at 55.
    return 0.5f + 0.22f * std::sin(x * 6.0f + 0.5f) * std::cos(z * 5.0f) +
           0.12f * std::sin(x * 17.0f + z * 11.0f) + 0.06f * std::cos(z * 23.0f - x * 7.0f);
}

// Samples the same Hill function as the terrain heights, so the colour follows the relief: a
// height of 0.5 gives a blend weight of 0.2, close to the first colour, and higher ground moves
// towards the second. Green stays above blue in both end colours, and the factor k, from 0.7 to
// 1.0, cannot turn that round. The check on the bottom fifth of the picture rests on it.
std::shared_ptr<Texture> GrassTexture() {
    constexpr int n = 128;
    auto t = std::make_shared<Texture>(n, n, Color::white());
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float h = Hill(static_cast<float>(x) / n, static_cast<float>(y) / n);
            const float k = 0.85f + 0.15f * std::sin(static_cast<float>(x * 7 + y * 13));
            t->SetPixel(
                x, y,
                Color::Lerp(Color(0.3f, 0.48f, 0.2f), Color(0.5f, 0.45f, 0.32f), h - 0.3f) * k);
        }
    }
    return t;
}

// Fills a texture with grey grain. The three channels are equal, so the detail adds no hue of its
// own, and the values run from 0.44 to 0.56, evenly around 0.5.
std::shared_ptr<Texture> DetailTexture() {
    constexpr int n = 64;
    auto t = std::make_shared<Texture>(n, n, Color::gray());
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Integer hash noise: grain without the stripes a sine would leave.
            unsigned k =
                static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
            // The shift folds bits 13 and up into the low byte before the multiplication, because
            // the next line reads nothing but that byte. The products may overflow: the arithmetic
            // is unsigned and wraps in a defined way, so the pattern is the same on each run.
            k = (k ^ (k >> 13)) * 1274126177u;
            const float v = 0.44f + 0.12f * static_cast<float>(k & 0xffu) / 255.0f;
            t->SetPixel(x, y, Color(v, v, v));
        }
    }
    return t;
}

// Owns what the render list points at. The list entries hold raw addresses of these members, so
// the scene has to outlive each use of the list, and a copied or moved scene would carry entries
// that still point into the old one.
struct Scene {
    std::shared_ptr<Mesh> terrain;
    std::shared_ptr<Mesh> box = Mesh::CreateBox();
    std::shared_ptr<Mesh> sphere = Mesh::CreateSphere();
    std::shared_ptr<Mesh> cylinder = Mesh::CreateCylinder();
    std::shared_ptr<Mesh> cone = Mesh::CreateCone();
    std::shared_ptr<Mesh> capsule = Mesh::CreateCapsule();
    Material ground{ShaderKind::Terrain};
    Material red{ShaderKind::Lit, Color(0.8f, 0.2f, 0.15f)};
    Material steel{ShaderKind::Lit, Color(0.6f, 0.65f, 0.7f)};
    Material sand{ShaderKind::Lit, Color(0.85f, 0.75f, 0.5f)};
    Material glow{ShaderKind::Unlit, Color(1.0f, 0.85f, 0.3f)};
    Material glass{ShaderKind::Transparent, Color(0.4f, 0.7f, 1.0f, 0.5f)};
    Material smoke{ShaderKind::Particle, Color(0.9f, 0.9f, 0.9f, 0.8f)};
    std::shared_ptr<Sky> sky = std::make_shared<Sky>();
    ParticleSimulation particles;
    RenderList list;

    Scene() {
        // 65 samples a side make 64 cells. Dividing by res and not by res - 1 means the last
        // sample is taken at 64/65, just short of 1. Rows run along x, so a sample sits at z * res
        // + x.
        constexpr int res = 65;
        std::vector<float> heights(res * res);
        for (int z = 0; z < res; ++z) {
            for (int x = 0; x < res; ++x) {
                heights[z * res + x] =
                    Hill(static_cast<float>(x) / res, static_cast<float>(z) / res);
            }
        }
        terrain = Mesh::CreateTerrain(heights, res, res, {400.0f, 30.0f, 400.0f});
        ground.mainTexture = GrassTexture();
        ground.detailTexture = DetailTexture();
        ground.detailScale = 0.5f;
        particles.startSpeed = 4.0f;
        particles.startSize = 3.5f;
        particles.startLifetime = 4.0f;
        // At 40 particles a second and a lifetime of 4 seconds, the cloud levels out at about 160
        // live particles.
        particles.emissionRate = 40.0f;
        particles.shapeAngle = 15.0f;
        particles.shapeRadius = 0.5f;
        // World space makes the emitter matrix count while simulating and no longer when drawing,
        // which is why the list entry for the particles carries an identity matrix.
        particles.simulationSpace = SimulationSpace::World;
        particles.colorOverLifetime =
            ColorGradient::FromTo(Color(1, 1, 1, 0.9f), Color(0.6f, 0.6f, 0.6f, 0.0f));
        particles.sizeOverLifetimeEnd = 2.5f;
        particles.Play();
        // A pitch of -90 degrees turns the emitter's local +z straight up. Its position is beside
        // the red box, so the smoke appears within the camera's view.
        const Matrix4x4 emitter =
            Matrix4x4::TRS({-8, 16, 60}, Quaternion::Euler(-90, 0, 0), Vector3::one());
        // Runs the simulation ahead before anything is drawn: 240 steps of 1/60 s are 4 seconds,
        // one full lifetime, so the cloud has filled up. Without this the list would hold a system
        // with nothing to show, and the check for more than 50 drawn particles would fail.
        for (int i = 0; i < 240; ++i) {
            particles.Simulate(1.0f / 60.0f, emitter);
        }
        auto at = [](Vector3 p, Vector3 s, Vector3 euler = {}) {
            return Matrix4x4::TRS(p, Quaternion::Euler(euler), s);
        };
        // Seven mesh entries follow, this terrain and six primitives, with the box mesh used twice
        // under different materials. The count is pinned by the meshesDrawn check, so a mesh
        // added, removed or moved out of view has to be matched there. The shift of -200 is half
        // of the terrain's width of 400.
        list.meshes.push_back({terrain.get(), &ground, Matrix4x4::Translate({-200, 0, -20}), 0});
        list.meshes.push_back({box.get(), &red, at({-8, 17, 60}, {6, 6, 6}, {0, 30, 0}), 0});
        list.meshes.push_back({sphere.get(), &steel, at({4, 19, 55}, {7, 7, 7}), 0});
        list.meshes.push_back({cylinder.get(), &sand, at({14, 18, 70}, {4, 4, 4}), 0});
        list.meshes.push_back({cone.get(), &red, at({-18, 18, 45}, {5, 6, 5}), 0});
        list.meshes.push_back({capsule.get(), &glow, at({24, 20, 50}, {2, 2, 2}, {0, 0, 40}), 0});
        list.meshes.push_back({box.get(), &glass, at({-2, 20, 40}, {4, 4, 0.5f}), 0});
        list.particles.push_back({&particles, &smoke, Matrix4x4::identity(), 0});
    }
};

// Gives each test its own display, window and graphics device, built in that order and taken down
// in reverse. A test body can therefore draw and capture at once, but has to reset global render
// settings itself.
class VisualSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps Mesa's software driver loaded to the end, so the leak checker of sanitizer
        // builds can name (and skip) what the driver keeps for the life of the process.
        static void* const driver =
            dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
        (void)driver;
        // A skip raised in SetUp returns from here and keeps the test body from running, so
        // machines without a display report a skip and not a failure.
        if (!_display.ok()) {
            GTEST_SKIP() << "no X display and no Xvfb to start one";
        }
        WindowOptions o;
        // Without vsync a frame need not wait for a display refresh.
        o.vsync = false;
        o.resizable = false;
        _window = Window::Open(o);
        ASSERT_TRUE(_window) << "a window with OpenGL 3.3 core should open under Xvfb";
        // The device comes after the window because OpenGL calls need the context that belongs to
        // it.
        ASSERT_TRUE(Graphics::Initialize(GraphicsDevice::OpenGL));
    }
    // Runs even when SetUp skipped or failed halfway, so both calls are also reached with no
    // window open. The device goes first: its OpenGL objects can be released only while the
    // window's context still exists.
    void TearDown() override {
        Graphics::Shutdown();
        _window.reset();
    }

    // Declared before the window so that it is destroyed after it: a window must not outlive the
    // display it is shown on.
    test::VirtualDisplay _display;
    std::unique_ptr<Window> _window;
};

// How many distinct colours (at 5 bits a channel) a sample of the frame holds: a blank or
// garbage-free single-colour frame has one or two.
int DistinctColours(const Texture& t) {
    std::vector<bool> seen(1 << 15, false);
    int count = 0;
    for (int y = 0; y < t.height(); y += 3) {
        for (int x = 0; x < t.width(); x += 3) {
            const Color p = t.GetPixel(x, y);
            auto q = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 31.0f); };
            const int key = (q(p.r) << 10) | (q(p.g) << 5) | q(p.b);
            if (!seen[static_cast<std::size_t>(key)]) {
                seen[static_cast<std::size_t>(key)] = true;
                ++count;
            }
        }
    }
    return count;
}

std::int64_t Triangles(const RenderList& list) {
    std::int64_t n = 0;
    for (const DrawItem& item : list.meshes) {
        n += static_cast<std::int64_t>(item.mesh->triangles.size() / 3);
    }
    return n;
}

// Share of pixels in a band of rows whose colour is near the expected one.
float ShareNear(const Texture& t, int y0, int y1, const Color& c, float tolerance) {
    // Rows run from y0 up to but not including y1, with row 0 at the bottom of the picture. Every
    // second column is enough for a share and halves the work.
    int near = 0;
    int total = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < t.width(); x += 2) {
            const Color p = t.GetPixel(x, y);
            // The distance is the sum of the three channel differences, with alpha left out. A
            // tolerance of 0.45 thus allows 0.15 on each channel, or 0.45 on one alone.
            const float d = std::fabs(p.r - c.r) + std::fabs(p.g - c.g) + std::fabs(p.b - c.b);
            near += d < tolerance ? 1 : 0;
            ++total;
        }
    }
    // An empty band gives 0 and not a division by zero, so a check for a minimum share fails on a
    // picture without rows.
    return total > 0 ? static_cast<float>(near) / static_cast<float>(total) : 0.0f;
}

TEST_F(VisualSmokeTest, TerrainSkyAndPrimitivesShowUpWithTheirColours) {
    Scene scene;
    RenderSettings rs;
    scene.list.settings = &rs;
    rs.fogStartDistance = 80.0f;
    rs.fogEndDistance = 450.0f;
    rs.fogColor = scene.sky->horizonColor;

    CameraRender cam;
    cam.view.position = {0, 32, 0};
    cam.view.rotation = Quaternion::Euler(12, 0, 0);
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.farClipPlane = 1000.0f;
    cam.sky = scene.sky.get();

    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, scene.list);
    // A HUD crosshair.
    const float cx = Screen::width() * 0.5f;
    const float cy = Screen::height() * 0.5f;
    Graphics::DrawLine2D({cx - 20, cy}, {cx - 6, cy}, 2.0f, Color::green());
    Graphics::DrawLine2D({cx + 6, cy}, {cx + 20, cy}, 2.0f, Color::green());
    Graphics::DrawLine2D({cx, cy - 20}, {cx, cy - 6}, 2.0f, Color::green());
    Graphics::DrawLine2D({cx, cy + 6}, {cx, cy + 20}, 2.0f, Color::green());
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    const std::filesystem::path dir = std::filesystem::path(RS_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(frame->SavePng((dir / "render_smoke.png").string()));

    const RenderStats& stats = Graphics::stats();
    EXPECT_EQ(stats.cameras, 1);
    EXPECT_EQ(stats.meshesDrawn, 7);
    EXPECT_EQ(stats.meshesCulled, 0);
    EXPECT_EQ(stats.triangles, Triangles(scene.list));
    EXPECT_GT(stats.particlesDrawn, 50);
    EXPECT_EQ(stats.lines, 4);
    EXPECT_GT(DistinctColours(*frame), 200) << "a scene of lit shapes has many shades";
    const int h = frame->height();
    // The top fifth is sky: its colours run between the horizon and the zenith.
    const Color skyMid = Color::Lerp(scene.sky->horizonColor, scene.sky->topColor, 0.5f);
    EXPECT_GT(ShareNear(*frame, h * 4 / 5, h, skyMid, 0.45f), 0.8f);
    // The bottom fifth is terrain: greens and browns, green above blue.
    int greenish = 0;
    int total = 0;
    for (int y = 0; y < h / 5; ++y) {
        for (int x = 0; x < frame->width(); x += 2) {
            const Color p = frame->GetPixel(x, y);
            greenish += (p.g > p.b + 0.05f && p.g > 0.15f) ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(static_cast<float>(greenish) / total, 0.7f);
    // Each shape shows its own colour where the camera projects its centre.
    const struct {
        Vector3 centre;
        Color colour;
        const char* name;
    } shapes[] = {{{-8, 17, 60}, Color(0.8f, 0.2f, 0.15f), "red box"},
                  {{14, 18, 70}, Color(0.85f, 0.75f, 0.5f), "sand cylinder"},
                  {{24, 20, 50}, Color(1.0f, 0.85f, 0.3f), "glowing capsule"}};
    for (const auto& shape : shapes) {
        const Vector3 p = cam.view.WorldToScreenPoint(shape.centre);
        const Color c = frame->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
        // Lit surfaces are darker or brighter than their colour; the hue stays.
        EXPECT_GT(c.r, c.b + 0.15f) << shape.name;
        EXPECT_LT(std::fabs(c.r - shape.colour.r) + std::fabs(c.g - shape.colour.g) +
                      std::fabs(c.b - shape.colour.b),
                  0.6f)
            << shape.name << ": " << c.r << " " << c.g << " " << c.b;
    }
    // The crosshair is where it was drawn.
    const Color mark = frame->GetPixel(static_cast<int>(cx - 12), static_cast<int>(cy));
    EXPECT_GT(mark.g, 0.9f);
    EXPECT_LT(mark.r, 0.1f);
}

// A sheer terrain wall shows its detail across its height, not one texel of the ground's
// pattern smeared from top to bottom: steep faces take the detail laid from the side.
TEST_F(VisualSmokeTest, SteepTerrainShowsItsDetailDownTheWall) {
    // A 60 m step up between two rows 1.6 m apart, facing the camera.
    constexpr int res = 257;
    std::vector<float> heights(res * res);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            heights[static_cast<std::size_t>(z * res + x)] = z > 128 ? 1.0f : 0.0f;
        }
    }
    auto wall = Mesh::CreateTerrain(heights, res, res, {400.0f, 60.0f, 400.0f});
    // Bands across the detail's v: laid from above they change along z only.
    auto bands = std::make_shared<Texture>(64, 64, Color::gray());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float v = (y / 16) % 2 == 0 ? 0.25f : 0.75f;
            bands->SetPixel(x, y, Color(v, v, v));
        }
    }
    Material ground{ShaderKind::Terrain};
    ground.mainTexture = std::make_shared<Texture>(4, 4, Color(0.7f, 0.7f, 0.7f));
    ground.detailTexture = bands;
    ground.detailScale = 0.02f;
    RenderList list;
    RenderSettings rs;
    rs.fog = false;
    list.settings = &rs;
    list.meshes.push_back({wall.get(), &ground, Matrix4x4::Translate({-200, 0, -20}), 0});

    CameraRender cam;
    cam.view.position = {0, 30, 80};
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.farClipPlane = 1000.0f;
    cam.backgroundColor = Color::black();
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    const std::filesystem::path dir = std::filesystem::path(RS_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(frame->SavePng((dir / "render_steep_terrain.png").string()));

    // Down the middle of the wall's face, from 20 m to 55 m up (below, its foot's rounded
    // normals shade it anyway).
    const Vector3 top = cam.view.WorldToScreenPoint({0, 55, 180.5f});
    const Vector3 bottom = cam.view.WorldToScreenPoint({0, 20, 180.5f});
    ASSERT_GT(top.y, bottom.y + 20.0f);
    float lo = 1.0f;
    float hi = 0.0f;
    for (int y = static_cast<int>(bottom.y); y <= static_cast<int>(top.y); ++y) {
        const float g = frame->GetPixel(static_cast<int>(top.x), y).g;
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_GT(hi - lo, 0.1f) << "the wall is one smeared shade from " << lo << " to " << hi;
}

TEST_F(VisualSmokeTest, SkyCanBeHandedFromOneCameraToAnother) {
    auto sky = Sky::Gradient(Color(0.1f, 0.2f, 0.9f), Color(0.9f, 0.5f, 0.2f), Color::black());
    // A sun disc could cover the sampled pixel, so its size is set to zero.
    sky->sunSize = 0.0f;
    CameraRender first;
    first.sky = sky.get();
    first.view.screenSize = {static_cast<float>(Screen::width()),
                             static_cast<float>(Screen::height())};
    first.view.viewport = {0.0f, 0.0f, 0.5f, 1.0f};
    // The copy is taken while the sky is still set, so the second camera keeps the pointer that
    // the first loses two lines below. Clearing it earlier would leave both without a sky.
    CameraRender second = first;
    second.view.viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    first.sky = nullptr;  // the first gives its sky away
    // Asks for a sky clear with no sky to draw. The left half is then expected to show the plain
    // background and nothing kept from another camera.
    first.clear = ClearMode::Sky;
    first.backgroundColor = Color::black();
    Graphics::BeginFrame();
    const RenderList empty;
    Graphics::RenderCamera(first, empty);
    Graphics::RenderCamera(second, empty);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    const int y = frame->height() / 2;
    // A quarter and three quarters of the width are the middles of the two viewports, far from
    // their shared edge.
    const Color left = frame->GetPixel(frame->width() / 4, y);
    const Color right = frame->GetPixel(frame->width() * 3 / 4, y);
    EXPECT_LT(left.r + left.g + left.b, 0.05f);  // background only
    // The zenith colour has red 0.1 and blue 0.9, nearly the reverse of the horizon, so these two
    // checks would notice a sky drawn upside down or turned away.
    EXPECT_NEAR(right.r, 0.9f, 0.05f);           // the horizon colour straight ahead
    EXPECT_NEAR(right.b, 0.2f, 0.05f);
}

// The texture limit samples mipmapped textures from a smaller level: a 2x2 checker stretched
// over the screen shows its texels at full resolution and one averaged grey at half, while a
// texture without mips is left as it is.
TEST_F(VisualSmokeTest, TextureLimitSamplesMipmappedTexturesAtLowerResolution) {
    auto checker =
        Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255});
    checker->filterMode = FilterMode::Trilinear;
    checker->wrapMode = WrapMode::Clamp;  // the corners show their own texels
    auto flat = std::make_shared<Texture>(*checker);
    flat->filterMode = FilterMode::Point;
    const auto w = static_cast<float>(Screen::width());
    const auto h = static_cast<float>(Screen::height());
    auto draw = [&](const Texture& t, int limit) {
        Graphics::SetTextureLimit(limit);
        UiDrawList list;
        list.AddRect(&t, Rect(0, 0, w, h), Rect(0, 0, 1, 1), Color::white());
        Graphics::BeginFrame();
        Graphics::DrawUi(list);
        Graphics::EndFrame();
        return Graphics::CaptureFrame();
    };
    struct Case {
        const Texture* texture;
        int limit;
        Color corner;  // the bottom-left corner
    };
    const Color grey(0.5f, 0.0f, 0.5f);
    const Case cases[] = {
        {checker.get(), 0, Color::red()}, {checker.get(), 1, grey},
        {checker.get(), 5, grey},  // never below 1x1
        {flat.get(), 1, Color::red()},    {checker.get(), 0, Color::red()},
    };
    for (const Case& c : cases) {
        auto frame = draw(*c.texture, c.limit);
        ASSERT_TRUE(frame);
        const Color p = frame->GetPixel(2, 2);
        EXPECT_NEAR(p.r, c.corner.r, 0.06f) << "limit " << c.limit;
        EXPECT_NEAR(p.b, c.corner.b, 0.06f) << "limit " << c.limit;
    }
    Graphics::SetTextureLimit(0);
}

// The sun disc is drawn wherever it falls in the view, up to the corners, and the sky around
// it keeps its gradient whether or not the sun is in view.
TEST_F(VisualSmokeTest, SunShowsUpToTheCornersOfTheView) {
    auto sky = Sky::Gradient(Color(0.1f, 0.2f, 0.9f), Color(0.5f, 0.6f, 0.7f), Color::black());
    sky->sunColor = Color(1.0f, 0.0f, 0.0f);
    sky->sunSize = 0.03f;
    RenderSettings rs;
    RenderList list;
    list.settings = &rs;
    CameraRender cam;
    cam.sky = sky.get();
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.rotation = Quaternion::Euler(-20, 30, 0);
    const Vector2 corners[] = {{6, 6},
                               {cam.view.screenSize.x - 6, 6},
                               {6, cam.view.screenSize.y - 6},
                               {cam.view.screenSize.x - 6, cam.view.screenSize.y - 6},
                               {cam.view.screenSize.x / 2, cam.view.screenSize.y / 2}};
    for (const Vector2& at : corners) {
        rs.sunDirection = -cam.view.ScreenPointToRay(at).direction;
        Graphics::BeginFrame();
        Graphics::RenderCamera(cam, list);
        Graphics::EndFrame();
        auto frame = Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        const Color p = frame->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_GT(p.r, 0.9f) << at.x << ", " << at.y;
        EXPECT_LT(p.b, 0.1f) << at.x << ", " << at.y;
    }
    // Behind the camera: the sky is the gradient alone, as the CPU-side sample has it.
    rs.sunDirection = cam.view.forward();
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    const Vector2 mid = cam.view.screenSize * 0.5f;
    const Color got = frame->GetPixel(static_cast<int>(mid.x), static_cast<int>(mid.y));
    const Color want = sky->Sample(cam.view.forward(), rs.sunDirection);
    EXPECT_NEAR(got.r, want.r, 0.03f);
    EXPECT_NEAR(got.g, want.g, 0.03f);
    EXPECT_NEAR(got.b, want.b, 0.03f);
}

// Each face of a cube sky shows where the camera looks, as the CPU-side sample says.
TEST_F(VisualSmokeTest, CubeSkyShowsTheFaceTheCameraLooksAt) {
    // Listed in the order +x, -x, +y, -y, +z, -z, the same as the view directions below. Six
    // different colours make any swap of faces visible.
    const Color colours[6] = {Color::red(),  Color::green(),  Color::blue(),
                              Color::cyan(), Color::yellow(), Color::magenta()};
    std::array<std::shared_ptr<Texture>, 6> faces;
    for (int i = 0; i < 6; ++i) {
        // One flat colour per face means that filtering inside a face cannot change it, so the
        // centre pixel can be compared without a tolerance.
        faces[static_cast<std::size_t>(i)] = std::make_shared<Texture>(4, 4, colours[i]);
    }
    auto sky = Sky::Cube(faces);
    const Vector3 looks[6] = {Vector3::right(), Vector3::left(),    Vector3::up(),
                              Vector3::down(),  Vector3::forward(), Vector3::back()};
    for (int i = 0; i < 6; ++i) {
        CameraRender cam;
        cam.sky = sky.get();
        cam.view.screenSize = {static_cast<float>(Screen::width()),
                               static_cast<float>(Screen::height())};
        // Looking straight up or down, the usual up vector is parallel to the view and cannot fix
        // the roll, so forward takes its place for those two faces.
        cam.view.rotation = Quaternion::LookRotation(
            looks[i], std::fabs(looks[i].y) > 0.5f ? Vector3::forward() : Vector3::up());
        Graphics::BeginFrame();
        Graphics::RenderCamera(cam, RenderList());
        Graphics::EndFrame();
        auto frame = Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        const Color centre = frame->GetPixel(frame->width() / 2, frame->height() / 2);
        EXPECT_EQ(centre, colours[i]) << "face " << i;
        EXPECT_EQ(sky->Sample(looks[i], Vector3::down()), colours[i]) << "face " << i;
    }
}

// The generated media together: the day sky cube and the terrain textures over tiled hills.
// The PNG shows whether the cube's faces meet without seams.
TEST_F(VisualSmokeTest, GeneratedSkyCubeAndTerrainTexturesRender) {
    const std::filesystem::path gen = RS_GENERATED_DIR;
    if (!std::filesystem::exists(gen / "Textures" / "sky_day_px.png")) {
        GTEST_SKIP() << "generated media not built";
    }
    const char* names[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    std::array<std::shared_ptr<Texture>, 6> faces;
    for (int i = 0; i < 6; ++i) {
        faces[static_cast<std::size_t>(i)] = Texture::Load(
            (gen / "Textures" / (std::string("sky_day_") + names[i] + ".png")).string());
        ASSERT_FALSE(faces[static_cast<std::size_t>(i)]->isPlaceholder());
    }
    auto sky = Sky::Cube(faces);
    constexpr int res = 129;
    std::vector<float> heights(res * res);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            heights[z * res + x] = Hill(static_cast<float>(x) / res, static_cast<float>(z) / res);
        }
    }
    auto chunks = Mesh::CreateTerrainChunks(heights, res, res, {800, 60, 800}, 32);
    Material ground(ShaderKind::Terrain);
    ground.mainTexture = Texture::Load((gen / "Textures" / "terrain.png").string());
    ground.detailTexture = Texture::Load((gen / "Textures" / "terrain_detail.png").string());
    ground.detailScale = 0.3f;
    auto box = Mesh::CreateBox();
    Material skin;
    skin.mainTexture = Texture::Load((gen / "Textures" / "gunship_forest.png").string());
    RenderList list;
    for (const auto& c : chunks) {
        list.meshes.push_back({c.get(), &ground, Matrix4x4::Translate({-400, 0, -100}), 0});
    }
    list.meshes.push_back(
        {box.get(), &skin,
         Matrix4x4::TRS({0, 38, 40}, Quaternion::Euler(0, 35, 0), Vector3(8, 3, 14)), 0});
    RenderSettings rs;
    list.settings = &rs;
    rs.sunDirection = -Vector3(0.4f, 0.8f, -0.45f).normalized();  // the sun painted in the sky
    CameraRender cam;
    cam.sky = sky.get();
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.position = {0, 55, -10};
    cam.view.rotation = Quaternion::Euler(5, 20, 0);
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->SavePng(
        (std::filesystem::path(RS_TEST_OUTPUT_DIR) / "render_generated.png").string()));
    const RenderStats& stats = Graphics::stats();
    EXPECT_EQ(stats.meshesDrawn + stats.meshesCulled, static_cast<int>(list.meshes.size()));
    EXPECT_GE(stats.meshesDrawn, 5) << "the box and the tiles in front of the camera";
    EXPECT_GT(stats.triangles, 0);
    EXPECT_LE(stats.triangles, Triangles(list));
    EXPECT_GT(DistinctColours(*frame), 100);
    // Sky in the top tenth: bluish; ground in the bottom tenth: more green than blue.
    const int h = frame->height();
    int bluish = 0;
    int greenish = 0;
    int total = 0;
    for (int x = 0; x < frame->width(); x += 4) {
        for (int y = 0; y < h / 10; ++y) {
            const Color up = frame->GetPixel(x, h - 1 - y);
            const Color down = frame->GetPixel(x, y);
            bluish += up.b > up.r ? 1 : 0;
            greenish += down.g > down.b ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(static_cast<float>(bluish) / static_cast<float>(total), 0.8f);
    EXPECT_GT(static_cast<float>(greenish) / static_cast<float>(total), 0.7f);
}

// Surfaces sharing a mesh are drawn together in one instanced draw: each must still show its
// own place, colour, emission and texture, whatever order they come in.
TEST_F(VisualSmokeTest, SurfacesSharingAMeshKeepTheirOwnLook) {
    RenderSettings rs;
    rs.fog = false;
    auto box = Mesh::CreateBox();
    auto sphere = Mesh::CreateSphere();
    auto checker = std::make_shared<Texture>(2, 2, Color::cyan());
    std::vector<Material> materials;
    std::vector<Color> expected;
    for (int i = 0; i < 12; ++i) {
        const Color c(0.1f + 0.07f * static_cast<float>(i), 0.9f - 0.06f * static_cast<float>(i),
                      (i % 3) * 0.4f);
        Material m(ShaderKind::Unlit, c);
        expected.push_back(c);
        if (i == 4) {  // lit black, lit only by its own glow
            m = Material(ShaderKind::Lit, Color::black());
            m.emissionColor = Color(0.2f, 0.4f, 0.8f);
            expected.back() = m.emissionColor;
        } else if (i == 7) {  // its own texture: a batch of its own
            m.mainColor = Color::white();
            m.mainTexture = checker;
            expected.back() = Color::cyan();
        }
        materials.push_back(m);
    }
    RenderList list;
    list.settings = &rs;
    std::vector<Vector3> centres;
    for (int i = 0; i < 12; ++i) {
        const Vector3 p(static_cast<float>(i % 4) * 3.0f - 4.5f,
                        static_cast<float>(i / 4) * 3.0f - 3.0f, 20.0f + (i % 5));
        centres.push_back(p);
        const Mesh* mesh = i % 2 == 0 ? box.get() : sphere.get();
        list.meshes.push_back({mesh, &materials[static_cast<std::size_t>(i)],
                               Matrix4x4::TRS(p, Quaternion::identity(), Vector3::one() * 1.5f),
                               0});
    }
    CameraRender cam;
    cam.clear = ClearMode::SolidColor;
    cam.backgroundColor = Color::black();
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Vector3 s = cam.view.WorldToScreenPoint(centres[i]);
        const Color got = frame->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        const Color& want = expected[i];
        EXPECT_NEAR(got.r, want.r, 0.02f) << "surface " << i;
        EXPECT_NEAR(got.g, want.g, 0.02f) << "surface " << i;
        EXPECT_NEAR(got.b, want.b, 0.02f) << "surface " << i;
    }
}

// Tiles far from the camera are drawn at coarser levels than the near ones; where two meet
// no crack may let the background through.
TEST_F(VisualSmokeTest, TerrainTilesAtDifferentLevelsMeetWithoutCracks) {
    RenderSettings rs;
    rs.fog = false;
    constexpr int res = 129;
    std::vector<float> heights(res * res);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            heights[z * res + x] = Hill(static_cast<float>(x) / res, static_cast<float>(z) / res);
        }
    }
    auto chunks = Mesh::CreateTerrainChunks(heights, res, res, {1200, 90, 1200}, 16);
    Material ground(ShaderKind::Terrain, Color(0.3f, 0.6f, 0.2f));
    RenderList list;
    list.settings = &rs;
    for (const auto& c : chunks) {
        list.meshes.push_back({c.get(), &ground, Matrix4x4::Translate({-600, 0, -100}), 0});
    }
    CameraRender cam;
    cam.clear = ClearMode::SolidColor;
    cam.backgroundColor = Color::magenta();
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.farClipPlane = 3000.0f;
    cam.view.position = {0, 140, 0};
    cam.view.rotation = Quaternion::Euler(40, 0, 0);  // the top of the view meets the ground
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->SavePng(
        (std::filesystem::path(RS_TEST_OUTPUT_DIR) / "render_terrain_levels.png").string()));
    int background = 0;
    for (int y = 0; y < frame->height(); ++y) {
        for (int x = 0; x < frame->width(); ++x) {
            const Color p = frame->GetPixel(x, y);
            background += p.r > 0.9f && p.b > 0.9f && p.g < 0.1f ? 1 : 0;
        }
    }
    EXPECT_EQ(background, 0);
}

// Far tiles are lit more cheaply than near ones, but must be lit the same: on flat ground
// under one light, without fog or texture, every pixel of the terrain has one colour.
TEST_F(VisualSmokeTest, FarTerrainTilesAreLitAsTheNearOnes) {
    RenderSettings rs;
    rs.fog = false;
    rs.sunDirection = Vector3(0.3f, -0.6f, 0.5f).normalized();
    constexpr int res = 129;
    const std::vector<float> flat(res * res, 0.25f);
    auto chunks = Mesh::CreateTerrainChunks(flat, res, res, {1200, 90, 1200}, 16);
    Material ground(ShaderKind::Terrain, Color(0.5f, 0.5f, 0.5f));
    ground.detailTexture = std::make_shared<Texture>(4, 4, Color::gray());
    RenderList list;
    list.settings = &rs;
    for (const auto& c : chunks) {
        list.meshes.push_back({c.get(), &ground, Matrix4x4::Translate({-600, 0, -100}), 0});
    }
    CameraRender cam;
    cam.clear = ClearMode::SolidColor;
    cam.backgroundColor = Color::black();
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.view.farClipPlane = 3000.0f;
    cam.view.position = {0, 140, 0};
    cam.view.rotation = Quaternion::Euler(40, 0, 0);
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    const Color reference = frame->GetPixel(frame->width() / 2, 10);  // near the camera
    EXPECT_GT(reference.r, 0.1f);
    int off = 0;
    for (int y = 0; y < frame->height(); y += 3) {
        for (int x = 0; x < frame->width(); x += 3) {
            const Color p = frame->GetPixel(x, y);
            off += std::fabs(p.r - reference.r) + std::fabs(p.g - reference.g) +
                               std::fabs(p.b - reference.b) >
                           3.0f / 255.0f
                       ? 1
                       : 0;
        }
    }
    EXPECT_EQ(off, 0);
}

TEST_F(VisualSmokeTest, BrokenMeshIsSkippedWithoutHarm) {
    Mesh broken("broken");
    broken.vertices = {{0, 0, 5}, {1, 0, 5}};
    broken.triangles = {0, 1, 7};
    broken.RecalculateBounds();
    Material m;
    RenderList list;
    list.meshes.push_back({&broken, &m, Matrix4x4::identity(), 0});
    CameraRender cam;
    cam.view.screenSize = {static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    cam.clear = ClearMode::SolidColor;
    cam.backgroundColor = Color(0.1f, 0.2f, 0.3f);
    Graphics::BeginFrame();
    Graphics::RenderCamera(cam, list);
    Graphics::EndFrame();
    auto frame = Graphics::CaptureFrame();
    ASSERT_TRUE(frame);
    // The frame is the clear colour throughout: nothing of the broken mesh reached it.
    EXPECT_EQ(DistinctColours(*frame), 1);
    const Color centre = frame->GetPixel(frame->width() / 2, frame->height() / 2);
    EXPECT_NEAR(centre.r, 0.1f, 0.01f);
    EXPECT_NEAR(centre.g, 0.2f, 0.01f);
    EXPECT_NEAR(centre.b, 0.3f, 0.01f);
}

}  // namespace
}  // namespace engine
