// The game's widget gallery: loads headless with every game widget set up and working, and
// renders under a virtual display into test-output/ui_gallery_game.png.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "UiHarness.h"
#include "engine/platform/Window.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/input/TouchControls.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/GridControl.h"
#include "game/ui/LoadingController.h"
#include "game/ui/UIMessage.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::kDt;
using testing::Target;

// Lays the widgets out before each frame's handlers, as the frame loop's widget step does.
class WidgetStep : public engine::FrameSystem {
public:
    explicit WidgetStep(engine::WidgetSystem& w) : _w(w) {}
    void PollInput() override { _w.PollInput(); }

private:
    // Only borrowed, so the widget system must outlive this step.
    engine::WidgetSystem& _w;
};

// The gallery scene with its widgets in use: a dialog, animating bars, a timed action, a grid
// of scores, a message, the medic count, the stick pushed ahead and markers over three objects
// flying across the view.
class GameGallery {
public:
    // The component types and widget assets are registered before LoadSceneInto, because the scene
    // file is made of them. The clock is reset so that each gallery starts from the same time. A
    // failed load is kept in `loaded` instead of stopping here, and the tests check it before they
    // call Populate.
    explicit GameGallery(engine::AssetDatabase& db) : _db(db) {
        engine::RegisterWidgetComponents();
        engine::RegisterWidgetAssets(db);
        RegisterGameComponents();
        engine::Clock::Reset();
        InputManager::Initialize();
        db.Serve(world);
        loop.AddSystem(step);
        scene = &world.CreateScene("ui_gallery_game");
        world.SetActiveScene(*scene);
        loaded = db.LoadSceneInto(world, *scene);
        root = scene->FindRoot("GameGallery");
        // The markers are placed through this view, 50 units up and with the same 1280 by 720 size
        // the tests give the screen.
        view.position = {0, 50, 0};
        view.fieldOfView = 60.0f;
        view.screenSize = {1280, 720};
    }
    // Needs a loaded scene, as it goes through `root`. Callers pass the result through Deref
    // before using it.
    SceneObject* Find(std::string_view name) { return Deref(root).FindChild(name); }

    // Call it once, after checking `loaded` and `root`. The first two steps have to come before
    // the rest, since the widgets are reached through their `active` pointers and the stick's rest
    // position is read further down.
    void Populate() {
        loop.Step(kDt);  // started: the HUD is ready and has hidden the stick and the medic
        Deref(Joystick::active).SetVisibility(true);
        Deref(UIMedic::active).SetVisibility(true);
        loop.Step(kDt);  // the stick, shown again, starts and finds its rest position
        DialogBox::Show("Leave the match?\nYour progress is kept.", DialogButton::YesNo);
        Deref(UIHealth::active).ApplyDecrease(100.0f, 62.0f);
        Deref(UIArmor::active).ApplyIncrease(20.0f, 45.0f);
        Deref(UILoading::active)
            .StartLoading(3.0f, "Reloading rockets", LoadingAction::ReloadRocket);
        auto* grid = Deref(Find("Grid")).GetComponent<GridControl>();
        const char* names[] = {"Maverick", "Iceman", "Viper", "Jester", "Goose"};
        // The rows count up in rank from 1 to 5 and down in kills: 12, 10, 8, 6, 4, with 0 to 4
        // deaths.
        for (int i = 0; i < 5; ++i) {
            Deref(grid).AddRow({{"rank", std::int64_t{i + 1}},
                                {"name", std::string(names[i])},
                                {"kills", std::int64_t{12 - 2 * i}},
                                {"deaths", std::int64_t{i}}},
                               std::string(names[i]));
        }
        Deref(UIMessage::active).Show("Level 2", engine::Color(1.0f, 0.8f, 0.2f));
        Deref(UIMedic::active).UpdateUI(2);
        Joystick& stick = Deref(Joystick::active);
        // Places the stick 28 to the right of and 36 above its rest position, then updates the
        // axes by hand, because no pointer is dragging it.
        stick.transform().SetPosition(stick.startPosition() + Vector3(28, 36, 0));
        stick.UpdateVirtualAxes(stick.transform().position());
        UIScreen& markers = Deref(UIScreen::active);
        const struct {
            Vector3 at;
            const char* name;
            engine::Color color;
            bool enemy;
        } objects[] = {{{-45, 18, 150}, "Viper", engine::Color(1.0f, 0.35f, 0.3f), true},
                       {{0, 0, 170}, "AA gun", engine::Color(1.0f, 0.6f, 0.2f), true},
                       {{40, 12, 160}, "Goose", engine::Color(0.4f, 0.8f, 1.0f), false}};
        for (const auto& o : objects) {
            SceneObject* obj = world.CreateObject(o.name);
            obj->transform().SetPosition(o.at);
            auto* t = obj->AddComponent<Target>();
            t->enemy = o.enemy;
            // The view makes this a comparison of text; comparing the two plain pointers would
            // compare addresses.
            t->playerHeli = std::string_view(o.name) != "AA gun";
            t->health = o.enemy ? 45.0f : 90.0f;
            // The world's objects own their targets; this list only borrows them for the loop
            // below.
            targets.push_back(t);
            markers.CreateObject(t, o.name, o.color, true, true, true);
        }
        // Forty steps of 0.25 carry each object 10 units to the right, so Viper goes from -45 to
        // -35. In each round the objects move first, then the markers are placed from the new
        // positions, and only then does the frame run.
        for (int i = 0; i < 40; ++i) {
            for (Target* t : targets) {
                t->transform().SetPosition(t->transform().position() + Vector3(0.25f, 0, 0));
            }
            markers.UpdateObjects(view);
            loop.Step(kDt);
        }
        // The list is opened last and no frame follows it here, so Refresh is what brings the
        // widgets up to date with it.
        Deref(Deref(Find("Region")).GetComponent<engine::Dropdown>()).Show();
        widgets.Refresh();
    }

    engine::AssetDatabase& _db;
    // The order of these members matters: the loop and the widgets are built on the world, and the
    // step on the widgets. Destruction runs the other way round, so nothing outlives what it
    // refers to.
    engine::World world;
    engine::FrameLoop loop{world};
    engine::WidgetSystem widgets{world};
    WidgetStep step{widgets};
    engine::Scene* scene = nullptr;
    SceneObject* root = nullptr;
    bool loaded = false;
    engine::CameraView view;
    std::vector<Target*> targets;
};

TEST(GalleryGame, SetsUpEveryGameWidgetHeadless) {
    // The same size as the gallery's view, set before the scene is loaded so that layout and
    // markers agree. It is also the size the leak check expects to find after a test.
    engine::Screen::SetSize(1280, 720);
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    GameGallery g(db);
    ASSERT_TRUE(g.loaded);
    // Each load error is added as a failure that does not stop the test, so one run lists all of
    // them.
    for (const engine::LoadError& e : db.errors()) {
        ADD_FAILURE() << e.ToString();
    }
    ASSERT_NE(g.root, nullptr);
    g.Populate();
    EXPECT_TRUE(DialogBox::isShowing());
    EXPECT_TRUE(Deref(UIHealth::active).isRunning());
    EXPECT_TRUE(Deref(UILoading::active).IsActive(LoadingAction::ReloadRocket));
    EXPECT_EQ(Deref(UIScreen::active).objects.size(), 3u);
    EXPECT_TRUE(Deref(UIMessage::active).isShowing());
    EXPECT_TRUE(UIControl::isOpen(Deref(Deref(g.Find("Region")).GetComponent<engine::Dropdown>())));
    EXPECT_TRUE(Game::isUIReady());
    // The draw list is filled without a window or a graphics device, so even a headless run can
    // tell that the widgets produce something to draw.
    EXPECT_GT(g.widgets.drawList().quadCount(), 200u);
    // The dialog's first button answers a click.
    int answer = 0;
    // The dialog shown in Populate had no callback, so this one is shown to have an answer to look
    // at.
    DialogBox::Show("Again?", DialogButton::YesNo, [&](int b) { answer = b; });
    g.loop.Step(kDt);
    for (int i = 0; i < 30; ++i) {
        g.loop.Step(kDt);
    }
    // Closes the list left open by Populate so that it cannot take the click, then refreshes the
    // layout before the button's rectangle is read.
    Deref(Deref(g.Find("Region")).GetComponent<engine::Dropdown>()).Hide();
    g.widgets.Refresh();
    const engine::Rect r =
        Deref(Deref(g.Find("btn1")).GetComponent<engine::RectTransform>()).screenRect();
    // A click is two samples at the same point: pressed and held in the first, released and no
    // longer held in the second. They go in as two calls, as they would on two frames.
    engine::PointerSample s;
    s.position = r.center();
    s.pressed = s.held = true;
    g.widgets.ProcessPointers(std::span<const engine::PointerSample>(&s, 1));
    s.pressed = s.held = false;
    s.released = true;
    g.widgets.ProcessPointers(std::span<const engine::PointerSample>(&s, 1));
    EXPECT_EQ(answer, 1);
}

TEST(GalleryGameRender, DrawsTheGameWidgetsWithTheirLabels) {
    // Keeps Mesa's software driver loaded to the end, so the leak checker of sanitizer builds
    // can name (and skip) what the driver keeps for the life of the process.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;
    engine::WindowOptions options;
    options.title = "game gallery";
    options.resizable = false;
    auto window = engine::Window::Open(options);
    if (!window) {
        GTEST_SKIP() << "no display";
    }
    // Comes after the window is open, since OpenGL calls need the context that belongs to it.
    ASSERT_TRUE(engine::Graphics::Initialize(engine::GraphicsDevice::OpenGL));
    // Opening a window sets the screen's size, so the size the gallery's view counts on is put
    // back here.
    engine::Screen::SetSize(1280, 720);
    {
        // The inner block destroys the gallery and its assets before Graphics::Shutdown, while the
        // graphics they may have used are still up. The window, declared outside, lasts longer
        // than both.
        engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
        GameGallery g(db);
        ASSERT_TRUE(g.loaded);
        g.Populate();
        // Done after Populate, with no frame stepped afterwards, so the picture shows the field in
        // use with its caret at position 8.
        auto& input = Deref(Deref(g.Find("Name")).GetComponent<engine::InputField>());
        input.ActivateInputField();
        input.SetCaret(8);

        engine::Graphics::BeginFrame();
        engine::CameraRender cam;
        cam.clear = engine::ClearMode::SolidColor;
        cam.backgroundColor = engine::Color(0, 0, 0);
        // The render list is empty, so the camera does no more than clear the frame to black.
        // Whatever is lit in the picture was therefore drawn by the widgets.
        engine::Graphics::RenderCamera(cam, engine::RenderList());
        g.widgets.Render();
        engine::Graphics::EndFrame();
        auto frame = engine::Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        const std::filesystem::path out = std::filesystem::path(RS_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(out);
        EXPECT_TRUE(frame->SavePng((out / "ui_gallery_game.png").string()));
        window->Present();

        // Not blank: plenty of colours beside the background.
        int lit = 0;
        // Looks at every fourth pixel both ways, which is 320 x 180 = 57600 samples at 1280 by
        // 720, so 800 is about 1.4 percent of them. A sample counts when its channels add up to
        // more than 1.2: white gives 3.0, pure green only 1.0.
        for (int y = 0; y < frame->height(); y += 4) {
            for (int x = 0; x < frame->width(); x += 4) {
                const engine::Color c = frame->GetPixel(x, y);
                lit += c.r + c.g + c.b > 1.2f ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 800);
        // The title's white glyphs are inside its rectangle.
        const engine::Rect title =
            Deref(Deref(g.Find("Title")).GetComponent<engine::RectTransform>()).screenRect();
        int glyphPixels = 0;
        // Every pixel of the title is read this time, as glyph strokes are thin. The rectangle's
        // coordinates go straight into GetPixel, so the two must share one origin and scale.
        for (int y = static_cast<int>(title.yMin()); y < static_cast<int>(title.yMax()); ++y) {
            for (int x = static_cast<int>(title.xMin()); x < static_cast<int>(title.xMax()); ++x) {
                const engine::Color c = frame->GetPixel(x, y);
                glyphPixels += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f ? 1 : 0;
            }
        }
        EXPECT_GT(glyphPixels, 1200);
        // The health bar's green fill is drawn.
        const engine::Rect health =
            Deref(Deref(g.Find("Health")).GetComponent<engine::RectTransform>()).screenRect();
        int green = 0;
        // Walks a single row through the middle of the bar, from 4 pixels inside its left edge to
        // its centre. More than 100 green pixels can only be found if the bar is over 208 pixels
        // wide.
        for (int x = static_cast<int>(health.xMin()) + 4; x < static_cast<int>(health.center().x);
             ++x) {
            const engine::Color c = frame->GetPixel(x, static_cast<int>(health.center().y));
            green += c.g > 0.6f && c.r < 0.5f ? 1 : 0;
        }
        EXPECT_GT(green, 100);
    }
    engine::Graphics::Shutdown();
}

}  // namespace
}  // namespace game
