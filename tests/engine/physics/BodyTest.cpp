/*
 * Drives rigid bodies through a prepared physics scene and checks how they move, collide, come to
 * rest and report contacts. A test creates a collider, attaches a body to it, steps the world and
 * reads the pose back from the collider. Contact events are listed for the step in which a contact
 * begins, so tests look for them after each step and remember what they saw. The default step is
 * 0.02 s, which the expected distances and speeds rely on.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

namespace engine {
namespace {

using test::PhysicsTestScene;

class BodyTest : public ::testing::Test {
protected:
    // A 10 cm ball without gravity, so it flies straight until it hits something, and its distance
    // is simply speed times time.
    RigidBody* Projectile(const Vector3& position, bool continuous) {
        ColliderDesc d;
        d.shape = ColliderShape::Sphere;
        d.radius = 0.05f;
        d.position = position;
        d.layer = test::kBulletLayer;
        Collider* c = scene.world.CreateCollider(d);
        return scene.world.AddBody(*c,
                                   {.mass = 0.02f, .useGravity = false, .continuous = continuous});
    }
    // The body is attached to a collider that already exists and is reached from it through
    // collider().
    RigidBody* Crate(const Vector3& position, int layer = test::kDeadBody) {
        ColliderDesc d;
        d.size = {1, 1, 1};
        d.position = position;
        d.layer = layer;
        Collider* c = scene.world.CreateCollider(d);
        return scene.world.AddBody(*c, {.mass = 50.0f});
    }
    // Finds the first event reported from this collider's side, or null. The pointer leads into
    // the world's own list, so use it before the next Step.
    const ContactEvent* ContactOf(const Collider* c) const {
        for (const auto& e : scene.world.contacts()) {
            if (e.collider == c) {
                return &e;
            }
        }
        return nullptr;
    }

    PhysicsTestScene scene;
};

TEST_F(BodyTest, OnlyContinuousDetectionStopsAFastBodyAtAThinSheet) {
    // The sheet is 0.1 m thick at x = 620; one step at 1,000 m/s covers 20 m.
    const float front = 620.0f - 0.05f;
    // From x = 590 the discrete shot is at 610 after one step and at 630 after two, so it never
    // overlaps the sheet around 620. The continuous one must be stopped in between.
    for (const bool continuous : {true, false}) {
        SCOPED_TRACE(continuous ? "continuous" : "discrete");
        RigidBody* shot = Projectile({590.0f, 15.0f, 420.0f}, continuous);
        shot->SetVelocity({1000.0f, 0, 0});
        bool touched = false;
        float furthest = 0.0f;
        for (int i = 0; i < 25; ++i) {
            scene.world.Step();
            // Keeps the largest x of all steps, so a shot that went through and came back would
            // still be noticed.
            furthest = std::max(furthest, shot->collider().position().x);
            if (const ContactEvent* e = ContactOf(&shot->collider()); e != nullptr) {
                touched = true;
                EXPECT_EQ(e->other, scene.sheet);
                EXPECT_NEAR(e->point.x, front, 0.1f);
                // The normal points back at the shot, against its flight along x.
                EXPECT_LT(e->normal.x, -0.9f);
            }
        }
        if (continuous) {
            EXPECT_TRUE(touched);
            EXPECT_LT(furthest, front);
        } else {
            EXPECT_FALSE(touched);
            // 25 steps of 20 m would carry an unhindered shot to about x = 1090.
            EXPECT_GT(furthest, 700.0f);
        }
        // Takes this shot out so that the next one flies through an unchanged scene.
        scene.world.DestroyCollider(&shot->collider());
    }
}

// The look-ahead that decides whether a fast body needs its sweep covers the step actually
// taken: at 0.04 s a shot 30 m short of the sheet passes it within one step.
TEST_F(BodyTest, ContinuousDetectionHoldsAtEveryStepLength) {
    const float front = 620.0f - 0.05f;
    // At 1,000 m/s these steps cover 5, 10 and 40 m.
    for (const float dt : {0.005f, 0.01f, 0.04f}) {
        SCOPED_TRACE(::testing::Message() << "dt " << dt);
        RigidBody* shot = Projectile({590.0f, 15.0f, 420.0f}, true);
        shot->SetVelocity({1000.0f, 0, 0});
        bool touched = false;
        float furthest = 0.0f;
        // Runs for half a second whatever the step length, so shorter steps simply mean more of
        // them.
        for (float t = 0.0f; t < 0.5f; t += dt) {
            scene.world.Step(dt);
            furthest = std::max(furthest, shot->collider().position().x);
            // Has to be accumulated, because the event is listed only in the step where the
            // contact begins.
            touched = touched || ContactOf(&shot->collider()) != nullptr;
        }
        EXPECT_TRUE(touched);
        EXPECT_LT(furthest, front);
        scene.world.DestroyCollider(&shot->collider());
    }
}

TEST_F(BodyTest, AFastBodyFiredIntoTheHillsStopsAtTheirSurface) {
    const Heightmap& map = *scene.heightmap;
    for (const Vector3& velocity :
         {Vector3(900, -300, 100), Vector3(-200, -900, 300), Vector3(600, -60, -600)}) {
        SCOPED_TRACE(::testing::Message() << velocity.x << ", " << velocity.y);
        // Starts 15 m above the surface at that spot, so the shot begins in free air whatever the
        // height of the hill.
        const Vector3 start{300.0f, map.HeightAt(300.0f, 820.0f) + 15.0f, 820.0f};
        RigidBody* shot = Projectile(start, true);
        shot->SetVelocity(velocity);
        bool touched = false;
        for (int i = 0; i < 20 && !touched; ++i) {
            scene.world.Step();
            const Vector3 p = shot->collider().position();
            // Checked at every step against the ground right under the shot, so even a brief dip
            // below the surface fails. The 0.1 m allows for slight penetration.
            ASSERT_GT(p.y, map.HeightAt(p.x, p.z) - 0.1f) << "step " << i;
            const ContactEvent* e = ContactOf(&shot->collider());
            touched = e != nullptr && e->other == scene.terrain;
        }
        EXPECT_TRUE(touched);
        scene.world.DestroyCollider(&shot->collider());
    }
}

TEST_F(BodyTest, AFallingBoxGivenTorqueComesToRestOnTheTerrain) {
    const Vector3 start{300.0f, 30.0f, 820.0f};  // on the hills
    RigidBody* box = Crate(start);
    box->AddTorque({4000, 0, 0});
    box->AddTorque({0, 0, 2000});
    scene.world.Step();
    EXPECT_GT(box->angularVelocity().magnitude(), 0.1f);
    int steps = 0;
    // At most 1500 steps, or 30 s. Without the limit a box that never fell asleep would hang the
    // test.
    while (!box->isSleeping() && steps < 50 * 30) {
        scene.world.Step();
        ++steps;
    }
    EXPECT_TRUE(box->isSleeping());
    const Vector3 p = box->collider().position();
    const float ground = scene.heightmap->HeightAt(p.x, p.z);
    // On level ground the centre of the 1 m box would be 0.5 m up. The range from 0.3 to 1.0
    // leaves room for the slope and a tilted box.
    EXPECT_GT(p.y, ground + 0.3f);
    EXPECT_LT(p.y, ground + 1.0f);
    EXPECT_LT(box->velocity().magnitude(), 0.2f);
}

TEST(BodyDeterminism, TheSameStepsGiveTheSameResultsBitForBit) {
    // Builds a new scene on each call, so the second run inherits nothing from the first.
    auto simulate = [] {
        test::PhysicsTestScene scene;
        std::vector<RigidBody*> boxes;
        for (int i = 0; i < 20; ++i) {
            ColliderDesc d;
            // Rows of five, 1.5 m apart, each box 1 m higher than the one before: box 7 starts at
            // x = 303, y = 37, z = 821.5. Different tilts and torques make them tumble and
            // collide, where a varying order of work would show.
            d.position = {300.0f + static_cast<float>(i % 5) * 1.5f, 30.0f + static_cast<float>(i),
                          820.0f + static_cast<float>(i / 5) * 1.5f};
            d.rotation = Quaternion::Euler(static_cast<float>(i) * 17.0f, 0, 0);
            d.layer = test::kDeadBody;
            boxes.push_back(scene.world.AddBody(*scene.world.CreateCollider(d), {.mass = 10.0f}));
            boxes.back()->AddTorque({100.0f * static_cast<float>(i), 0, 50});
        }
        for (int i = 0; i < 300; ++i) {
            scene.world.Step();
        }
        std::vector<float> state;
        for (RigidBody* b : boxes) {
            const Vector3 p = b->collider().position();
            const Quaternion q = b->collider().rotation();
            // Seven numbers per box, 140 in all.
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    // Vector equality compares the floats exactly; a tolerance would hide small drift between
    // runs.
    EXPECT_EQ(simulate(), simulate());
}

TEST_F(BodyTest, KinematicBodiesFollowTheirPoseAndDynamicOnesFall) {
    RigidBody* box = Crate({400.0f, 20.0f, 400.0f});
    box->SetKinematic(true);
    // Half a second in which a dynamic box would have dropped more than 1 m.
    for (int i = 0; i < 25; ++i) {
        scene.world.Step();
    }
    EXPECT_FLOAT_EQ(box->collider().position().y, 20.0f);
    box->collider().SetPose({410.0f, 25.0f, 400.0f}, Quaternion::Euler(0, 90, 0));
    scene.world.Step();
    EXPECT_FLOAT_EQ(box->collider().position().x, 410.0f);
    // The ray comes down over the new position and must meet the box before the terrain, so
    // queries follow the moved pose too.
    RaycastHit hit;
    ASSERT_TRUE(
        scene.world.Raycast({410.0f, 40.0f, 400.0f}, Vector3::down(), 50.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, &box->collider());

    box->SetKinematic(false);
    for (int i = 0; i < 25; ++i) {
        scene.world.Step();
    }
    // Free fall over 0.5 s is 0.5 * 9.81 * 0.25 = 1.23 m. The factor 0.9 asks for at least 1.10 m
    // of it, which leaves room for the step-wise integration.
    EXPECT_LT(box->collider().position().y, 25.0f - 0.5f * 9.81f * 0.25f * 0.9f);
    // Half a second of gravity gives about 4.9 m/s, well beyond the 3 asked for.
    EXPECT_LT(box->velocity().y, -3.0f);
}

TEST_F(BodyTest, WithoutGravityABodyKeepsItsVelocity) {
    RigidBody* box = Crate({400.0f, 30.0f, 400.0f});
    box->SetUseGravity(false);
    box->SetVelocity({1, 0, 0});
    // 50 steps make one second, so 1 m/s moves the box from 400 to 401.
    for (int i = 0; i < 50; ++i) {
        scene.world.Step();
    }
    EXPECT_NEAR(box->collider().position().x, 401.0f, 0.01f);
    EXPECT_NEAR(box->collider().position().y, 30.0f, 1e-3f);
}

TEST_F(BodyTest, AContactBeginsOnceAndAgainOnlyAfterItEnded) {
    // The bottom of the 1 m box is 0.1 m above the ground at y = 10, so the contact begins during
    // the loop and not at creation.
    RigidBody* box = Crate({400.0f, 10.6f, 400.0f});
    int begins = 0;
    for (int i = 0; i < 50; ++i) {
        scene.world.Step();
        if (const ContactEvent* e = ContactOf(&box->collider()); e != nullptr) {
            EXPECT_EQ(e->other, scene.terrain);
            EXPECT_GT(e->normal.y, 0.9f);
            EXPECT_NEAR(e->point.y, 10.0f, 0.05f);
            ++begins;
        }
    }
    // The box lies on the ground for most of the 50 steps, yet only the first touch is reported.
    EXPECT_EQ(begins, 1);
    // Both sides hear of it.
    box->SetVelocity({0, 5, 0});
    // After 0.2 s at an initial 5 m/s the box is about 0.8 m up, so the old contact has ended
    // before counting starts again.
    for (int i = 0; i < 10; ++i) {
        scene.world.Step();
    }
    begins = 0;
    bool terrainHeard = false;
    // The jump lasts about one second in total, so the landing falls well within these two
    // seconds.
    for (int i = 0; i < 100; ++i) {
        scene.world.Step();
        if (ContactOf(&box->collider()) != nullptr) {
            ++begins;
        }
        // ContactOf matches only an event's own collider, so this is true only if the terrain got
        // an event of its own.
        terrainHeard = terrainHeard || ContactOf(scene.terrain) != nullptr;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(terrainHeard);
}

TEST_F(BodyTest, LayersThatDoNotCollideLetBodiesPass) {
    // A projectile passes a wall on the camera layer and a crate on the controller layer.
    RigidBody* shot = Projectile({500.0f, 12.0f, 500.0f}, true);
    shot->SetVelocity({100.0f, 0, 0});
    for (int i = 0; i < 15; ++i) {
        scene.world.Step();
        EXPECT_EQ(ContactOf(&shot->collider()), nullptr);
    }
    // 15 steps of 2 m bring a free shot to x = 530; one held up on the way would fall short of
    // 525.
    EXPECT_GT(shot->collider().position().x, 525.0f);
}

TEST_F(BodyTest, AMeshColliderSwitchesBetweenConvexAndConcave) {
    auto mesh = std::make_shared<MeshData>();
    // An open box: a floor and four walls, 4 m wide, 2 m high.
    mesh->vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2},
                      {-2, 2, -2}, {2, 2, -2}, {2, 2, 2}, {-2, 2, 2}};
    // Ten triangles: two for the floor and two for each wall. The top has none, which is what lets
    // the ray in.
    mesh->indices = {0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 1, 2, 6,
                     1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    ColliderDesc d;
    d.shape = ColliderShape::Mesh;
    d.mesh = mesh;
    d.position = {400.0f, 20.0f, 400.0f};
    d.layer = test::kObjCamBullet;
    Collider* c = scene.world.CreateCollider(d);
    ASSERT_NE(c, nullptr);
    RaycastHit hit;
    // Concave: a ray from above falls into the box and meets its floor.
    ASSERT_TRUE(
        scene.world.Raycast({400.0f, 30.0f, 400.0f}, Vector3::down(), 20.0f, kAllLayers, hit));
    EXPECT_NEAR(hit.point.y, 20.0f, 0.01f);
    ASSERT_TRUE(c->SetConvex(true));
    EXPECT_TRUE(c->convex());
    // The convex hull closes the open top, so the same ray now stops at the rim: 20 + 2 = 22
    // instead of the floor at 20.
    ASSERT_TRUE(
        scene.world.Raycast({400.0f, 30.0f, 400.0f}, Vector3::down(), 20.0f, kAllLayers, hit));
    EXPECT_NEAR(hit.point.y, 22.0f, 0.05f);
    // The convex wreck falls onto the terrain as a dynamic body.
    c->SetLayer(test::kDeadBody);
    RigidBody* body = scene.world.AddBody(*c, {.mass = 100.0f});
    // Falling 10 m takes about 1.4 s, so 4 s leave time to settle.
    for (int i = 0; i < 200; ++i) {
        scene.world.Step();
    }
    // The mesh has its origin in the floor, so at rest the collider's position is at the height of
    // the ground itself.
    EXPECT_NEAR(c->position().y, 10.0f, 0.1f);
    EXPECT_LT(body->velocity().magnitude(), 0.5f);
    EXPECT_FALSE(scene.crate->SetConvex(true));
}

}  // namespace
}  // namespace engine
