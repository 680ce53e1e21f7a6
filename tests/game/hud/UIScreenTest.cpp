/*
 * Checks two parts of the HUD against a live scene: the markers that UIScreen draws over world
 * objects, and the widgets that Game::UIReady shows or hides. The marker tests add targets to a
 * harness world, create markers for them, move or change the targets, then call UpdateObjects with
 * a fixed camera and read the result back from the scene. The mode tests build the widgets by
 * hand, set the game mode and online state, and call Game::UIReady directly. Game's mode and ready
 * flag are static state shared between tests, so they are reset around the tests that depend on
 * them.
 */
#include <gtest/gtest.h>

#include "../support/OnlineSeam.h"
#include "../ui/UiHarness.h"
#include "game/core/Game.h"
#include "game/hud/UIScreen.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/ui/BarController.h"
#include "game/ui/Gauges.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::Must;
using testing::UiHarness;

using testing::Target;

class UIScreenTest : public ::testing::Test {
protected:
    // The panel stays inactive while its component is added and its fields are filled, so the
    // template paths and draw limits are in place before it is switched on and the first frame
    // runs. The ready flag is cleared first; otherwise a value left by an earlier test could hide
    // a panel that never set it.
    void SetUp() override {
        Game::isUIReady() = false;
        SceneObject* panel = h.Ui("Markers", nullptr, {1280, 720});
        panel->SetActive(false);
        screen = panel->AddComponent<UIScreen>();
        screen->prefScreenObj = "UI/ScreenMarker";
        screen->prefScreenPointer = "UI/ScreenPointer";
        screen->drawHeight = 1.0f;
        screen->drawDistance = 300.0f;
        panel->SetActive(true);
        h.Frame();
        // The camera sits at the origin and its screen size equals the panel's, so projected
        // points compare directly with marker rectangles, and a target's z is its distance when x
        // and y are zero.
        view.position = {0, 0, 0};
        view.fieldOfView = 60.0f;
        view.screenSize = {1280, 720};
    }
    Target* MakeTarget(Vector3 at) {
        SceneObject* o = h.world.CreateObject("Target");
        o->transform().SetPosition(at);
        return o->AddComponent<Target>();
    }
    UiHarness h;
    UIScreen* screen = nullptr;
    engine::CameraView view;
};

TEST_F(UIScreenTest, StartingTheMarkerPanelMakesTheHudReady) {
    EXPECT_EQ(UIScreen::active, screen);
    EXPECT_TRUE(Game::isUIReady());
}

// Over 30 steps the first target goes from x -20 to 10 and climbs to y 15, while the second goes
// from x 20 to -25, so a marker that stayed put or followed the other target would fail.
TEST_F(UIScreenTest, MarkersFollowMovingObjects) {
    Target* a = MakeTarget({-20, 0, 100});
    Target* b = MakeTarget({20, 5, 150});
    ScreenObject* ma = screen->CreateObject(a, "Alpha", engine::Color::green(), true, true, true);
    ASSERT_NE(ma, nullptr);
    screen->CreateObject(b, "Bravo", engine::Color::red(), true, true, false);
    for (int frame = 0; frame < 30; ++frame) {
        a->transform().SetPosition(a->transform().position() + Vector3(1.0f, 0.5f, 0));
        b->transform().SetPosition(b->transform().position() + Vector3(-1.5f, 0, 0));
        screen->UpdateObjects(view);
        h.Frame();
        for (std::size_t i = 0; i < 2; ++i) {
            const ScreenObject& so = screen->objects[i];
            const auto* t = dynamic_cast<const Target*>(so.obj.get());
            ASSERT_NE(t, nullptr);
            // The marker hangs above the target: its position raised by its own height plus 1.0,
            // the drawHeight given in SetUp.
            const Vector3 expected = view.WorldToScreenPoint(t->transform().position() +
                                                             Vector3(0, t->height() + 1.0f, 0));
            const engine::Rect r = Must(so.transform).screenRect();
            EXPECT_NEAR(r.center().x, expected.x, 0.5f) << frame;
            EXPECT_NEAR(r.yMin(), expected.y, 0.5f) << frame;  // pivot at the bottom centre
        }
    }
    EXPECT_EQ(Must(screen->objects[0].name).text, "Alpha");
    EXPECT_EQ(Must(screen->objects[0].name).color, engine::Color::green());
    // The last argument of CreateObject decides whether the health bar shows: true for Alpha,
    // false for Bravo.
    EXPECT_TRUE(Must(screen->objects[0].health).object().activeSelf());
    EXPECT_FALSE(Must(screen->objects[1].health).object().activeSelf());
}

// A second request for the same object returns the existing marker and ignores the new name and
// flags, so the image stays enabled although the second call passes false.
TEST_F(UIScreenTest, CreatingTwiceKeepsTheFirstMarker) {
    Target* a = MakeTarget({0, 0, 100});
    ScreenObject* first = screen->CreateObject(a, "One", engine::Color::green(), true, true, true);
    ScreenObject* second =
        screen->CreateObject(a, "Two", engine::Color::red(), false, false, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(screen->objects.size(), 1u);
    EXPECT_EQ(Must(first->name).text, "One");
    EXPECT_TRUE(Must(first->image).enabled());
}

TEST_F(UIScreenTest, AnEmptyNameHidesTheNameText) {
    Target* a = MakeTarget({0, 0, 100});
    ScreenObject* m = screen->CreateObject(a, "", engine::Color::white(), true, false, true);
    EXPECT_FALSE(Must(m->name).object().activeSelf());
}

// A pointer needs an enemy that is not a player's helicopter: the gun gets one, the enemy
// helicopter and the friendly target do not.
TEST_F(UIScreenTest, EnemyGroundTargetsGetAPointerAndEnemyPlayersDoNot) {
    Target* gun = MakeTarget({0, 0, 100});
    gun->enemy = true;
    Target* heli = MakeTarget({10, 0, 100});
    heli->enemy = true;
    heli->playerHeli = true;
    Target* friendly = MakeTarget({-10, 0, 100});
    ScreenObject* mg = screen->CreateObject(gun, "Gun", engine::Color::red(), true, true, true);
    EXPECT_TRUE(mg->pointer);
    EXPECT_FLOAT_EQ(Deref(Must(mg->pointer).GetComponent<engine::Graphic>()).color.a, 0.6f);
    EXPECT_FALSE(
        screen->CreateObject(heli, "Heli", engine::Color::red(), true, true, true)->pointer);
    EXPECT_FALSE(
        screen->CreateObject(friendly, "Mate", engine::Color::blue(), true, true, true)->pointer);
    // The pointer sits at the centre and spins.
    h.Frame();
    screen->UpdateObjects(view);
    const engine::RectTransform& p = Must(screen->objects[0].pointer);
    // The pointer is placed on the target's centre, unlike the marker, which uses the raised point
    // above it.
    const Vector3 c = view.WorldToScreenPoint(gun->centerPosition());
    EXPECT_NEAR(p.screenPosition().x, c.x, 0.5f);
    EXPECT_GT(p.transform().localEulerAngles().z, 0.0f);
}

TEST_F(UIScreenTest, DeadOrDistantObjectsLoseTheirMarkerUntilTheyComeBack) {
    Target* a = MakeTarget({0, 0, 100});
    a->enemy = true;
    ScreenObject* m = screen->CreateObject(a, "A", engine::Color::red(), true, true, true);
    a->health = 25.0f;
    screen->UpdateObjects(view);
    EXPECT_TRUE(m->visibility());
    EXPECT_FLOAT_EQ(Must(m->health).percent(), 25.0f);
    a->alive = false;
    screen->UpdateObjects(view);
    EXPECT_FALSE(m->visibility());
    EXPECT_FALSE(Must(m->pointer).object().activeSelf());
    // Moved out of range before being revived, so at 400 against a limit of 300 distance alone
    // keeps the marker hidden.
    a->transform().SetPosition({0, 0, 400});
    a->alive = true;
    screen->UpdateObjects(view);
    EXPECT_FALSE(m->visibility());  // alive, but beyond drawDistance
    a->transform().SetPosition({0, 0, 200});
    screen->UpdateObjects(view);
    EXPECT_TRUE(m->visibility());
    EXPECT_TRUE(Must(m->pointer).object().activeSelf());
    // At 50 units the target is well within drawDistance, so only its place behind the camera can
    // hide the marker.
    a->transform().SetPosition({0, 0, -50});  // behind the camera
    screen->UpdateObjects(view);
    EXPECT_FALSE(m->visibility());
}

// Covers both ways a marker goes: an explicit RemoveObject, which may be repeated without harm,
// and a destroyed target, whose entry is gone after the next UpdateObjects. The last frame runs
// before the panel's children are counted.
TEST_F(UIScreenTest, RemovingOrDestroyingTheObjectDropsItsMarker) {
    Target* a = MakeTarget({0, 0, 100});
    a->enemy = true;
    Target* b = MakeTarget({5, 0, 100});
    screen->CreateObject(a, "A", engine::Color::red(), true, true, true);
    screen->CreateObject(b, "B", engine::Color::red(), true, true, true);
    screen->RemoveObject(a);
    screen->RemoveObject(a);
    EXPECT_EQ(screen->FindObject(a), nullptr);
    h.world.Destroy(&b->object());
    h.Frame();
    screen->UpdateObjects(view);
    EXPECT_TRUE(screen->objects.empty());
    h.Frame();
    EXPECT_EQ(screen->transform().childCount(), 0u);
}

// CreateObject returns null in both cases, so callers must check the result before using it.
TEST_F(UIScreenTest, ObjectsThatAreNoTargetsOrAMissingTemplateMakeNoMarker) {
    SceneObject* plain = h.world.CreateObject("Plain");
    auto* c = plain->AddComponent<engine::Spinner>();
    EXPECT_EQ(screen->CreateObject(c, "x", engine::Color::white(), true, true, true), nullptr);
    screen->prefScreenObj = "UI/NoSuchMarker";
    EXPECT_EQ(
        screen->CreateObject(MakeTarget({0, 0, 10}), "x", engine::Color::white(), true, true, true),
        nullptr);
}

// --- the HUD widgets the mode needs ----------------------------------------------------------

TEST(UIReadyTest, ShowsAndHidesTheHudWidgetsByMode) {
    struct Case {
        GameMode mode;
        bool online;
        bool zoomShown;
    };
    // Zoom and free view are hidden only in HeliRun, whether or not the game is online; the ping
    // display follows the online flag instead.
    const Case cases[] = {{GameMode::Training, false, true},
                          {GameMode::HeliRun, false, false},
                          {GameMode::Solo, true, true},
                          {GameMode::None, false, true}};
    for (const Case& c : cases) {
        UiHarness h;
        // The key is assigned while the button is inactive, so it is already set when the button
        // is switched on.
        auto addButton = [&](Key key, const char* name) {
            SceneObject* o = h.Ui(name);
            o->SetActive(false);
            o->AddComponent<VirtualButton>()->key = key;
            o->SetActive(true);
            return o;
        };
        SceneObject* zoom = addButton(Key::Zoom, "Zoom");
        SceneObject* freeView = addButton(Key::FreeViewing, "FreeView");
        SceneObject* medic = addButton(Key::Repair, "Medic");
        medic->AddComponent<UIMedic>();
        SceneObject* ping = h.Ui("Ping");
        ping->AddComponent<Ping>();
        // Starts in the opposite state to the one expected, so the check passes only if UIReady
        // changes it. The throttle below starts hidden for the same reason.
        ping->SetActive(!c.online);
        // The joystick sits on the child knob, yet it is the parent area that must end up hidden.
        SceneObject* area = h.Ui("StickArea");
        h.Ui("Knob", area)->AddComponent<Joystick>();
        SceneObject* throttle = h.Ui("Throttle");
        throttle->AddComponent<Throttle>();
        throttle->SetActive(false);

        Game::gameMode() = c.mode;
        // Declared after the harness, so it is destroyed first at the end of the pass, while the
        // world it was given still exists.
        const test::OnlineSeam seam(h.world, c.online);
        Game::UIReady();
        EXPECT_TRUE(Game::isUIReady());
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(zoom->activeSelf(), c.zoomShown) << mode;
        EXPECT_EQ(freeView->activeSelf(), c.zoomShown) << mode;
        EXPECT_FALSE(medic->activeSelf()) << mode;
        EXPECT_EQ(ping->activeSelf(), c.online) << mode;
        EXPECT_FALSE(area->activeSelf()) << mode;
        EXPECT_TRUE(throttle->activeSelf()) << mode;
    }
    Game::gameMode() = GameMode::None;
}

TEST(UIReadyTest, AHudWithoutTheWidgetsIsFine) {
    UiHarness h;
    Game::gameMode() = GameMode::HeliRun;
    Game::UIReady();
    EXPECT_TRUE(Game::isUIReady());
    Game::gameMode() = GameMode::None;
}

}  // namespace
}  // namespace game
