// The gallery scene: loads headless with every widget laid out and hit-testable, and renders
// under a virtual display into test-output/ui_gallery.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/Window.h"
#include "engine/render/Render.h"
#include "engine/widgets/Widgets.h"

namespace engine {
namespace {

// A mouse press and release at one point, one frame each.
void Click(WidgetSystem& widgets, Vector2 at) {
    // One sample serves both calls, so the release has the same pointer id and position as the
    // press. No layout refresh happens here; the calling test does one before its first click.
    PointerSample s;
    s.position = at;
    s.pressed = true;
    s.held = true;
    widgets.ProcessPointers(std::span<const PointerSample>(&s, 1));
    s.pressed = false;
    s.held = false;
    s.released = true;
    widgets.ProcessPointers(std::span<const PointerSample>(&s, 1));
}

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Component and asset types are registered before the load, which has to create them from
        // the scene's data.
        RegisterWidgetComponents();
        RegisterWidgetAssets(db);
        Screen::SetSize(1280, 720);
        scene = &world.CreateScene("ui_gallery");
        world.SetActiveScene(*scene);
        // A fatal failure here makes the framework skip the test body, so tests can use scene and
        // gallery without checking them again.
        ASSERT_TRUE(db.LoadSceneInto(world, *scene));
        // A load may succeed and still record errors; each is reported as its own failure without
        // stopping the others.
        for (const LoadError& e : db.errors()) {
            ADD_FAILURE() << e.ToString();
        }
        gallery = scene->FindRoot("Gallery");
        ASSERT_NE(gallery, nullptr);
        // No frame loop runs in this fixture, so pending Start calls are made by hand before
        // layout.
        world.RunStarts();
    }
    SceneObject* Find(std::string_view name) { return gallery->FindChild(name); }

    AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    World world;
    Scene* scene = nullptr;
    SceneObject* gallery = nullptr;
    // Built from world, so it must stay declared after it; it is then also destroyed before it.
    WidgetSystem widgets{world};
};

TEST_F(GalleryTest, LaysOutEveryWidgetHeadless) {
    // Layout and the draw list are brought up to date here; the quad count and the rectangles
    // below depend on it.
    widgets.Refresh();
    EXPECT_GT(widgets.drawList().quadCount(), 300u);
    // The title sits centred near the top of the 1280×720 screen.
    auto* title = Find("Title")->GetComponent<RectTransform>();
    const Rect r = title->screenRect();
    EXPECT_NEAR(r.center().x, 640.0f, 0.5f);
    // Screen y grows upwards, so a top edge at 702 lies 18 pixels below the top of the screen.
    EXPECT_NEAR(r.yMax(), 720.0f - 18.0f, 0.5f);
    // A click on the play button reaches it.
    auto* play = Find("PlayButton")->GetComponent<Button>();
    ASSERT_NE(play, nullptr);
    int clicks = 0;
    play->onClick.AddListener([&] { ++clicks; });
    const Vector2 at = play->GetComponent<RectTransform>()->screenRect().center();
    EXPECT_EQ(widgets.Pick(at), &play->object());
    Click(widgets, at);
    EXPECT_EQ(clicks, 1);
    // The disabled button takes the hit but does nothing.
    auto* disabled = Find("DisabledButton")->GetComponent<Button>();
    ASSERT_NE(disabled, nullptr);
    // Adds to the same counter as the play button, so a final count of 1 rules out both a click on
    // this button and a second one on the other.
    disabled->onClick.AddListener([&] { ++clicks; });
    const Vector2 d = disabled->GetComponent<RectTransform>()->screenRect().center();
    Click(widgets, d);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GalleryTest, KeepsProportionsOnAWiderScreen) {
    Screen::SetSize(2560, 1080);
    widgets.Refresh();
    auto* canvas = gallery->GetComponent<Canvas>();
    // The width ratio is 2560 / 1280 = 2 and the height ratio 1080 / 720 = 1.5. A match of 0.5
    // gives their geometric mean, sqrt(3), about 1.732, so the title's 56 units become about 97
    // pixels.
    EXPECT_NEAR(canvas->scale(), CanvasScaleFactor({2560, 1080}, {1280, 720}, 0.5f), 1e-5f);
    const Rect r = Find("Title")->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, 1280.0f, 0.5f);
    EXPECT_NEAR(r.height, 56.0f * canvas->scale(), 0.5f);
    Screen::SetSize(1280, 720);
}

TEST(GalleryRender, DrawsTheGalleryWithItsLabels) {
    WindowOptions options;
    options.title = "ui gallery";
    options.resizable = false;
    // The window comes before graphics start-up because OpenGL needs a context. Without a display
    // the test is skipped here, before there is anything to shut down.
    auto window = Window::Open(options);
    if (!window) {
        GTEST_SKIP() << "no display";
    }
    ASSERT_TRUE(Graphics::Initialize(GraphicsDevice::OpenGL));
    Screen::SetSize(1280, 720);
    RegisterWidgetComponents();
    AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    RegisterWidgetAssets(db);
    {
        // This scope destroys the widgets and the world while the graphics device still exists;
        // Shutdown follows after it.
        World world;
        Scene& scene = world.CreateScene("ui_gallery");
        world.SetActiveScene(scene);
        ASSERT_TRUE(db.LoadSceneInto(world, scene));
        world.RunStarts();
        WidgetSystem widgets(world);
        SceneObject* gallery = scene.FindRoot("Gallery");
        ASSERT_NE(gallery, nullptr);
        // Opening the list and focusing the input field puts parts into the picture that a freshly
        // loaded scene does not show.
        gallery->FindChild("Region")->GetComponent<Dropdown>()->Show();
        auto* input = gallery->FindChild("NameInput")->GetComponent<InputField>();
        input->ActivateInputField();
        input->SetCaret(2);
        input->SetCaret(5, true);

        Graphics::BeginFrame();
        CameraRender cam;
        cam.clear = ClearMode::SolidColor;
        cam.backgroundColor = Color(0, 0, 0);
        // The render list is empty, so this pass only clears to black, and the widgets are then
        // drawn on top. Bright pixels counted later therefore come from the widgets.
        Graphics::RenderCamera(cam, RenderList());
        widgets.Render();
        Graphics::EndFrame();
        EXPECT_GT(Graphics::stats().uiQuads, 300);
        auto frame = Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        const std::filesystem::path out = std::filesystem::path(RS_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(out);
        EXPECT_TRUE(frame->SavePng((out / "ui_gallery.png").string()));
        window->Present();

        // Not blank: the background colour and plenty of others.
        int bright = 0;
        // Every fourth pixel in both directions is enough here: a 1280×720 frame gives 320 × 180 =
        // 57600 samples. One counts as bright when its channels average above 0.8.
        for (int y = 0; y < frame->height(); y += 4) {
            for (int x = 0; x < frame->width(); x += 4) {
                const Color c = frame->GetPixel(x, y);
                bright += c.r + c.g + c.b > 2.4f ? 1 : 0;
            }
        }
        EXPECT_GT(bright, 200);
        // The title's white glyphs are where its rectangle is, and the dark background just
        // below the panels has none.
        const Rect title = gallery->FindChild("Title")->GetComponent<RectTransform>()->screenRect();
        int glyphPixels = 0;
        // The title's box is scanned pixel by pixel, using its screen coordinates directly as
        // pixel coordinates, so the capture must share their origin and scale.
        for (int y = static_cast<int>(title.yMin()); y < static_cast<int>(title.yMax()); ++y) {
            for (int x = static_cast<int>(title.xMin()); x < static_cast<int>(title.xMax()); ++x) {
                const Color c = frame->GetPixel(x, y);
                glyphPixels += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f ? 1 : 0;
            }
        }
        EXPECT_GT(glyphPixels, 1500);
        int strayPixels = 0;
        // A strip of 6 rows by 280 columns around the middle, x = 640. A single near-white pixel
        // in it fails the test, which catches text drawn away from its rectangle.
        for (int y = 2; y < 8; ++y) {
            for (int x = 500; x < 780; ++x) {
                const Color c = frame->GetPixel(x, y);
                strayPixels += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f ? 1 : 0;
            }
        }
        EXPECT_EQ(strayPixels, 0);
    }
    Graphics::Shutdown();
}

}  // namespace
}  // namespace engine
