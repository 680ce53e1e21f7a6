// Outlines of markers: the ring walked along the markers' links and wound so that the first
// edge's normal points out whichever way the links run, the error of a broken outline, no zone
// below three markers, grounding onto the ground collider, and a removed marker leaving its
// neighbours' lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../data/DataTestSupport.h"
#include "../objects/ObjectsHarness.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Geom.h"
#include "game/core/Line.h"
#include "game/world/PolygonControl.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

// Tests read an outline through GetPoints, CreateZone or GetControls. Outline leaves its object
// inactive, so a test that needs the components awake switches the object on itself, after setting
// whatever they must see.
class PolygonControlTest : public ::testing::Test {
protected:
    // An outline of markers at `corners`, each linked to the listed neighbours (indices).
    PolygonControl& Outline(const std::vector<Vector3>& corners,
                            const std::vector<std::vector<int>>& links, bool grounded = false) {
        SceneObject& o = Deref(h.world.CreateObject("Outline"));
        o.SetActive(false);
        auto* polygon = o.AddComponent<PolygonControl>();
        polygon->grounded = grounded;
        std::vector<PointControl*> points;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            SceneObject& m = Deref(h.world.CreateObject("pt" + std::to_string(i), &o.transform()));
            m.transform().SetPosition(corners[i]);
            points.push_back(m.AddComponent<PointControl>());
        }
        // Links come after all the markers exist, since a marker may name a later index. Each
        // index must be below corners.size().
        for (std::size_t i = 0; i < links.size(); ++i) {
            for (int j : links[i]) {
                points[i]->AddContact(points[static_cast<std::size_t>(j)]);
            }
        }
        return *polygon;
    }
    // Steps 0.1 from the middle of the first edge along its normal and asks whether that point
    // left the ring. On the square's edge from x 0 to 10 at z 0 the probe is (5, 0, -0.1) when the
    // normal points out and (5, 0, 0.1) when it points in. The ring needs at least two points.
    static bool FirstNormalPointsOut(const std::vector<Vector3>& ring) {
        const Line first(ring[0], ring[1]);
        const Vector3 probe = first.center() + first.normal() * 0.1f;
        std::vector<engine::Vector2> flat;
        for (const Vector3& p : ring) {
            flat.push_back(PolygonControl::V3ToV2(p));
        }
        return !Geom::PointInPolygon(PolygonControl::V3ToV2(probe), flat);
    }

    testing::ObjectsHarness h;
};

TEST_F(PolygonControlTest, ARingIsWalkedAlongTheLinksAndWoundOutwardEitherWayRound) {
    const std::vector<Vector3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // The same square linked round one way, the other way, and in child order scrambled.
    const struct {
        const char* name;
        // "forward" lists both neighbours of every marker, the next one first. The other two cases
        // list a single neighbour, so the walk has one way to go.
        std::vector<std::vector<int>> links;
    } cases[] = {
        {"forward", {{1, 3}, {2, 0}, {3, 1}, {0, 2}}},
        {"backward", {{3}, {0}, {1}, {2}}},
        {"forward only", {{1}, {2}, {3}, {0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonControl& p = Outline(square, c.links);
        const std::vector<Vector3> ring = p.GetPoints();
        // Asserted rather than expected, because FirstNormalPointsOut reads ring[0] and ring[1].
        ASSERT_EQ(ring.size(), 4u);
        EXPECT_TRUE(FirstNormalPointsOut(ring));
        const auto zone = p.CreateZone();
        ASSERT_TRUE(zone.has_value());
        // The square's centre is inside; x 15 lies 5 units beyond the side at x 10.
        EXPECT_TRUE(zone->InZone(Vector3{5, 0, 5}));
        EXPECT_FALSE(zone->InZone(Vector3{15, 0, 5}));
        EXPECT_EQ(zone->deepth, 2.0f);
    }
}

TEST_F(PolygonControlTest, ABrokenOutlineOrOneOfTwoMarkersMakesNoZoneAndSaysWhy) {
    test::LogCapture log;
    // The third marker lists no neighbour the walk has not visited.
    PolygonControl& broken =
        Outline({{0, 0, 0}, {10, 0, 0}, {5, 0, 8}, {0, 0, 9}}, {{1}, {2}, {1}, {0}});
    // The walk goes from the first marker to the second and third, and the third lists only the
    // second again. The fourth is never reached, so the result is empty rather than a ring of
    // three.
    EXPECT_TRUE(broken.GetPoints().empty());
    EXPECT_TRUE(log.Has("error Outline : Polygon points generate error!")) << log.text();
    EXPECT_FALSE(broken.CreateZone().has_value());

    // These two markers link to each other correctly, so it is their number alone that rules out a
    // zone.
    PolygonControl& two = Outline({{0, 0, 0}, {10, 0, 0}}, {{1}, {0}});
    EXPECT_FALSE(two.CreateZone().has_value());
    EXPECT_NE(log.text().find("an outline of 2 point(s) makes no zone"), std::string::npos)
        << log.text();
    PolygonControl& none = Outline({}, {});
    EXPECT_FALSE(none.CreateZone().has_value());
}

TEST_F(PolygonControlTest, GroundedMarkersSitOnTheGroundAndTheOthersKeepTheirHeights) {
    SceneObject& ground = Deref(h.world.CreateObject("ground"));
    ground.SetActive(false);
    ground.SetLayer(CollisionLayer::ObjCamBullet);
    // The box is 2 high around y 5, so its top is at 6.
    ground.transform().SetPosition({0, 5, 0});
    auto* box = ground.AddComponent<engine::BoxCollider>();
    box->size = {100, 2, 100};
    ground.SetActive(true);
    h.Frame();
    const std::vector<Vector3> corners = {{0, 8, 0}, {10, 12, 0}, {10, 9, 10}};
    const std::vector<std::vector<int>> ring = {{1, 2}, {2, 0}, {0, 1}};
    for (const bool grounded : {false, true}) {
        SCOPED_TRACE(grounded ? "grounded" : "kept");
        PolygonControl& p = Outline(corners, ring, grounded);
        // Both passes get the collider, so only the grounded flag can make the heights differ.
        p.groundCollider = engine::Ref<engine::ColliderComponent>(box);
        p.object().SetActive(true);
        h.Frames(2);
        const std::vector<PointControl*> markers = p.GetControls();
        ASSERT_EQ(markers.size(), 3u);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const float y = markers[i]->transform().position().y;
            // Grounded markers stand half their size above the box's top at 6, whatever height
            // they began at. The others keep 8, 12 and 9.
            EXPECT_NEAR(y, grounded ? 6.0f + p.gizmoSize * 0.5f : corners[i].y, 0.01f) << i;
            EXPECT_FLOAT_EQ(markers[i]->transform().localScale().x, p.gizmoSize);
        }
        // The outline's object stands at its markers' middle.
        EXPECT_NEAR(p.transform().position().x, 20.0f / 3.0f, 0.01f);
    }
}

TEST_F(PolygonControlTest, ARemovedMarkerLeavesItsNeighboursLists) {
    // Every marker of the triangle lists both others, so losing one must leave exactly one contact
    // in each remaining list.
    PolygonControl& p = Outline({{0, 0, 0}, {10, 0, 0}, {5, 0, 8}}, {{1, 2}, {2, 0}, {0, 1}});
    std::vector<PointControl*> markers = p.GetControls();
    ASSERT_TRUE(markers[0]->HasContact(markers[2]));
    p.object().SetActive(true);
    h.world.Destroy(&markers[2]->object());
    h.Frame();
    // Fetched again because the earlier list still holds a pointer to the destroyed marker.
    markers = p.GetControls();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->contactPoints.size(), 1u);
    EXPECT_EQ(markers[1]->contactPoints.size(), 1u);
    markers[0]->RemoveContact(markers[1]);
    markers[0]->RemoveContact(markers[1]);  // absent: nothing happens
    EXPECT_TRUE(markers[0]->contactPoints.empty());
}

}  // namespace
}  // namespace game
