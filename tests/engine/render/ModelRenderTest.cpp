// A model read from a .glb and built by a ModelInstance template draws in a real window (under
// Xvfb) with its material: the base-colour texture shows, the emission glows. The PNG is kept
// in test-output.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Window.h"
#include "engine/render/Model.h"
#include "engine/render/Render.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/VirtualDisplay.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

// A panel facing the camera, textured half red and half blue, and a lamp glowing green with a
// black base colour (so only its emission can make it green).
Model PanelAndLamp() {
    Model m;
    m.name = "Panel";
    auto tex = Texture::FromPixels(2, 1, {230, 20, 20, 255, 20, 20, 230, 255});
    tex->filterMode = FilterMode::Point;
    tex->name = "halves";
    m.textures.push_back(tex);
    m.materials.push_back({"painted", Color::white(), 0, Color::black(), false});
    m.materials.push_back({"lamp", Color::black(), -1, Color(0.1f, 0.9f, 0.2f), false});
    auto panel = Mesh::CreateBox();
    for (Vector3& v : panel->vertices) {
        v = Vector3(v.x * 4.0f, v.y * 4.0f, v.z * 0.2f);
    }
    panel->RecalculateBounds();
    m.meshes.push_back({"panel", {{panel, 0}}});
    m.meshes.push_back({"lamp", {{Mesh::CreateSphere(), 1}}});
    m.nodes = {
        {"root", -1, {1, 2}, {}, Quaternion::identity(), Vector3::one(), -1},
        {"panel", 0, {}, Vector3(-1.5f, 0, 0), Quaternion::identity(), Vector3::one(), 0},
        {"lamp", 0, {}, Vector3(3, 0, 0), Quaternion::identity(), Vector3(1.5f, 1.5f, 1.5f), 1}};
    m.roots = {0};
    return m;
}

class ModelRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps Mesa's software driver loaded to the end (see VisualSmokeTest).
        static void* const driver =
            dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
        (void)driver;
        if (!_display.ok()) {
            GTEST_SKIP() << "no X display and no Xvfb to start one";
        }
        WindowOptions o;
        o.vsync = false;
        o.resizable = false;
        _window = Window::Open(o);
        ASSERT_TRUE(_window);
        ASSERT_TRUE(Graphics::Initialize(GraphicsDevice::OpenGL));
    }
    void TearDown() override {
        Graphics::Shutdown();
        _window.reset();
    }

    test::VirtualDisplay _display;
    std::unique_ptr<Window> _window;
};

TEST_F(ModelRenderTest, ModelDrawsLitAndTexturedWithItsEmission) {
    RegisterEngineComponents();
    const std::filesystem::path root =
        std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / "ModelRenderTest";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "templates");
    std::string error;
    ASSERT_TRUE(SaveModelGlb(PanelAndLamp(), root / "Models" / "Panel.glb", error)) << error;
    std::ofstream(root / "templates" / "Shot.json") << R"({"name": "Shot", "children": [
        {"name": "Model", "position": [0, 0, 8], "components": [
            {"type": "ModelInstance", "fields": {"model": "Models/Panel"}}]},
        {"name": "Sun", "components": [{"type": "DirectionalLight"},
                                       {"type": "Environment", "fields": {"fog": false}}]},
        {"name": "Eye", "components": [{"type": "Camera", "fields": {
            "clearMode": "SolidColor", "backgroundColor": [0.05, 0.05, 0.05]}}]}]})";
    AssetDatabase db(root);
    RegisterMediaLoaders(db);
    {
        World world;
        db.Serve(world);
        SceneObject* shot = world.Instantiate(*db.LoadTemplate("Shot"));
        ASSERT_TRUE(shot);
        EXPECT_TRUE(db.errors().empty());
        RenderWorld(world);
        auto frame = Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        std::filesystem::create_directories(RS_TEST_OUTPUT_DIR);
        EXPECT_TRUE(frame->SavePng(
            (std::filesystem::path(RS_TEST_OUTPUT_DIR) / "model_render.png").string()));
        EXPECT_EQ(Graphics::stats().meshesDrawn, 2);
        int red = 0;
        int blue = 0;
        int green = 0;
        long redX = 0;
        long blueX = 0;
        for (int y = 0; y < frame->height(); y += 2) {
            for (int x = 0; x < frame->width(); x += 2) {
                const Color p = frame->GetPixel(x, y);
                const bool r = p.r > 0.4f && p.r > 2.0f * p.g && p.r > 2.0f * p.b;
                const bool b = p.b > 0.4f && p.b > 2.0f * p.r && p.b > 2.0f * p.g;
                red += r ? 1 : 0;
                blue += b ? 1 : 0;
                redX += r ? x : 0;
                blueX += b ? x : 0;
                green += (p.g > 0.5f && p.g > 2.0f * p.r && p.g > 1.5f * p.b) ? 1 : 0;
            }
        }
        const int quarter = frame->width() * frame->height() / 4;
        // Both halves of the texture, each a good share of the picture, and the glowing lamp.
        EXPECT_GT(red, quarter / 20);
        EXPECT_GT(blue, quarter / 20);
        EXPECT_GT(green, quarter / 100);
        // Not mirrored: the texture's left half (red) shows on the left, seen from the front.
        ASSERT_TRUE(red > 0 && blue > 0);
        EXPECT_LT(redX / red, blueX / blue);
    }
}

}  // namespace
}  // namespace engine
