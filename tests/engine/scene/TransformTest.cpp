// Placement in the hierarchy: local and world values, conversions, re-parenting.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Compares each axis on its own, within 1e-4, as rotations by sines and cosines do not give exact
// values.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A parent with an offset, a turn and a scale that all differ from the defaults, so a step left
// out of a conversion shows in the result. The child's own offset is one unit along local +z.
struct Rig {
    World world;
    SceneObject* parent = world.CreateObject("Parent");
    SceneObject* child = world.CreateObject("Child", &parent->transform());
    Rig() {
        parent->transform().SetLocalPosition({10, 0, 0});
        parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        parent->transform().SetLocalScale({2, 2, 2});
        child->transform().SetLocalPosition({0, 0, 1});
    }
};

TEST(Transform, WorldPlacementComposesParentAndLocal) {
    Rig r;
    Transform& c = r.child->transform();
    // Local +z of a parent turned 90° yaw points along world +x; scale 2 doubles the offset.
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(c.forward(), {1, 0, 0});
    ExpectNear(c.right(), {0, 0, -1});
    ExpectNear(c.up(), {0, 1, 0});
    ExpectNear(c.lossyScale(), {2, 2, 2});
    ExpectNear(c.eulerAngles(), {0, 90, 0});
    // Worked back by hand: minus the parent's position this is (0, 0, 4), undoing the 90° yaw
    // gives (-4, 0, 0), and dividing by the scale of 2 gives (-2, 0, 0).
    c.SetPosition({10, 0, 4});
    ExpectNear(c.localPosition(), {-2, 0, 0});
    // No rotation in the world under a parent turned by 90° needs a local yaw of -90°, which is
    // reported as 270.
    c.SetRotation(Quaternion::identity());
    ExpectNear(c.localEulerAngles(), {0, 270, 0});
}

TEST(Transform, ConvertsPointsDirectionsAndVectorsBothWays) {
    Rig r;
    const Transform& p = r.parent->transform();
    struct Case {
        Vector3 local;
        // A direction is rotated only, a vector is rotated and scaled, and a point is moved as
        // well. Local (1, 0, 0) becomes (0, 0, -1), then (0, 0, -2), then (10, 0, -2).
        Vector3 worldPoint, worldDirection, worldVector;
    };
    const Case cases[] = {
        {{0, 0, 1}, {12, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {{1, 0, 0}, {10, 0, -2}, {0, 0, -1}, {0, 0, -2}},
        {{0, 3, 0}, {10, 6, 0}, {0, 3, 0}, {0, 6, 0}},
    };
    for (const Case& c : cases) {
        ExpectNear(p.TransformPoint(c.local), c.worldPoint);
        ExpectNear(p.TransformDirection(c.local), c.worldDirection);
        ExpectNear(p.TransformVector(c.local), c.worldVector);
        ExpectNear(p.InverseTransformPoint(c.worldPoint), c.local);
        ExpectNear(p.InverseTransformDirection(c.worldDirection), c.local);
        ExpectNear(p.InverseTransformVector(c.worldVector), c.local);
        // The matrices have to agree with the point conversions, so code may use either.
        ExpectNear(p.worldToLocalMatrix().MultiplyPoint3x4(c.worldPoint), c.local);
        ExpectNear(p.localToWorldMatrix().MultiplyPoint3x4(c.local), c.worldPoint);
    }
}

TEST(Transform, ReparentingKeepsOrResetsTheWorldPlacement) {
    Rig r;
    SceneObject* other = r.world.CreateObject("Other");
    other->transform().SetPosition({0, 5, 0});
    Transform& c = r.child->transform();

    // With true, the local values are worked out again to keep the world placement. Under a parent
    // at (0, 5, 0) without rotation or scale the local position becomes (12, -5, 0).
    ASSERT_TRUE(c.SetParent(&other->transform(), true));
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(c.forward(), {1, 0, 0});
    ExpectNear(c.lossyScale(), {2, 2, 2});

    ASSERT_TRUE(c.SetParent(&r.parent->transform(), false));
    ExpectNear(c.localPosition(), {12, -5, 0});  // local values kept as they were
    EXPECT_EQ(r.parent->transform().childCount(), 1u);
    EXPECT_EQ(other->transform().childCount(), 0u);

    ASSERT_TRUE(c.SetParent(nullptr));
    EXPECT_EQ(c.parent(), nullptr);
    // Without a parent the child becomes a root of the scene, next to Parent and Other.
    EXPECT_EQ(r.world.activeScene().roots().size(), 3u);
}

TEST(Transform, RefusesACycle) {
    Rig r;
    // A refusal is reported through the return value and leaves the hierarchy as it was. A parent
    // placed under its own child would make any walk up the tree endless.
    EXPECT_FALSE(r.parent->transform().SetParent(&r.child->transform()));
    EXPECT_EQ(r.child->transform().parent(), &r.parent->transform());
}

TEST(Transform, ChangeFlagCoversTheSubtreeUntilCleared) {
    Rig r;
    Transform& p = r.parent->transform();
    Transform& c = r.child->transform();
    // Building the rig already moved both objects, so the flags have to be cleared before they can
    // show anything.
    p.SetHasChanged(false);
    c.SetHasChanged(false);
    c.position();  // reading changes nothing
    EXPECT_FALSE(c.hasChanged());
    p.Rotate({0, 10, 0});
    EXPECT_TRUE(p.hasChanged());
    EXPECT_TRUE(c.hasChanged());
    c.SetHasChanged(false);
    // The parent's flag is still set from the rotation at this point. The change has to reach the
    // child all the same, so marking must not stop at a transform that is already flagged.
    p.SetLocalScale({1, 1, 1});
    EXPECT_TRUE(c.hasChanged());
}

TEST(Transform, ChildrenKeepTheirOrder) {
    World world;
    SceneObject* root = world.CreateObject("Root");
    for (const char* n : {"a", "b", "c"}) {
        world.CreateObject(n, &root->transform());
    }
    Transform& t = root->transform();
    // Moving the last child to the front shifts the others back by one: a, b, c becomes c, a, b.
    t.GetChild(2)->SetSiblingIndex(0);
    EXPECT_EQ(t.GetChild(0)->object().name(), "c");
    EXPECT_EQ(t.GetChild(1)->object().name(), "a");
    EXPECT_EQ(t.GetChild(1)->siblingIndex(), 1u);
    // An index past the last child gives null.
    EXPECT_EQ(t.GetChild(3), nullptr);
}

TEST(Transform, LookAtFacesTheTargetWithWorldUp) {
    World world;
    Transform& t = world.CreateObject()->transform();
    t.SetPosition({1, 1, 1});
    t.LookAt({1, 1, 5});
    ExpectNear(t.forward(), {0, 0, 1});
    // The offset to the target is (4, 0, 0), so forward becomes +x. The turn has to be pure yaw,
    // which the check on up confirms.
    t.LookAt({5, 1, 1});
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.up(), {0, 1, 0});
}

}  // namespace
}  // namespace engine
