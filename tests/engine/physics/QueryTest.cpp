/*
 * Checks what casts and overlaps report, by asking questions whose answers follow from the known
 * positions of the test scene's colliders. Tables pair a query with the scene member it should
 * find, and each row is run against a scene built anew for that test, so switching a collider off
 * or moving it to another layer can't affect other tests. Overlap results are sorted by pointer
 * before they are compared, because their order is not part of the contract. The box tests at the
 * end build worlds of their own, where the exact crossing point can be computed by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/PhysicsTestScene.h"

namespace engine {
namespace {

using test::PhysicsTestScene;

class QueryTest : public ::testing::Test {
protected:
    PhysicsTestScene scene;
};

// One segment and the collider it should meet first. The expected collider is a pointer to a
// member, not to a collider, so the row names a role in the scene and is resolved against the
// fixture's own instance. The distance is not read when no hit is expected.
struct CastCase {
    const char* name;
    Vector3 start;
    Vector3 end;  // ray: start + direction × maxDistance
    LayerMask mask;
    Collider* PhysicsTestScene::*expected;  // nullptr: no hit
    float distance;
};

TEST_F(QueryTest, RayAndLineCastsHitTheNearestColliderOfTheMask) {
    const Vector3 c = PhysicsTestScene::kCenter;
    // Distances run to the near face, not to the centre. From x = 500 the camera wall at 520, 1 m
    // thick, is 19.5 m away; from z = 500 the crate at 480, 2 m deep, is 19 m away; the tower at
    // 540, 4 m wide, is 38 m away. The row at y = 14 clears the crates, whose tops are at 13, and
    // the sphere, which ends at 13.5.
    const std::vector<CastCase> cases = {
        {"camera wall blocks the camera", c, c + Vector3(100, 0, 0), test::kCameraMask,
         &PhysicsTestScene::wallCam, 19.5f},
        {"camera wall lets shots pass", c, c + Vector3(100, 0, 0), test::kBulletMask, nullptr,
         0.0f},
        {"camera wall stops the eye", c, c + Vector3(100, 0, 0), test::kEyeMask,
         &PhysicsTestScene::wallCam, 19.5f},
        {"bullet wall stops shots", c, c + Vector3(0, 0, 100), test::kBulletMask,
         &PhysicsTestScene::wallBullet, 19.5f},
        {"bullet wall lets the camera pass", c, c + Vector3(0, 0, 100), test::kCameraMask, nullptr,
         0.0f},
        {"wall of both blocks the camera", c, c - Vector3(100, 0, 0), test::kCameraMask,
         &PhysicsTestScene::wallBoth, 19.5f},
        {"wall of both stops shots", c, c - Vector3(100, 0, 0), test::kBulletMask,
         &PhysicsTestScene::wallBoth, 19.5f},
        {"the nearer of two crates", c, c - Vector3(0, 0, 100), test::kBulletMask,
         &PhysicsTestScene::crate, 19.0f},
        {"terrain below",
         {500, 50, 500},
         {500, -50, 500},
         test::kBulletMask,
         &PhysicsTestScene::terrain,
         40.0f},
        {"terrain is not on the scenery layer",
         {500, 50, 500},
         {500, -50, 500},
         LayerBit(test::kObj),
         nullptr,
         0.0f},
        {"tower side",
         {500, 30, 540},
         {600, 30, 540},
         test::kEyeMask,
         &PhysicsTestScene::tower,
         38.0f},
        {"over the crates", {500, 14, 500}, {500, 14, 455}, kAllLayers, nullptr, 0.0f},
        {"empty mask", c, c + Vector3(100, 0, 0), 0u, nullptr, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collider* expected = k.expected != nullptr ? scene.*(k.expected) : nullptr;
        const Vector3 d = k.end - k.start;
        RaycastHit ray;
        // The direction is passed with its full length and not as a unit vector, yet the reported
        // distance must come out in metres, as it does for the linecast between the same points.
        const bool rayHit = scene.world.Raycast(k.start, d, d.magnitude(), k.mask, ray);
        RaycastHit line;
        const bool lineHit = scene.world.Linecast(k.start, k.end, k.mask, line);
        // These stop the test on a mismatch, since the hit fields are checked below on the
        // assumption that both casts agree with the table.
        ASSERT_EQ(rayHit, expected != nullptr);
        ASSERT_EQ(lineHit, expected != nullptr);
        if (expected == nullptr) {
            continue;
        }
        EXPECT_EQ(ray.collider, expected);
        EXPECT_EQ(line.collider, expected);
        EXPECT_NEAR(ray.distance, k.distance, 0.01f);
        EXPECT_NEAR(line.distance, k.distance, 0.01f);
        EXPECT_TRUE(Vector3::Distance(ray.point, k.start + d.normalized() * k.distance) < 0.01f);
        // The casts meet their surfaces head on, so the normal must point straight back at the
        // start.
        EXPECT_LT(Vector3::Dot(ray.normal, d.normalized()), -0.99f);
    }
}

TEST_F(QueryTest, LinecastEndsAtItsEndPoint) {
    RaycastHit hit;
    const Vector3 c = PhysicsTestScene::kCenter;
    // The wall's face is 19.5 m away, so 19.4 m falls short and 19.6 m reaches it. A segment
    // without length hits nothing.
    EXPECT_FALSE(scene.world.Linecast(c, c + Vector3(19.4f, 0, 0), kAllLayers, hit));
    EXPECT_TRUE(scene.world.Linecast(c, c + Vector3(19.6f, 0, 0), kAllLayers, hit));
    EXPECT_FALSE(scene.world.Linecast(c, c, kAllLayers, hit));
}

TEST_F(QueryTest, RaysDownMeetTheTerrainSurfaceWhereTheHeightmapSaysItIs) {
    const Heightmap& map = *scene.heightmap;
    // Vector2's y holds the world's z here. Samples are 1000 / 256 = 3.906 m apart, so the points
    // lie between samples, where the collision surface and HeightAt have to interpolate alike.
    // (3.9, 3.9) is in the far corner of the first cell, and x = 999 is in the last column.
    for (const auto& p : std::vector<Vector2>{
             {100.3f, 80.7f}, {210.0f, 905.5f}, {777.7f, 333.3f}, {999.0f, 12.0f}, {3.9f, 3.9f}}) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        RaycastHit hit;
        ASSERT_TRUE(
            scene.world.Raycast({p.x, 100.0f, p.y}, Vector3::down(), 200.0f, test::kEyeMask, hit));
        EXPECT_EQ(hit.collider, scene.terrain);
        EXPECT_NEAR(hit.point.y, map.HeightAt(p.x, p.y), 0.01f);
        EXPECT_GT(hit.normal.y, 0.5f);
    }
    RaycastHit outside;
    // West of x = 0 there is no terrain, and its edge must not extend outwards.
    EXPECT_FALSE(
        scene.world.Raycast({-5.0f, 100.0f, 500.0f}, Vector3::down(), 200.0f, kAllLayers, outside));
}

TEST_F(QueryTest, CapsuleOverlapCollectsEveryTouchingColliderOfTheMask) {
    struct Case {
        const char* name;
        Vector3 p0, p1;
        float radius;
        LayerMask mask;
        std::vector<Collider * PhysicsTestScene::*> expected;
    };
    // Sizes are chosen to touch exactly the named colliders. In the ground case the axis is at y =
    // 10.5 with radius 1, so it dips to 9.5, under the ground at 10, while its end at z = 482
    // stays clear of the crate's face at 481. In the case where both ends meet, the centres are
    // 2.2 m apart and the radii add up to 2.5.
    const std::vector<Case> cases = {
        {"through crates and sphere",
         {500, 11.5f, 485},
         {500, 11.5f, 455},
         1.0f,
         test::kBulletMask,
         {&PhysicsTestScene::crate, &PhysicsTestScene::crateBehind, &PhysicsTestScene::sphere}},
        {"same layer seen by the camera",
         {500, 11.5f, 485},
         {500, 11.5f, 455},
         1.0f,
         test::kCameraMask,
         {&PhysicsTestScene::crate, &PhysicsTestScene::crateBehind, &PhysicsTestScene::sphere}},
        {"crates are not on layer 10",
         {500, 11.5f, 485},
         {500, 11.5f, 455},
         1.0f,
         LayerBit(test::kObjBullet),
         {}},
        {"reaching into the ground",
         {500, 10.5f, 485},
         {500, 10.5f, 483},
         1.0f,
         test::kBulletMask,
         {&PhysicsTestScene::terrain}},
        {"bullet wall for shots",
         {495, 12, 520},
         {505, 12, 520},
         0.5f,
         test::kBulletMask,
         {&PhysicsTestScene::wallBullet}},
        {"bullet wall not for the camera",
         {495, 12, 520},
         {505, 12, 520},
         0.5f,
         test::kCameraMask,
         {}},
        {"a sphere when both ends meet",
         {500, 12, 462.2f},
         {500, 12, 462.2f},
         1.0f,
         kAllLayers,
         {&PhysicsTestScene::sphere}},
        {"open air", {500, 30, 500}, {500, 35, 500}, 2.0f, kAllLayers, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto found = scene.world.OverlapCapsule(k.p0, k.p1, k.radius, k.mask);
        std::vector<Collider*> expected;
        for (auto member : k.expected) {
            expected.push_back(scene.*member);
        }
        // Sorting both lists makes the comparison independent of order, yet still catches a
        // collider that is missing or reported twice.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(QueryTest, RayAgainstOneColliderIgnoresAllOthers) {
    // The front crate, whose face is at z = 481, stands in the way of this ray, but a cast against
    // one collider must see past it to the face at 471.
    const Ray ray({500, 11.5f, 500}, Vector3::back());
    RaycastHit hit;
    ASSERT_TRUE(scene.crateBehind->Raycast(ray, 100.0f, hit));
    EXPECT_EQ(hit.collider, scene.crateBehind);
    EXPECT_NEAR(hit.distance, 29.0f, 0.01f);
    EXPECT_NEAR(hit.point.z, 471.0f, 0.01f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-3f);
    ASSERT_TRUE(scene.sphere->Raycast(ray, 100.0f, hit));
    // The ray passes 0.5 m below the sphere's centre, so it enters at half a chord, √(2.25 − 0.25)
    // = 1.414, before it: 40 − 1.414 = 38.586 m.
    EXPECT_NEAR(hit.distance, 500.0f - 460.0f - std::sqrt(1.5f * 1.5f - 0.25f), 0.01f);
    EXPECT_FALSE(scene.crateBehind->Raycast(ray, 20.0f, hit));  // too short
    EXPECT_FALSE(scene.wallCam->Raycast(ray, 100.0f, hit));     // not in its way
    ASSERT_TRUE(scene.terrain->Raycast(Ray({400, 50, 400}, Vector3::down()), 100.0f, hit));
    EXPECT_NEAR(hit.point.y, 10.0f, 0.01f);
}

TEST_F(QueryTest, DisabledCollidersAreSkippedByEveryQuery) {
    const Vector3 c = PhysicsTestScene::kCenter;
    const Vector3 crateRay{500, 11.5f, 500};
    scene.crate->SetEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(scene.world.Raycast(crateRay, Vector3::back(), 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, scene.crateBehind);
    EXPECT_FALSE(scene.crate->Raycast(Ray(crateRay, Vector3::back()), 100.0f, hit));
    // The capsule reaches from z = 477 to 483 and down to y = 10.5, so the disabled crate is the
    // one collider it could touch.
    const auto overlapping =
        scene.world.OverlapCapsule({500, 11.5f, 482}, {500, 11.5f, 478}, 1.0f, kAllLayers);
    EXPECT_TRUE(overlapping.empty());
    std::vector<Collider*> inBounds;
    scene.world.OverlapBounds(Bounds({500, 11.5f, 480}, {1, 1, 1}), LayerBit(test::kObjCamBullet),
                              inBounds);
    // The terrain shares this layer and may be listed as well, so the test counts the crate and
    // doesn't ask for an empty list.
    EXPECT_EQ(std::count(inBounds.begin(), inBounds.end(), scene.crate), 0);

    scene.crate->SetEnabled(true);
    // No step runs after switching the crate back on; the next query must already see it.
    ASSERT_TRUE(scene.world.Raycast(crateRay, Vector3::back(), 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, scene.crate);
    (void)c;
}

TEST_F(QueryTest, BoundsOverlapFindsCollidersWhoseWorldBoundsMeetTheBox) {
    const Bounds towerBounds = scene.tower->bounds();
    // The tower is 4 m wide around x = 540 and 30 m high around y = 25, giving 538 and 40. The
    // tolerance leaves room for a small margin around the shape.
    EXPECT_NEAR(towerBounds.min().x, 538.0f, 0.05f);
    EXPECT_NEAR(towerBounds.max().y, 40.0f, 0.05f);
    std::vector<Collider*> found;
    scene.world.OverlapBounds(Bounds({540, 38, 540}, {1, 1, 1}), test::kBulletMask, found);
    std::sort(found.begin(), found.end());
    // The terrain is expected although its surface here is at 10 m, far below the box at 38:
    // bounds are compared, not shapes, and the terrain's bounds reach up to this height.
    std::vector<Collider*> expected{scene.tower, scene.terrain};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // Emptied so that the next check can't be affected by what the first query left in it.
    found.clear();
    scene.world.OverlapBounds(Bounds({540, 38, 540}, {1, 1, 1}), LayerBit(test::kObjCam), found);
    EXPECT_TRUE(found.empty());
}

TEST_F(QueryTest, LayerChangesApplyToQueriesAtOnce) {
    const Vector3 c = PhysicsTestScene::kCenter;
    RaycastHit hit;
    // From layer 9 to layer 10 the wall leaves the camera mask and enters the bullet mask, so both
    // answers turn round without a step in between.
    scene.wallCam->SetLayer(test::kObjBullet);
    EXPECT_TRUE(scene.world.Raycast(c, Vector3::right(), 100.0f, test::kBulletMask, hit));
    EXPECT_FALSE(scene.world.Raycast(c, Vector3::right(), 100.0f, test::kCameraMask, hit));
}

TEST_F(QueryTest, HitsNameTheOwnerHandle) {
    scene.tower->SetUserHandle(0x1234);
    RaycastHit hit;
    ASSERT_TRUE(scene.world.Linecast({500, 30, 540}, {600, 30, 540}, kAllLayers, hit));
    EXPECT_EQ(hit.collider->userHandle(), 0x1234u);
}

// Shots into large flat colliders: every segment crossing a box's top face (at y = 0 here) hits
// it at the crossing, whatever the box's size; Bullet's iterative ray cast lost the face of the
// largest ones. The single-collider ray gives the same answer.
TEST(BoxCastTest, SegmentsMeetTheTopFaceOfBoxesOfEverySize) {
    struct Segment {
        Vector3 start;
        Vector3 end;
    };
    // Each segment crosses y = 0 within 14 m of the axis in x and 40 m in z, so it meets even the
    // 100 × 100 m top.
    const std::vector<Segment> segments = {
        {{0.0f, 0.541f, 37.84f}, {0.0f, -2.612f, 50.45f}},  // the shallow shot that passed through
        {{10.0f, 50.0f, 10.0f}, {12.0f, -1.0f, 11.0f}},     // steep
        {{-30.0f, 0.2f, 5.0f}, {35.0f, -0.1f, 5.0f}},       // grazing
        {{1.0f, 300.0f, -1.0f}, {1.0f, -0.5f, -1.0f}},      // straight down from high up
    };
    const std::vector<Vector3> sizes = {
        {4000, 2, 4000}, {400, 20, 400}, {40000, 1, 40000}, {100, 0.2f, 100}, {4000, 2000, 4000}};
    for (const Vector3& size : sizes) {
        PhysicsWorld world{test::ProjectPhysicsConfig()};
        ColliderDesc d;
        d.shape = ColliderShape::Box;
        // Lowered by half its height, so the top face is at y = 0 for every size: a box 2 m high
        // is centred at −1.
        d.position = {0.0f, -size.y * 0.5f, 0.0f};
        d.size = size;
        Collider* box = world.CreateCollider(d);
        for (const Segment& s : segments) {
            SCOPED_TRACE(testing::Message() << "box " << size.x << "x" << size.y
                                            << ", segment from " << s.start.y << " to " << s.end.y);
            const float length = (s.end - s.start).magnitude();
            // The share of the length used up equals the share of the height lost on the way to y
            // = 0. For the first segment that is 0.541 / 3.153 = 0.1716 of 13.0 m, or 2.23 m.
            const float expected = s.start.y / (s.start.y - s.end.y) * length;
            RaycastHit hit;
            ASSERT_TRUE(world.Linecast(s.start, s.end, kAllLayers, hit));
            EXPECT_EQ(hit.collider, box);
            // A millimetre for hits within a metre, and a thousandth of the distance beyond that.
            EXPECT_NEAR(hit.distance, expected, 1e-3f * std::max(1.0f, expected));
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
            RaycastHit single;
            ASSERT_TRUE(box->Raycast(Ray(s.start, (s.end - s.start) / length), length, single));
            EXPECT_NEAR(single.distance, hit.distance, 1e-3f);
            // Stopping short of the face, the segment misses.
            EXPECT_FALSE(world.Linecast(s.start,
                                        s.start + (s.end - s.start) * 0.9f * (expected / length),
                                        kAllLayers, hit));
        }
    }
}

// A turned box is cut in its own frame: a box tilted 30 degrees about z, hit along its normal.
TEST(BoxCastTest, ATurnedBoxIsHitOnItsFace) {
    PhysicsWorld world{test::ProjectPhysicsConfig()};
    ColliderDesc d;
    d.shape = ColliderShape::Box;
    d.size = {3000.0f, 2.0f, 3000.0f};
    d.rotation = Quaternion::Euler(0.0f, 0.0f, 30.0f);
    Collider* box = world.CreateCollider(d);
    // The box's top normal in world space. The segment follows it, so the hit distance depends on
    // the thickness and not on the tilt.
    const Vector3 up = d.rotation * Vector3::up();
    RaycastHit hit;
    // The shift of 3 along z lies in the plane of the face, because the box turns about z. It
    // moves the hit off the centre without changing the distance: 50 m less half the thickness of
    // 2 m is 49.
    ASSERT_TRUE(world.Linecast(up * 50.0f + Vector3(0, 0, 3), -up * 50.0f + Vector3(0, 0, 3),
                               kAllLayers, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 49.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(hit.normal, up), 1.0f, 1e-4f);
    // Starting inside, the segment leaves the box without hitting it.
    EXPECT_FALSE(world.Linecast(Vector3(0, 0, 3), up * 50.0f, kAllLayers, hit));
}

}  // namespace
}  // namespace engine
