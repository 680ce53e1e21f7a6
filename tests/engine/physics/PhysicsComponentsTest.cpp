// Physics components in a world driven by the frame loop, on assets/scenes/physics_test.json.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/PhysicsComponents.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Bit n stands for layer n: 0xA00 holds layers 9 and 11, 0x4C00 layers 10, 11 and 14, and 0xE00
// layers 9, 10 and 11. A test object must be on one of these layers for HitName to see it.
constexpr LayerMask kCameraMask = 0xA00;
constexpr LayerMask kBulletMask = 0x4C00;
constexpr LayerMask kEyeMask = 0xE00;

// Sits on the object under test and keeps a copy of each event in order of arrival, so front() is
// the first contact. It must be added before the movement it is meant to record.
class ContactRecorder : public Component, public CollisionListener, public ControllerHitListener {
public:
    void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
    void OnControllerColliderHit(const ControllerColliderHit& h) override { hits.push_back(h); }
    std::vector<Collision> collisions;
    std::vector<ControllerColliderHit> hits;
};

// Each test gets its own world with the scene freshly loaded into it. The physics system and the
// loop are both built on the world, so they are declared after it and destroyed before it. The
// scene pointer belongs to the world.
class PhysicsSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPhysicsComponents(); }
    void SetUp() override {
        // The clock is static and outlives a test; the controller test sets its delta time by
        // hand, which would otherwise carry over into the next one.
        Clock::Reset();
        // The loaders, the asset service and the physics system are all in place before the scene
        // is loaded, since its colliders are expected to exist as soon as loading ends, with no
        // frame run in between.
        RegisterPhysicsAssetLoaders(assets);
        assets.Serve(world);
        loop.AddSystem(physics);
        scene = &world.CreateScene("physics_test");
        ASSERT_TRUE(assets.LoadSceneInto(world, *scene));
        ASSERT_TRUE(assets.errors().empty()) << assets.errors().front().ToString();
    }
    void TearDown() override { loop.RemoveSystem(physics); }
    // Runs whole frames until their sum reaches the given time, so the time is rounded up:
    // Run(0.05f) makes at least three frames of 1/60 s.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            loop.Step(1.0f / 60.0f);
        }
    }
    // Gives an empty string for a miss and "?" for a collider that has no component, so a test
    // expecting "" really proves that nothing was in the way.
    std::string HitName(const Vector3& from, const Vector3& to, LayerMask mask) {
        RaycastHit hit;
        if (!physics.Linecast(from, to, mask, hit)) {
            return "";
        }
        ColliderComponent* c = ColliderComponent::Of(hit.collider);
        return c != nullptr ? c->object().name() : "?";
    }
    SceneObject* MakeInactive(const std::string& name, const Vector3& position, int layer) {
        SceneObject* o = world.CreateObject(name);
        // Switched off before any component is added, so that a test can fill in sizes, flags or
        // asset names first; SetActive(true) then brings the finished object into physics.
        o->SetActive(false);
        o->transform().SetPosition(position);
        o->SetLayer(layer);
        return o;
    }

    AssetDatabase assets;
    World world;
    PhysicsSystem physics{world};
    FrameLoop loop{world};
    Scene* scene = nullptr;
};

TEST_F(PhysicsSceneTest, TheTestSceneLoadsAndHitsNameTheirObjects) {
    EXPECT_EQ(physics.world().colliderCount(), 8u);
    RaycastHit ground;
    ASSERT_TRUE(physics.Raycast(Ray({500, 100, 500}, Vector3::down()), 100.0f, kEyeMask, ground));
    EXPECT_NEAR(ground.point.y, 60.0f, 0.01f);
    const Vector3 c{500, 62, 500};
    EXPECT_EQ(HitName({500, 100, 500}, {500, 0, 500}, kEyeMask), "Terrain");
    EXPECT_EQ(HitName(c, c + Vector3(40, 0, 0), kCameraMask), "WallCam");
    EXPECT_EQ(HitName(c, c + Vector3(40, 0, 0), kBulletMask), "");
    EXPECT_EQ(HitName(c, c + Vector3(0, 0, 40), kBulletMask), "WallBullet");
    EXPECT_EQ(HitName(c, c + Vector3(0, 0, 40), kCameraMask), "");
    EXPECT_EQ(HitName(c, c - Vector3(40, 0, 0), kCameraMask), "WallBoth");
    EXPECT_EQ(HitName(c, c - Vector3(0, 0, 60), kBulletMask), "Crate");
    EXPECT_EQ(HitName({500, 80, 540}, {560, 80, 540}, kEyeMask), "Tower");
    // The capsule's underside is at y = 61, a metre above the ground height measured earlier in
    // this test, so the terrain is not counted among the two.
    const auto around = physics.OverlapCapsule({500, 62, 462}, {500, 62, 482}, 1.0f, kBulletMask);
    ASSERT_EQ(around.size(), 2u);
}

TEST_F(PhysicsSceneTest, AFallingBodyMovesItsObjectAndHearsItsFirstContact) {
    SceneObject* crate = scene->FindRoot("FallingCrate");
    ASSERT_NE(crate, nullptr);
    auto* recorder = crate->AddComponent<ContactRecorder>();
    // The torque makes the crate tumble, so it may roll after landing; hence the 3 m of tolerance
    // in x.
    crate->GetComponent<RigidbodyComponent>()->AddTorque({0, 400, 200});
    Run(5.0f);
    const Vector3 p = crate->transform().position();
    EXPECT_NEAR(p.x, 470.0f, 3.0f);
    EXPECT_GT(p.y, 60.3f);
    EXPECT_LT(p.y, 61.0f);
    ASSERT_FALSE(recorder->collisions.empty());
    const Collision& first = recorder->collisions.front();
    ASSERT_NE(first.otherObject.get(), nullptr);
    EXPECT_EQ(first.otherObject->name(), "Terrain");
    // The normal points up, away from the terrain and towards the crate that receives the event.
    EXPECT_GT(first.normal.y, 0.9f);
    EXPECT_NEAR(first.point.y, 60.0f, 0.1f);
}

TEST_F(PhysicsSceneTest, AKinematicBodyFollowsItsObject) {
    // Layer 14 is part of kBulletMask, so the vertical casts below can find the box.
    SceneObject* o = MakeInactive("Mover", {400, 70, 400}, 14);
    o->AddComponent<BoxCollider>()->size = {2, 2, 2};
    o->AddComponent<RigidbodyComponent>()->isKinematic = true;
    o->SetActive(true);
    Run(0.1f);
    EXPECT_EQ(HitName({400, 90, 400}, {400, 50, 400}, kBulletMask), "Mover");
    o->transform().SetPosition({410, 70, 400});
    Run(0.05f);
    // The height is unchanged after the frames, so gravity doesn't pull a kinematic body.
    EXPECT_FLOAT_EQ(o->transform().position().y, 70.0f);
    EXPECT_EQ(HitName({410, 90, 400}, {410, 50, 400}, kBulletMask), "Mover");
    // The old place must be empty too: a cast there now goes through to the terrain.
    EXPECT_EQ(HitName({400, 90, 400}, {400, 50, 400}, kBulletMask), "Terrain");
}

TEST_F(PhysicsSceneTest, DisabledCollidersAndInactiveObjectsAreNotHit) {
    SceneObject* crate = scene->FindRoot("Crate");
    const Vector3 from{500, 61.5f, 500};
    // The crate and the ball lie one behind the other on this line, so taking out the crate
    // uncovers the ball. No frame runs between the changes and the casts, which shows that they
    // take effect at once.
    const Vector3 to{500, 61.5f, 440};
    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(HitName(from, to, kBulletMask), "Ball");
    crate->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(HitName(from, to, kBulletMask), "Crate");
    crate->SetActive(false);
    EXPECT_EQ(HitName(from, to, kBulletMask), "Ball");
    crate->SetActive(true);
    EXPECT_EQ(HitName(from, to, kBulletMask), "Crate");
}

TEST_F(PhysicsSceneTest, AControllerMovesItsObjectAndTellsItsListeners) {
    SceneObject* o = MakeInactive("Heli", {517, 62, 500}, 13);
    auto* controller = o->AddComponent<CharacterControllerComponent>();
    auto* recorder = o->AddComponent<ContactRecorder>();
    o->SetActive(true);
    // This test runs no frames, so the delta time is set by hand before Move is called.
    Clock::SetDeltaTime(0.1f);
    controller->Move({2, 0, 0});
    // Unhindered, the move would end at x = 519, where a radius of 0.5 just touches the wall face
    // at 519.5. The skin width keeps the controller that much further back.
    EXPECT_NEAR(o->transform().position().x, 519.5f - 0.5f - controller->skinWidth, 1e-3f);
    ASSERT_EQ(recorder->hits.size(), 1u);
    ASSERT_NE(recorder->hits[0].object.get(), nullptr);
    EXPECT_EQ(recorder->hits[0].object->name(), "WallCam");
    EXPECT_GT(controller->velocity().x, 0.0f);
    // Teleported by its owner, it starts from there.
    o->transform().SetPosition({450, 62, 450});
    // Had the controller kept a position of its own, this move would start near x = 519 and not at
    // 450.
    controller->Move({1, 0, 0});
    EXPECT_NEAR(o->transform().position().x, 451.0f, 1e-4f);
    controller->SetEnabled(false);
    EXPECT_EQ(controller->Move({1, 0, 0}), kCollidedNone);
    EXPECT_NEAR(o->transform().position().x, 451.0f, 1e-4f);
}

TEST_F(PhysicsSceneTest, DestroyedObjectsLeaveThePhysicsWorld) {
    const std::size_t before = physics.world().colliderCount();
    world.Destroy(scene->FindRoot("Tower"));
    // The count is read after ProcessDestroys, which carries out the destruction that Destroy
    // asked for.
    world.ProcessDestroys();
    EXPECT_EQ(physics.world().colliderCount(), before - 1);
    EXPECT_EQ(HitName({500, 80, 540}, {560, 80, 540}, kEyeMask), "");
}

TEST_F(PhysicsSceneTest, AMissingHeightmapIsReportedAndMakesNoCollider) {
    const std::size_t before = physics.world().colliderCount();
    SceneObject* o = MakeInactive("BadTerrain", {}, 11);
    o->AddComponent<TerrainCollider>()->heightmap = "terrain/missing";
    o->SetActive(true);
    // The heightmap is looked up on activation. Its failure leaves the collider count alone and is
    // added to the asset errors, which SetUp found empty.
    EXPECT_EQ(physics.world().colliderCount(), before);
    ASSERT_FALSE(assets.errors().empty());
    EXPECT_NE(assets.errors().back().ToString().find("terrain/missing"), std::string::npos);
}

// FixedStep advances the world by the dt it is given, whatever step physics.json names: a body
// falls as far in a second of 0.01 s steps as in one of 0.04 s steps, and comes to rest on the
// terrain at the same height.
TEST_F(PhysicsSceneTest, FixedStepsIntegrateOverTheirOwnLength) {
    constexpr float g = 9.81f;
    RaycastHit ground;
    ASSERT_TRUE(physics.Raycast(Ray({500, 100, 500}, Vector3::down()), 100.0f, kEyeMask, ground));
    const float restHeight = ground.point.y + 0.5f;  // a 1 m box lying on the terrain
    for (const float dt : {0.005f, 0.01f, 0.02f, 0.04f}) {
        SCOPED_TRACE(::testing::Message() << "dt " << dt);
        // At 400 m the faller stays clear of the ground for all three simulated seconds, in which
        // it drops about 44 m.
        SceneObject* faller = MakeInactive("Faller", {440, 400, 560}, 15);
        faller->AddComponent<BoxCollider>();
        auto* fallerBody = faller->AddComponent<RigidbodyComponent>();
        // Half of g is the distance fallen in one second, so the lander arrives at about the end
        // of the first loop and has the two seconds of the second loop to settle.
        SceneObject* lander = MakeInactive("Lander", {500, restHeight + 0.5f * g, 500}, 15);
        lander->AddComponent<BoxCollider>();
        lander->AddComponent<RigidbodyComponent>();
        faller->SetActive(true);
        lander->SetActive(true);
        // Rounded, not truncated, because the float quotient may come out just below the whole
        // number and would then lose a step.
        const int stepsPerSecond = static_cast<int>(std::lround(1.0f / dt));
        // The speed grows before the position moves, so n steps fall g dt² n(n + 1) / 2. At dt =
        // 0.04, 25 steps give 9.81 × 0.0016 × 325 = 5.10 m, which is 4.905 × 1.04.
        for (int i = 0; i < stepsPerSecond; ++i) {
            physics.FixedStep(dt);
        }
        // Stepped integration falls a little further than g t^2 / 2: by a factor 1 + dt.
        EXPECT_NEAR(400.0f - faller->transform().position().y, 0.5f * g * (1.0f + dt), 0.01f);
        EXPECT_NEAR(fallerBody->velocity().y, -g, 0.01f);
        for (int i = 0; i < 2 * stepsPerSecond; ++i) {
            physics.FixedStep(dt);
        }
        EXPECT_NEAR(lander->transform().position().y, restHeight, 0.05f);
        // Both are removed before the next step length is tried, or the new lander would come down
        // on the old one.
        world.Destroy(faller);
        world.Destroy(lander);
        world.ProcessDestroys();
    }
}

// A step of no time (or of a broken one) moves nothing and reports no contacts.
TEST_F(PhysicsSceneTest, AStepOfNoTimeMovesNothing) {
    SceneObject* crate = scene->FindRoot("FallingCrate");
    ASSERT_NE(crate, nullptr);
    const Vector3 start = crate->transform().position();
    for (const float dt : {0.0f, -0.02f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(::testing::Message() << "dt " << dt);
        physics.FixedStep(dt);
        EXPECT_EQ(crate->transform().position(), start);
        EXPECT_TRUE(physics.world().contacts().empty());
    }
    // An ordinary step still moves the crate, so the refused steps left no broken state behind and
    // the crate had not merely been at rest.
    physics.FixedStep(0.02f);
    EXPECT_LT(crate->transform().position().y, start.y);
}

}  // namespace
}  // namespace engine
