/*
 * Checks the projection maths of CameraView with plain numbers; no window or renderer is set up.
 * Cameras() supplies perspective, sub-viewport and orthographic views, and the first tests push
 * the same local points through all of them: from camera space to world, to screen, and back as a
 * point or a ray. Later tests pin down the conventions for the screen origin and for depth, then
 * the culling of boxes against the frustum and the transforming of bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Render.h"

namespace engine {
namespace {

struct CameraCase {
    std::string name;
    CameraView view;
};

// The cases build on one another: the sub-viewport camera is a copy of the turned one, so a change
// to that affects both. The orthographic one starts again from the default.
std::vector<CameraCase> Cameras() {
    std::vector<CameraCase> cases;
    CameraView base;
    cases.push_back({"default", base});
    CameraView turned = base;
    turned.position = {10.0f, 25.0f, -40.0f};
    turned.rotation = Quaternion::Euler(20.0f, 135.0f, 5.0f);
    turned.fieldOfView = 40.0f;
    cases.push_back({"turned and zoomed", turned});
    CameraView narrow = turned;
    // An off-centre viewport on another screen size catches code that maps to the whole screen,
    // which the default camera would not reveal.
    narrow.viewport = {0.5f, 0.25f, 0.5f, 0.5f};
    narrow.screenSize = {1920.0f, 1080.0f};
    narrow.nearClipPlane = 1.0f;
    narrow.farClipPlane = 3000.0f;
    cases.push_back({"sub-viewport", narrow});
    CameraView ortho = base;
    ortho.orthographic = true;
    ortho.orthographicSize = 30.0f;
    // A quarter turn about x makes the camera look straight down from its height of 100.
    ortho.rotation = Quaternion::Euler(90.0f, 0.0f, 0.0f);
    ortho.position = {0.0f, 100.0f, 0.0f};
    cases.push_back({"orthographic map view", ortho});
    return cases;
}

// Points in front of the camera, in its own frame (x right, y up, z ahead).
const std::vector<Vector3> kLocalPoints = {
    {0.0f, 0.0f, 5.0f}, {3.0f, -2.0f, 20.0f}, {-40.0f, 15.0f, 120.0f}, {0.5f, 0.5f, 0.4f}};

TEST(CameraView, ScreenPointRoundTripsThroughTheWorld) {
    for (const CameraCase& c : Cameras()) {
        for (const Vector3& local : kLocalPoints) {
            const Vector3 world = c.view.position + c.view.rotation * local;
            const Vector3 screen = c.view.WorldToScreenPoint(world);
            // The screen point's z is the depth along the viewing axis in world units, not a 0 to
            // 1 buffer value. ScreenToWorldPoint needs it to find the way back.
            EXPECT_NEAR(screen.z, local.z, 1e-3f) << c.name;
            const Vector3 back = c.view.ScreenToWorldPoint(screen);
            // The tolerance grows with depth, since rounding errors in the screen position spread
            // out with distance: at z = 120 it is 0.121.
            EXPECT_NEAR(Vector3::Distance(back, world), 0.0f, 1e-3f * (1.0f + local.z))
                << c.name << " point " << local.x << "," << local.y << "," << local.z;
        }
    }
}

TEST(CameraView, RayThroughAScreenPointPassesThroughTheWorldPoint) {
    for (const CameraCase& c : Cameras()) {
        for (const Vector3& local : kLocalPoints) {
            const Vector3 world = c.view.position + c.view.rotation * local;
            const Vector3 screen = c.view.WorldToScreenPoint(world);
            const Ray ray = c.view.ScreenPointToRay({screen.x, screen.y});
            const Vector3 toPoint = world - ray.origin;
            const float along = Vector3::Dot(toPoint, ray.direction);
            // Measures the distance from the point to the whole line, not just the part ahead of
            // the origin. The local point at depth 0.4 lies in front of the sub-viewport camera's
            // near plane at 1.0, so along is negative there.
            const float miss = (toPoint - ray.direction * along).magnitude();
            EXPECT_NEAR(miss, 0.0f, 1e-3f * (1.0f + local.z)) << c.name;
            EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
            // The ray starts on the near plane, heading away from the camera.
            EXPECT_NEAR(Vector3::Dot(ray.origin - c.view.position, c.view.forward()),
                        c.view.nearClipPlane, 1e-3f)
                << c.name;
            EXPECT_GT(Vector3::Dot(ray.direction, c.view.forward()), 0.0f);
        }
    }
}

TEST(CameraView, CentreOfViewIsTheMiddleOfThePixelRectangle) {
    for (const CameraCase& c : Cameras()) {
        const Vector3 ahead = c.view.position + c.view.forward() * 50.0f;
        const Vector3 s = c.view.WorldToScreenPoint(ahead);
        const Rect r = c.view.pixelRect();
        EXPECT_NEAR(s.x, r.center().x, 1e-2f) << c.name;
        EXPECT_NEAR(s.y, r.center().y, 1e-2f) << c.name;
    }
}

// The default screen is 720 pixels high with its middle at 640, 360. A point up and to the right
// must increase both coordinates, and the top edge is y = 720, not 0.
TEST(CameraView, ScreenOriginIsBottomLeftWithYUp) {
    CameraView v;  // at the origin looking along +z
    const Vector3 upRight = v.WorldToScreenPoint({1.0f, 1.0f, 10.0f});
    EXPECT_GT(upRight.x, 640.0f);
    EXPECT_GT(upRight.y, 360.0f);
    // The top edge of a 60° view at distance 10 is tan(30°) × 10 above the axis.
    const Vector3 top =
        v.WorldToScreenPoint({0.0f, std::tan(30.0f * Mathf::Deg2Rad) * 10.0f, 10.0f});
    EXPECT_NEAR(top.y, 720.0f, 1e-2f);
}

TEST(CameraView, PointBehindTheCameraHasNegativeDepth) {
    CameraView v;
    // Turned this way the camera looks along +x, so x = -10 is behind it. The sign of z matters to
    // callers because the perspective divide can still give such a point a plausible x and y.
    v.rotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    EXPECT_LT(v.WorldToScreenPoint({-10.0f, 0.0f, 0.0f}).z, 0.0f);
    EXPECT_GT(v.WorldToScreenPoint({10.0f, 0.0f, 0.0f}).z, 0.0f);
}

TEST(CameraView, FrustumKeepsBoxesInViewAndRejectsOthers) {
    CameraView v;
    v.farClipPlane = 100.0f;
    const auto planes = v.FrustumPlanes();
    struct Case {
        Vector3 centre;
        float size;
        bool visible;
    };
    // At depth 10 a 60° view on a 16:9 screen is about 5.77 high and 10.26 wide on either side of
    // the axis. The box at x = 10.5 with size 4 starts at 8.5 and so pokes in. The one at z =
    // 100.4 starts at 99.9, just inside the far plane at 100.
    const std::vector<Case> cases = {
        {{0, 0, 10}, 1, true},      // straight ahead
        {{0, 0, -10}, 1, false},    // behind
        {{0, 0, 150}, 1, false},    // past the far plane
        {{0, 0, 100.4f}, 1, true},  // straddles the far plane
        {{60, 0, 10}, 1, false},    // far off to the right
        {{10.5f, 0, 10}, 4, true},  // pokes in from the side
        {{0, 0, 0}, 1, true},       // around the camera, crossing the near plane
        {{0, 0, 0}, 0.2f, false},   // wholly between the camera and its near plane
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestPlanesAABB(planes, Bounds(c.centre, Vector3::one() * c.size)), c.visible)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    }
}

TEST(CameraView, TransformedBoundsContainTheTransformedCorners) {
    const Bounds local({1, 2, 3}, {2, 4, 6});
    const Matrix4x4 m =
        Matrix4x4::TRS({5, -3, 8}, Quaternion::Euler(30, 60, 10), Vector3(2, 1, 0.5f));
    const Bounds world = TransformBounds(m, local);
    // The three bits of i choose the minimum or maximum on x, y and z. With i = 5 the corner is
    // max x, min y, max z, which is (2, 0, 6) here.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{i & 1 ? local.max().x : local.min().x,
                             i & 2 ? local.max().y : local.min().y,
                             i & 4 ? local.max().z : local.min().z};
        const Vector3 p = m.MultiplyPoint3x4(corner);
        Bounds grown = world;
        // Some corners lie exactly on the faces of the new bounds, so a little room is needed for
        // rounding.
        grown.Expand(1e-3f);
        EXPECT_TRUE(grown.Contains(p));
    }
}

}  // namespace
}  // namespace engine
