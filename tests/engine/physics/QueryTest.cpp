/*
 * Checks what the world's ray, line, capsule and bounds queries return, and what a ray against a
 * single collider returns. The tests compare the returned Collider pointers with the named members
 * of PhysicsTestScene, whose positions and sizes give the expected distances. The layer mask
 * passed to a query decides which colliders can answer, so the same cast is often repeated with
 * another mask. Some tests also disable a collider or change its layer and query again without
 * stepping the world, since such changes must show at once.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/PhysicsTestScene.h"

namespace engine {
namespace {

using test::PhysicsTestScene;

class QueryTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for every test, so a collider disabled or moved to another layer
    // in one test is back to normal in the next.
    PhysicsTestScene scene;
};

// The expected collider is a pointer to a member, so a case names which collider it means and the
// loop looks it up in the fixture's own scene with scene.*.
struct CastCase {
    const char* name;
    Vector3 start;
    Vector3 end;  // ray: start + direction × maxDistance
    LayerMask mask;
    Collider* PhysicsTestScene::*expected;  // nullptr: no hit
    // Distance from start to the surface hit, in metres; not read when no hit is expected.
    float distance;
};

TEST_F(QueryTest, RayAndLineCastsHitTheNearestColliderOfTheMask) {
    const Vector3 c = PhysicsTestScene::kCenter;
    // Distances are to the near face. The camera wall is centred at x = 520 and 1 m thick, so its
    // face is at 519.5, which is 19.5 from the centre. The crate's face is at z = 480 + 1 = 481,
    // 19 away, and the tower's at x = 540 - 2 = 538, 38 away. The cast over the crates runs at y =
    // 14, above their tops at 13 and the sphere's at 13.5.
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
        // The direction is passed with its full length, not normalised, so the world must
        // normalise it. Otherwise the distances would not come out in metres.
        const bool rayHit = scene.world.Raycast(k.start, d, d.magnitude(), k.mask, ray);
        RaycastHit line;
        const bool lineHit = scene.world.Linecast(k.start, k.end, k.mask, line);
        ASSERT_EQ(rayHit, expected != nullptr);
        ASSERT_EQ(lineHit, expected != nullptr);
        // Without a hit there is nothing more to compare, and the hit records are not read.
        if (expected == nullptr) {
            continue;
        }
        EXPECT_EQ(ray.collider, expected);
        EXPECT_EQ(line.collider, expected);
        EXPECT_NEAR(ray.distance, k.distance, 0.01f);
        EXPECT_NEAR(line.distance, k.distance, 0.01f);
        EXPECT_TRUE(Vector3::Distance(ray.point, k.start + d.normalized() * k.distance) < 0.01f);
        // These casts all meet their surface head on, so the normal must point almost straight
        // back at the start.
        EXPECT_LT(Vector3::Dot(ray.normal, d.normalized()), -0.99f);
    }
}

// The wall face is 19.5 m away, so a line of 19.4 m stops short of it and one of 19.6 m reaches
// it. A line of zero length has no direction and must report no hit rather than fail.
TEST_F(QueryTest, LinecastEndsAtItsEndPoint) {
    RaycastHit hit;
    const Vector3 c = PhysicsTestScene::kCenter;
    EXPECT_FALSE(scene.world.Linecast(c, c + Vector3(19.4f, 0, 0), kAllLayers, hit));
    EXPECT_TRUE(scene.world.Linecast(c, c + Vector3(19.6f, 0, 0), kAllLayers, hit));
    EXPECT_FALSE(scene.world.Linecast(c, c, kAllLayers, hit));
}

TEST_F(QueryTest, RaysDownMeetTheTerrainSurfaceWhereTheHeightmapSaysItIs) {
    const Heightmap& map = *scene.heightmap;
    // Each point is more than 150 m from the centre on at least one axis, so all of them are on
    // the rolling part. There the height varies between samples, and the collider has to
    // interpolate as HeightAt does.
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
    // The terrain starts at x = 0, so at x = -5 there is no ground to hit.
    RaycastHit outside;
    EXPECT_FALSE(
        scene.world.Raycast({-5.0f, 100.0f, 500.0f}, Vector3::down(), 200.0f, kAllLayers, outside));
}

TEST_F(QueryTest, CapsuleOverlapCollectsEveryTouchingColliderOfTheMask) {
    struct Case {
        const char* name;
        // The ends of the capsule's inner segment, not its tips: the shape reaches one radius
        // beyond them.
        Vector3 p0, p1;
        float radius;
        LayerMask mask;
        std::vector<Collider * PhysicsTestScene::*> expected;
    };
    // At y = 11.5 with radius 1 the capsule's lowest point is 10.5, just clear of the ground at
    // 10; at y = 10.5 it is 9.5 and touches. That ground case reaches only to z = 483 - 1 = 482,
    // short of the crate's face at 481. With both ends at z = 462.2, the centre is 2.2 from the
    // sphere's, less than the two radii together (1 + 1.5).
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
        // The order of the results is not part of the contract, so both lists are sorted before
        // comparing. A collider reported twice would still fail, because the lengths would differ.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(QueryTest, RayAgainstOneColliderIgnoresAllOthers) {
    const Ray ray({500, 11.5f, 500}, Vector3::back());
    RaycastHit hit;
    // The nearer crate stands in the way with its face at z = 481, yet the ray must pass it and
    // meet this one at z = 470 + 1 = 471, 29 m from the start.
    ASSERT_TRUE(scene.crateBehind->Raycast(ray, 100.0f, hit));
    EXPECT_EQ(hit.collider, scene.crateBehind);
    EXPECT_NEAR(hit.distance, 29.0f, 0.01f);
    EXPECT_NEAR(hit.point.z, 471.0f, 0.01f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-3f);
    ASSERT_TRUE(scene.sphere->Raycast(ray, 100.0f, hit));
    // The ray passes 0.5 m below the sphere's centre, so it enters sqrt(1.5 * 1.5 - 0.5 * 0.5),
    // about 1.414 m, before the centre plane: 40 - 1.414 = 38.586.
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
    // The capsule spans z = 477 to 483 and the crate behind ends at 471, so the disabled crate is
    // the only collider it could have found.
    const auto overlapping =
        scene.world.OverlapCapsule({500, 11.5f, 482}, {500, 11.5f, 478}, 1.0f, kAllLayers);
    EXPECT_TRUE(overlapping.empty());
    std::vector<Collider*> inBounds;
    scene.world.OverlapBounds(Bounds({500, 11.5f, 480}, {1, 1, 1}), LayerBit(test::kObjCamBullet),
                              inBounds);
    // Only the crate is counted, because the terrain shares layer 11 and its bounds may meet this
    // box as well.
    EXPECT_EQ(std::count(inBounds.begin(), inBounds.end(), scene.crate), 0);

    scene.crate->SetEnabled(true);
    ASSERT_TRUE(scene.world.Raycast(crateRay, Vector3::back(), 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, scene.crate);
    (void)c;
}

TEST_F(QueryTest, BoundsOverlapFindsCollidersWhoseWorldBoundsMeetTheBox) {
    const Bounds towerBounds = scene.tower->bounds();
    EXPECT_NEAR(towerBounds.min().x, 538.0f, 0.05f);
    EXPECT_NEAR(towerBounds.max().y, 40.0f, 0.05f);
    std::vector<Collider*> found;
    scene.world.OverlapBounds(Bounds({540, 38, 540}, {1, 1, 1}), test::kBulletMask, found);
    std::sort(found.begin(), found.end());
    // The terrain is expected even though its ground here is at 10 m and the box starts at 37.5.
    // This query compares bounds, not surfaces, and the terrain's bounds reach far above its
    // highest point.
    std::vector<Collider*> expected{scene.tower, scene.terrain};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // Emptied by hand, so the check below does not depend on whether the call appends to the list
    // or replaces it.
    found.clear();
    scene.world.OverlapBounds(Bounds({540, 38, 540}, {1, 1, 1}), LayerBit(test::kObjCam), found);
    EXPECT_TRUE(found.empty());
}

TEST_F(QueryTest, LayerChangesApplyToQueriesAtOnce) {
    const Vector3 c = PhysicsTestScene::kCenter;
    RaycastHit hit;
    // Moves the wall from layer 9 to 10, out of the camera mask and into the bullet mask, so both
    // answers must swap.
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

}  // namespace
}  // namespace engine
