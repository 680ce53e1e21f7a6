// The waypoint marker from the game's template: its idle animation and size, turning to the
// camera about the vertical axis only, and going once the camera's followed helicopter is
// near (or once its own life is over).
#include <gtest/gtest.h>

#include <cmath>

#include "../objects/ObjectsHarness.h"
#include "game/world/MarkerObject.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

class MarkerObjectTest : public ::testing::Test {
protected:
    // The camera 100 m north of the origin and 60 m up, following `followed`.
    MarkerObjectTest() : rig(h.MakeCamera({0, 60, 100}, {0, 0, 0})) {
        followed = h.world.CreateObject("Heli");
        followed->transform().SetPosition({0, 60, 300});
        rig.target = followed;
    }
    MarkerObject& Place(Vector3 at, float lifeTime = 0.0f) {
        SceneObject& o =
            Deref(h.world.Instantiate(Deref(h.db.LoadTemplate("Maps/marker_waypoint")), at,
                                      engine::Quaternion::identity(), nullptr, {}));
        auto& marker = Deref(o.GetComponent<MarkerObject>());
        marker.lifeTime = lifeTime;
        h.Frame();
        EXPECT_TRUE(h.db.errors().empty());
        return marker;
    }
    ObjectsHarness h;
    CameraController& rig;
    SceneObject* followed = nullptr;
};

TEST_F(MarkerObjectTest, PlaysItsIdleAtItsSpeedAndStandsAtItsSize) {
    MarkerObject& marker = Place({0, 0, 0});
    const engine::Animation& a = Deref(marker.animation.get());
    ASSERT_NE(a.current(), nullptr);
    EXPECT_EQ(a.current()->name, "idle");
    EXPECT_TRUE(a.IsPlaying("idle"));
    EXPECT_FLOAT_EQ(a.currentSpeed(), marker.animationSpeed);
    EXPECT_EQ(marker.transform().localScale(), Vector3(marker.size, marker.size, marker.size));
    EXPECT_GT(marker.size, 1.0f) << "the template's size, not the default";
}

// Wherever the camera stands, the marker turns only about the vertical axis toward it.
TEST_F(MarkerObjectTest, FacesTheCameraAboutTheVerticalAxis) {
    MarkerObject& marker = Place({0, 0, 0});
    const struct {
        Vector3 camera;
        float yaw;
    } cases[] = {
        {{0, 60, 100}, 0.0f}, {{100, 5, 0}, 90.0f}, {{0, 200, -50}, 180.0f}, {{-30, 0, 0}, 270.0f}};
    for (const auto& c : cases) {
        rig.transform().SetPosition(c.camera);
        h.Frame();
        const Vector3 e = marker.transform().eulerAngles();
        EXPECT_NEAR(e.x, 0.0f, 1e-3f) << c.yaw;
        EXPECT_NEAR(e.z, 0.0f, 1e-3f) << c.yaw;
        EXPECT_NEAR(std::remainder(e.y - c.yaw, 360.0f), 0.0f, 0.05f) << c.yaw;
    }
}

TEST_F(MarkerObjectTest, GoesOnceTheFollowedHelicopterIsWithinItsDistance) {
    MarkerObject& marker = Place({0, 60, 0});
    const float d = marker.destroyDistance;
    ASSERT_GT(d, 0.0f);
    const engine::ObjectRef ref(&marker.object());
    const struct {
        float distance;
        bool gone;
    } steps[] = {{d + 5.0f, false}, {d + 0.01f, false}, {d - 0.01f, true}};
    for (const auto& s : steps) {
        followed->transform().SetPosition({0, 60, s.distance});
        h.Frames(2);
        EXPECT_EQ(ref.get() == nullptr, s.gone) << s.distance;
    }
    // The camera itself near it does not count: only what it follows.
    MarkerObject& other = Place({0, 60, 100});
    followed->transform().SetPosition({0, 60, 1000});
    const engine::ObjectRef otherRef(&other.object());
    h.Frames(5);
    EXPECT_NE(otherRef.get(), nullptr);
}

TEST_F(MarkerObjectTest, AMarkerWithALifeGoesWhenItIsOverReachedOrNot) {
    MarkerObject& marker = Place({0, 60, 0}, 2.0f);
    const engine::ObjectRef ref(&marker.object());
    h.Run(1.5f);
    EXPECT_NE(ref.get(), nullptr);
    h.Run(1.0f);
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace game
