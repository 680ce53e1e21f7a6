/*
 * Moves capsule controllers through the shared physics scene and checks where they stop, what they
 * report and what blocks them. Move does all the work in one call, without a world step: it slides
 * the capsule along obstacles and refreshes position, velocity, flags and hits. Gravity is not
 * part of it, so a test that wants to fall adds its own downward motion.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

namespace engine {
namespace {

using test::PhysicsTestScene;

class CharacterControllerTest : public ::testing::Test {
protected:
    // With a height of 2 the centre, which is the position, sits 1 m above the feet.
    CharacterController* Make(const Vector3& position, int layer = test::kController) {
        ControllerDesc d;
        d.position = position;
        d.radius = 0.5f;
        d.height = 2.0f;
        d.layer = layer;
        return scene.world.CreateController(d);
    }
    PhysicsTestScene scene;
};

TEST_F(CharacterControllerTest, SlidesAlongAWallItRunsInto) {
    // The thin wall stands at x = 600 (±0.1) from z = 580 to 620.
    CharacterController* c = Make({598.0f, 15.0f, 590.0f});
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i) {
        c->Move(Vector3(1, 0, 1).normalized() * 6.0f * dt, dt);
    }
    const Vector3 p = c->position();
    // The wall's near face is at 599.9 and the radius is 0.5, so the centre stops just short of
    // 599.4 and within 5 cm of it.
    EXPECT_LT(p.x, 600.0f - 0.1f - 0.5f);
    EXPECT_GT(p.x, 600.0f - 0.1f - 0.5f - 0.05f);
    // The part along the wall is 6 * sqrt(0.5), about 4.24 m in one second; 3.5 leaves room for
    // loss on contact.
    EXPECT_GT(p.z, 590.0f + 3.5f);  // most of the motion along the wall survives
    EXPECT_NEAR(p.y, 15.0f, 1e-3f);
    EXPECT_NEAR(c->velocity().x, 0.0f, 0.01f);
    EXPECT_NEAR(c->velocity().z, 6.0f * std::sqrt(0.5f), 0.1f);
    EXPECT_TRUE(c->collisionFlags() & kCollidedSides);
}

TEST_F(CharacterControllerTest, RestsOnTheGroundUnderGravity) {
    CharacterController* c = Make({450.0f, 14.0f, 450.0f});
    const float dt = 0.02f;
    float vy = 0.0f;
    for (int i = 0; i < 150; ++i) {
        // The caller integrates the fall. On the ground it keeps a small downward speed, so that
        // the next Move touches the ground again and isGrounded stays true.
        vy = c->isGrounded() ? -1.0f : vy - 9.81f * dt;
        c->Move({0, vy * dt, 0}, dt);
    }
    EXPECT_TRUE(c->isGrounded());
    EXPECT_NEAR(c->position().y, PhysicsTestScene::kGround + 1.0f + c->skinWidth(), 0.01f);
    // Velocity comes from the distance really covered, so it is near zero although each Move asks
    // to go down.
    EXPECT_NEAR(c->velocity().y, 0.0f, 0.01f);
    ASSERT_FALSE(c->hits().empty());
    EXPECT_EQ(c->hits().front().collider, scene.terrain);
}

TEST_F(CharacterControllerTest, DrivesOverHillsWithoutSinkingIntoThem) {
    const Heightmap& map = *scene.heightmap;
    CharacterController* c = Make({100.0f, map.HeightAt(100.0f, 800.0f) + 1.5f, 800.0f});
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 600; ++i) {
        c->Move(Vector3(12.0f, -6.0f, 4.0f) * dt, dt);
        const Vector3 p = c->position();
        // The feet, 1 m under the centre, may be at most 1 cm below the surface in any frame.
        ASSERT_LE(map.HeightAt(p.x, p.z), p.y - 1.0f + 0.01f) << "frame " << i;
    }
    // 600 frames are 10 s, or 120 m at full speed; 80 percent of that is asked for, since climbing
    // costs some.
    EXPECT_GT(c->position().x, 100.0f + 0.8f * 12.0f * 10.0f);
    EXPECT_TRUE(c->isGrounded());
}

TEST_F(CharacterControllerTest, ReportsTheColliderItTouches) {
    CharacterController* c = Make({517.0f, 12.0f, 500.0f});
    c->Move({2.0f, 0, 0}, 0.1f);
    ASSERT_EQ(c->hits().size(), 1u);
    const ControllerHit& hit = c->hits().front();
    EXPECT_EQ(hit.collider, scene.wallCam);
    EXPECT_NEAR(hit.point.x, 519.5f, 0.01f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.moveDirection.x, 1.0f, 1e-5f);
    // This is the length asked for, not the shorter way that was travelled.
    EXPECT_NEAR(hit.moveLength, 2.0f, 1e-5f);
    // Wall face minus radius minus skin: the capsule keeps a gap of the skin's width.
    EXPECT_NEAR(c->position().x, 519.5f - 0.5f - c->skinWidth(), 1e-3f);
    EXPECT_NEAR(c->velocity().x, (c->position().x - 517.0f) / 0.1f, 1e-3f);
    // Moving away touches nothing.
    c->Move({-1.0f, 0, 0}, 0.1f);
    EXPECT_TRUE(c->hits().empty());
}

TEST_F(CharacterControllerTest, NeverPassesAThinWallAtSixtyMetresPerSecond) {
    // The longest step asks for a 30 m move at once, with the wall only 10 m away.
    for (const float dt : {1.0f / 120.0f, 1.0f / 60.0f, 1.0f / 20.0f, 0.5f}) {
        SCOPED_TRACE(dt);
        CharacterController* c = Make({590.0f, 15.0f, 600.0f});
        for (float t = 0.0f; t < 1.0f; t += dt) {
            c->Move(Vector3(60.0f, 0, 3.0f) * dt, dt);
            ASSERT_LT(c->position().x, 600.0f - 0.1f - 0.5f + 1e-4f);
        }
        // Controllers block each other, so one left behind would disturb the next case.
        scene.world.DestroyController(c);
    }
}

TEST_F(CharacterControllerTest, ADisabledControllerNeitherMovesNorReports) {
    CharacterController* c = Make({517.0f, 12.0f, 500.0f});
    c->SetEnabled(false);
    EXPECT_EQ(c->Move({2.0f, 0, 0}, 0.1f), kCollidedNone);
    EXPECT_TRUE(c->hits().empty());
    EXPECT_EQ(c->velocity(), Vector3::zero());
    EXPECT_FLOAT_EQ(c->position().x, 517.0f);
    // Nor is it found by queries or blocked by others.
    RaycastHit hit;
    EXPECT_FALSE(
        scene.world.Linecast({517, 20, 500}, {517, 11, 500}, LayerBit(test::kController), hit));
    c->SetEnabled(true);
    c->Move({2.0f, 0, 0}, 0.1f);
    EXPECT_EQ(c->hits().size(), 1u);
}

TEST_F(CharacterControllerTest, ControllersBlockEachOtherButNotBodies) {
    CharacterController* a = Make({450.0f, 12.0f, 450.0f});
    CharacterController* b = Make({453.0f, 12.0f, 450.0f});
    a->Move({5.0f, 0, 0}, 0.1f);
    ASSERT_EQ(a->hits().size(), 1u);
    EXPECT_EQ(a->hits().front().collider, &b->collider());
    // Two radii of 0.5 keep the centres 1 m apart: 453 - 1 = 452, less the skin.
    EXPECT_NEAR(a->position().x, 452.0f - a->skinWidth(), 1e-3f);

    // A body root on the Body layer stands in the way of nobody's capsule.
    scene.Box({460.0f, 12.0f, 450.0f}, {1, 3, 3}, test::kBody);
    b->Move({10.0f, 0, 0}, 0.1f);
    EXPECT_TRUE(b->hits().empty());
    // The full 10 m from 453, straight through the box at 460.
    EXPECT_NEAR(b->position().x, 463.0f, 1e-4f);
}

TEST_F(CharacterControllerTest, PushesItselfOutOfGeometryItWasPlacedIn) {
    CharacterController* c = Make({519.3f, 12.0f, 500.0f});  // half inside the camera wall
    // The capsule reaches 519.8, 0.3 m into the wall face at 519.5. The sideways Move must free it
    // along x and still make its own way along z.
    c->Move({0, 0, 0.5f}, 0.1f);
    EXPECT_LE(c->position().x, 519.5f - 0.5f + 1e-3f);
    EXPECT_NEAR(c->position().z, 500.5f, 0.05f);
}

}  // namespace
}  // namespace engine
