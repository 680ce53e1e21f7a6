/*
 * Drives the camera rig through scripted touches, mouse input and target movement, and checks
 * where the rig and its camera end up. Tests set up the rig first, then activate it and run one
 * frame so that it settles on its target before input arrives. Input is queued for the next frame
 * and takes effect when that frame runs, so a drag needs one frame for the touch down and another
 * for the move. Expected values are worked out from screen size, sensitivity and frame time. The
 * rest covers wall avoidance, blocked touches and the static view queries.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraHarness.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "game/core/GameMode.h"
#include "game/core/UIElement.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using testing::CameraHarness;

TEST(CameraController, FollowJumpsToTheTargetAndTakesItsHeadingUnlessStatic) {
    for (bool isStatic : {false, true}) {
        CameraHarness h;
        CameraController* rig = h.MakeRig();
        // A static rig still jumps to the target's position but keeps its own heading, so its yaw
        // stays 0 while the target faces 90.
        rig->isStatic = isStatic;
        rig->cameraFOV = 40.0f;
        h.target->transform().SetPosition({5, 1, 2});
        h.target->transform().SetRotation(Quaternion::Euler(0, 90, 0));
        h.Activate();
        h.Frame();
        EXPECT_TRUE(rig->transform().position() == Vector3(5, 1, 2)) << isStatic;
        EXPECT_NEAR(rig->fieldOfView(), 40.0f, 1e-4f) << "set at once when following";
        const float yaw = h.rigAngles().y;
        EXPECT_NEAR(yaw, isStatic ? 0.0f : 90.0f, 1e-3f) << isStatic;
    }
}

TEST(CameraController, FieldOfViewMovesTowardTheWantedOne) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    rig->cameraFOV = 60.0f;
    h.Activate();
    h.Frame();
    // Changed after the first frame, because that frame takes over the wanted value at once. From
    // here on the change is gradual.
    rig->cameraFOV = 40.0f;
    h.Frame();
    const float first = rig->fieldOfView();
    // Each frame closes a share of dt * 5 of the remaining gap. With 20 degrees to go, the first
    // step is 100 * dt degrees.
    EXPECT_NEAR(first, 60.0f + (40.0f - 60.0f) * CameraHarness::kDt * 5.0f, 1e-3f);
    h.Frames(300);
    EXPECT_NEAR(rig->fieldOfView(), 40.0f, 0.01f);
}

TEST(CameraController, FollowHeightRaisesTheRigAndSmoothFollowTrails) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    rig->followHeight = 3.0f;
    rig->smoothFollow = true;
    rig->followSpeed = 6.0f;
    h.Activate();
    h.Frame();
    h.target->transform().SetPosition({10, 0, 0});
    h.Frame();
    const Vector3 p = rig->transform().position();
    // Only one frame has run since the target moved, so x has covered a single share of dt * 6 of
    // the 10 units.
    EXPECT_NEAR(p.x, 10.0f * CameraHarness::kDt * 6.0f, 1e-3f);
    // The height has had two frames. With a share f = dt * 6, the first gives 3f and the second
    // adds f of what remains, (3 - 3f) * f, which sums to 3f * (2 - f).
    EXPECT_NEAR(p.y, 3.0f * CameraHarness::kDt * 6.0f * (2.0f - CameraHarness::kDt * 6.0f), 1e-3f);
    h.Frames(600);
    EXPECT_TRUE(rig->transform().position() == Vector3(10, 3, 0));
}

// A wall between the rig and its wanted camera point, on a layer the camera sees.
class CameraCollision : public ::testing::Test {
protected:
    void SetUp() override {
        rig = h.MakeRig();
        rig->detectCollisions = true;
        // With no camera height, the line from the rig to the camera runs along the z axis and
        // straight through the wall.
        rig->cameraHeight = 0.0f;
        h.camera().SetLocalPosition({0, 0, -10});
        wall = h.world->CreateObject("Wall");
        wall->SetLayer(CollisionLayer::ObjCam);
        // The wall is 1 unit thick and centred on z = -5, so it fills -5.5 to -4.5, between the
        // rig at 0 and the camera's wanted place at -10.
        wall->transform().SetPosition({0, 0, -5});
        wall->AddComponent<engine::BoxCollider>()->size = {20, 20, 1};
        h.Activate();
    }
    // This is the world position. The rig stays at the origin in these tests, so it equals the
    // camera's offset from the rig.
    float cameraZ() const { return h.camera().position().z; }

    CameraHarness h;
    engine::SceneObject* wall = nullptr;
    CameraController* rig = nullptr;
};

TEST_F(CameraCollision, GlidesToHalfAUnitInFrontOfTheWallThenSnapsWithinATenth) {
    h.Frame();
    // The wall's face is at z = -4.5; the camera is brought to -4.0, gliding from -10.
    const float firstStep = -10.0f + 6.0f * CameraHarness::kDt * 10.0f;
    // The gap from -10 to -4 is 6 units, and one frame covers a share of dt * 10 of it.
    EXPECT_NEAR(cameraZ(), firstStep, 1e-3f);
    // Gliding alone would creep up on the goal; the snap ends the glide once within 0.1.
    float last = cameraZ();
    bool snapped = false;
    // The loop ends at the snap. The limit of 200 frames makes a camera that never arrives fail
    // the assertion below and not hang the test.
    for (int i = 0; i < 200 && !snapped; ++i) {
        h.Frame();
        EXPECT_GE(cameraZ(), last - 1e-5f) << "moves only toward the goal";
        last = cameraZ();
        const float d = std::fabs(cameraZ() + 4.0f);
        snapped = d < 1e-5f;
        if (!snapped) {
            // A glide without a snap would pass through ever smaller distances. The bound sits
            // slightly under the tenth at which the snap is expected, to leave some margin.
            EXPECT_GT(d, 0.08f) << "never creeps within a tenth without snapping";
        }
    }
    ASSERT_TRUE(snapped);
    const float settled = cameraZ();
    h.Frame();
    // An exact comparison, so that a camera resting at the wall does not jitter between frames.
    EXPECT_EQ(cameraZ(), settled);
}

TEST_F(CameraCollision, GlidesBackOutWhenTheWallNoLongerBlocks) {
    // Enough frames for the camera to have snapped in front of the wall, so the way back starts
    // from a known place.
    h.Frames(120);
    ASSERT_NEAR(cameraZ(), -4.0f, 1e-4f);
    wall->SetActive(false);
    h.Frame();
    EXPECT_LT(cameraZ(), -4.0f);
    EXPECT_GT(cameraZ(), -10.0f) << "glides, does not jump";
    h.Frames(200);
    EXPECT_NEAR(cameraZ(), -10.0f, 1e-5f);
}

TEST_F(CameraCollision, LayersTheCameraDoesNotSeeDoNotPullItIn) {
    wall->SetLayer(CollisionLayer::ObjBullet);
    // The collider already exists with the old layer from the set-up. It is rebuilt, and frames
    // are run, so that the physics world sees the new one.
    wall->GetComponent<engine::BoxCollider>()->Rebuild();
    h.Frames(2);
    EXPECT_NEAR(cameraZ(), -10.0f, 1e-5f);
}

TEST(CameraController, PitchStaysWithinItsLimitsWhateverTheDrag) {
    struct Case {
        const char* name;
        bool touch;
        Vector2 motion;  // per frame: pixels of drag, or mouse motion
    };
    const std::vector<Case> cases = {
        {"touch drag far up", true, {0, 400}},
        {"touch drag far down", true, {0, -400}},
        {"mouse far up", false, {0, 300}},
        {"mouse far down", false, {0, -300}},
    };
    for (const Case& c : cases) {
        CameraHarness h(c.touch);
        CameraController* rig = h.MakeRig();
        h.Activate();
        h.Frame();
        // Starts in the middle of the screen. After 20 steps of 400 pixels the finger is far
        // outside the 720 pixel height, so the limits must hold for positions no real finger
        // reaches.
        Vector2 finger(640, 360);
        if (c.touch) {
            h.device.TouchDown(h.nextFrame(), 0, finger);
            h.Frame();
        }
        // Both extremes are tracked over every frame, since looking at the final angle alone would
        // miss a brief overshoot.
        float lowest = 1e9f;
        float highest = -1e9f;
        for (int i = 0; i < 20; ++i) {
            if (c.touch) {
                finger += c.motion;
                h.device.TouchMove(h.nextFrame(), 0, finger);
            } else {
                h.device.MoveMouseBy(h.nextFrame(), c.motion);
            }
            h.Frame();
            lowest = std::min(lowest, h.rigAngles().x);
            highest = std::max(highest, h.rigAngles().x);
        }
        EXPECT_GE(lowest, rig->rotationUpLimit - 1e-3f) << c.name;
        EXPECT_LE(highest, rig->rotationDownLimit + 1e-3f) << c.name;
        // Dragging or moving up looks up, toward the (negative) upper limit.
        const float bound = c.motion.y > 0 ? rig->rotationUpLimit : rig->rotationDownLimit;
        // Staying within the limits is not enough, because a view that never moved would pass too.
        // The drag must also arrive at the limit it heads for.
        EXPECT_NEAR(h.rigAngles().x, bound, 1e-2f) << c.name << " reaches its limit";
    }
}

// Turning is measured as a share of the screen, here 1280 by 720 pixels, so 128 pixels across and
// 72 pixels up are a tenth each.
TEST(CameraController, TouchDragTurnsBySensitivityAcrossTheScreen) {
    CameraHarness h(true);
    CameraController* rig = h.MakeRig();
    h.Activate();
    h.Frame();
    h.device.TouchDown(h.nextFrame(), 0, {100, 300});
    h.Frame();
    // A tenth of the width at sensitivity 3: 180 * 3 / 10 = 54 degrees of yaw.
    h.device.TouchMove(h.nextFrame(), 0, {100 + 128, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 54.0f, 1e-2f);
    // A tenth of the height up pitches up by 90 * 3 / 10 = 27 degrees.
    h.device.TouchMove(h.nextFrame(), 0, {100 + 128, 300 + 72});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().x, -27.0f, 1e-2f);
    // The angles above hold for the normal mode's sensitivity of 3, so the test confirms that the
    // drag did not change the mode.
    EXPECT_EQ(rig->rotationMode(), RotationMode::Normal);
}

TEST(CameraController, ChangingTheModeDuringADragReanchorsWithoutAJump) {
    CameraHarness h(true);
    CameraController* rig = h.MakeRig();
    h.Activate();
    h.Frame();
    h.device.TouchDown(h.nextFrame(), 0, {100, 300});
    h.Frame();
    h.device.TouchMove(h.nextFrame(), 0, {228, 300});
    h.Frame();
    const float before = h.rigAngles().y;
    rig->SetRotationMode(RotationMode::Zoom);
    // The first move after a mode change only sets the new anchor, at x = 229. Applying the new
    // sensitivity to the whole drag from x = 100 would turn the view back suddenly.
    h.device.TouchMove(h.nextFrame(), 0, {229, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, before, 1e-3f) << "the view does not jump";
    // From the new anchor at zoom sensitivity 2: another tenth of the width turns 36 degrees.
    h.device.TouchMove(h.nextFrame(), 0, {229 + 128, 300});
    h.Frame();
    // 180 * 2 / 10 = 36 degrees, counted from the anchor at 229 and added to the yaw reached
    // before the change.
    EXPECT_NEAR(h.rigAngles().y, before + 36.0f, 1e-2f);
}

TEST(CameraController, ASecondFingerNeverTakesOverADragItDidNotBegin) {
    CameraHarness h(true);
    h.MakeRig();
    h.Activate();
    h.Frame();
    h.device.TouchDown(h.nextFrame(), 0, {100, 300});
    // Both fingers go down in the same frame, and the first one owns the drag from then on.
    h.device.TouchDown(h.nextFrame(), 1, {600, 300});
    h.Frame();
    h.device.TouchMove(h.nextFrame(), 1, {900, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 0.0f, 1e-3f) << "the second finger does not turn";
    h.device.TouchUp(h.nextFrame(), 0, {100, 300});
    h.Frame();
    // The second finger is still down and moves by 200 pixels, but it did not begin the drag.
    // Lifting the owner must not hand the drag over to it.
    h.device.TouchMove(h.nextFrame(), 1, {1100, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 0.0f, 1e-3f) << "nor after the first one lifts";
    // A touch that begins while no drag is running may start one. Its 128 pixels then give the
    // usual 54 degrees.
    h.device.TouchDown(h.nextFrame(), 2, {100, 300});
    h.Frame();
    h.device.TouchMove(h.nextFrame(), 2, {228, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 54.0f, 1e-2f) << "a new touch takes over";
}

TEST(CameraController, ATouchThatBeginsOnAnActiveControlNeverTurnsTheView) {
    CameraHarness h(true);
    CameraController* rig = h.MakeRig();
    engine::SceneObject* hud = h.world->CreateObject("HUD");
    hud->AddComponent<engine::RectTransform>();
    auto* canvas = hud->AddComponent<engine::Canvas>();
    engine::SceneObject* button = h.world->CreateObject("FireButton");
    button->transform().SetParent(&hud->transform());
    auto* rect = button->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({100, 100});
    // The touches below start at exactly this point, so they land on the button.
    rect->SetScreenPosition({100, 300});
    rig->activeControls = {rect};
    h.Activate();
    h.Frame();
    h.device.TouchDown(h.nextFrame(), 0, {100, 300});
    h.Frame();
    // Whether a touch may turn the view is decided where it begins. This one ends 500 pixels away
    // from the button and must still be ignored.
    h.device.TouchMove(h.nextFrame(), 0, {600, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 0.0f, 1e-3f) << "not even when dragged off the button";
    h.device.TouchUp(h.nextFrame(), 0, {600, 300});
    h.Frame();
    // An inactive control does not block.
    button->SetActive(false);
    h.device.TouchDown(h.nextFrame(), 1, {100, 300});
    h.Frame();
    h.device.TouchMove(h.nextFrame(), 1, {228, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 54.0f, 1e-2f);
    h.device.TouchUp(h.nextFrame(), 1, {228, 300});
    h.Frame();
    // Nor does an active one on a switched-off canvas: it is not on screen.
    button->SetActive(true);
    canvas->SetEnabled(false);
    // The yaw carries over from the drag before, so the last check compares with this value and
    // not with 0.
    const float before = h.rigAngles().y;
    h.device.TouchDown(h.nextFrame(), 2, {100, 300});
    h.Frame();
    h.device.TouchMove(h.nextFrame(), 2, {228, 300});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, before + 54.0f, 1e-2f);
}

// A visible settings panel holds the whole screen, not only its own rectangle: a drag
// that starts beside it never turns the view.
TEST(CameraController, AVisiblePanelBlocksARotationStartAnywhere) {
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        CameraHarness h(true);
        CameraController* rig = h.MakeRig();
        engine::SceneObject* settings = h.world->CreateObject("Settings");
        auto* rect = settings->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({100, 100});
        rect->SetScreenPosition({100, 300});
        auto* canvas = settings->AddComponent<engine::Canvas>();
        auto* panel = settings->AddComponent<UIElement>();
        rig->activePanels = {panel};
        // Visibility is set through the canvas before activation. The assertion after the first
        // frame makes sure the panel really reports it, or the drag below would prove nothing.
        canvas->SetEnabled(visible);
        h.Activate();
        h.Frame();
        ASSERT_EQ(panel->visibility(), visible);
        // The touch lands at x = 600, far from the 100 unit wide panel at x = 100, so only a rule
        // for the whole screen can block it.
        h.device.TouchDown(h.nextFrame(), 0, {600, 300});
        h.Frame();
        h.device.TouchMove(h.nextFrame(), 0, {728, 300});
        h.Frame();
        EXPECT_NEAR(h.rigAngles().y, visible ? 0.0f : 54.0f, 1e-2f);
    }
}

TEST(CameraController, LockedRotationIgnoresInput) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    h.Activate();
    h.Frame();
    rig->SetRotationLocked(true);
    h.device.MoveMouseBy(h.nextFrame(), {100, 0});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 0.0f, 1e-3f);
    rig->SetRotationLocked(false);
    // The same motion is sent again, now unlocked. It gives 100 * 0.1 * 4.5 = 45 degrees; had the
    // locked motion been stored and applied later, the result would be 90.
    h.device.MoveMouseBy(h.nextFrame(), {100, 0});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 100 * 0.1f * 4.5f, 1e-2f);
}

TEST(CameraController, AStaticRigTurnsOnlyWhileTheLeftButtonIsHeld) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    rig->isStatic = true;
    h.Activate();
    h.Frame();
    h.device.MoveMouseBy(h.nextFrame(), {50, 0});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 0.0f, 1e-3f);
    h.device.PressMouseButton(h.nextFrame(), engine::MouseButton::Left);
    h.device.MoveMouseBy(h.nextFrame(), {50, 0});
    h.Frame();
    // 50 * 0.1 * 4.5 = 22.5 degrees, from this one motion alone. The earlier one, made without the
    // button, adds nothing.
    EXPECT_NEAR(h.rigAngles().y, 50 * 0.1f * 4.5f, 1e-2f);
    h.device.ReleaseMouseButton(h.nextFrame(), engine::MouseButton::Left);
    h.device.MoveMouseBy(h.nextFrame(), {50, 0});
    h.Frame();
    // Motion goes on both in the frame of the release and in the one after it, and neither may add
    // to the 22.5 degrees.
    h.device.MoveMouseBy(h.nextFrame(), {50, 0});
    h.Frame();
    EXPECT_NEAR(h.rigAngles().y, 50 * 0.1f * 4.5f, 1e-2f);
}

TEST(CameraController, ViewAreaIsTheDistanceAndTheFullFieldOfViewAsHalfAngle) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    rig->cameraFOV = 60.0f;
    h.Activate();
    h.Frame();
    // Puts the camera on the rig's origin, so each point's coordinates are also its offset from
    // the camera.
    h.camera().SetLocalPosition({0, 0, 0});
    struct Case {
        Vector3 point;
        float maxDistance;
        bool inView;
    };
    // The points off to the side isolate the angle test. 50 * tan(0.9) is about 63, which is about
    // 80 units away and within 100. 50 * tan(1.1) is about 98, which is about 110 units away, so
    // that case allows 200 and can only fail by its angle.
    const std::vector<Case> cases = {
        {{0, 0, 50}, 100, true},
        {{0, 0, 150}, 100, false},                   // too far
        {{0, 0, -10}, 100, false},                   // behind
        {{50 * std::tan(0.9f), 0, 50}, 100, true},   // 51.6 degrees off: inside 60
        {{50 * std::tan(1.1f), 0, 50}, 200, false},  // 63 degrees off
        {{0, 50 * std::tan(0.9f), 50}, 100, true},   // the cone is round
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraController::InViewArea(c.point, c.maxDistance), c.inView)
            << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    // A 3-4-5 triangle, so the exact distance is 5.
    EXPECT_NEAR(CameraController::DistanceToCamera({0, 3, 4}), 5.0f, 1e-5f);
    EXPECT_NEAR(CameraController::DistanceToRoot({0, 0, 7}), 7.0f, 1e-5f);
}

TEST(CameraController, WorldToScreenPointRoundTripsThroughTheCameraView) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    h.target->transform().SetRotation(Quaternion::Euler(10, 30, 0));
    h.Activate();
    h.Frame();
    const Vector3 center = CameraController::WorldToScreenPoint(
        CameraController::CameraPosition() + CameraController::CameraDirection() * 20.0f);
    // A point straight ahead of the camera must land in the middle of the 1280 by 720 screen, with
    // its distance of 20 as z.
    EXPECT_NEAR(center.x, 640.0f, 1e-2f);
    EXPECT_NEAR(center.y, 360.0f, 1e-2f);
    EXPECT_NEAR(center.z, 20.0f, 1e-3f);
    // These points lie off the centre, one on each side, so a mirrored or swapped axis shows up in
    // the way back.
    for (const Vector3 world : {Vector3(3, 2, 30), Vector3(-8, 5, 12)}) {
        const Vector3 screen = CameraController::WorldToScreenPoint(world);
        EXPECT_TRUE(rig->view().ScreenToWorldPoint(screen) == world ||
                    Vector3::Distance(rig->view().ScreenToWorldPoint(screen), world) < 1e-3f);
    }
}

TEST(CameraController, DirectionsFollowTheRig) {
    CameraHarness h;
    CameraController* rig = h.MakeRig();
    h.target->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    h.Activate();
    h.Frame();
    // Turned after the last frame, so the directions below have to come from the rig's current
    // rotation and not from a value kept from the frame.
    rig->transform().SetRotation(Quaternion::Euler(30, 90, 0));
    EXPECT_NEAR(rig->GetDirectionXZ().x, 1.0f, 1e-5f);
    EXPECT_NEAR(rig->GetDirectionXZ().y, 0.0f, 1e-6f);
    // The pitch of 30 degrees must drop out. If it were kept, x would be cos 30, about 0.87, and
    // not 1.
    EXPECT_NEAR(rig->GetLookDirectionXZ(Vector3::forward()).x, 1.0f, 1e-5f);
    // A yaw of 90 degrees turns the right axis from +x to -z. Pitch turns around that same axis
    // and so leaves it alone.
    EXPECT_NEAR(rig->GetLookDirection(Vector3::right()).z, -1.0f, 1e-5f);
    EXPECT_EQ(CameraController::active, rig);
}

}  // namespace
}  // namespace game
