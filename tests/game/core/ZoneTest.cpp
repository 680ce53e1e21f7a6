/*
 * Nearly all of these tests build the same square and check what Zone derives from its corners:
 * centre, 2D points, edges and corner normals. The queries for containment and the closest point
 * are then checked against that shape. The order of the corners matters, since it numbers the
 * edges and decides which way the normals point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/Zone.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

// Side 10 around the origin, listed clockwise seen from above (x right, z forward).
Zone ClockwiseSquare(float height = 0.0f, float deepth = 5.0f) {
    return Zone({{-5, height, -5}, {-5, height, 5}, {5, height, 5}, {5, height, -5}}, deepth);
}

TEST(Zone, PrecomputesCentreCornersAndEdges) {
    const Zone zone = ClockwiseSquare(2.0f);
    EXPECT_EQ(zone.center, Vector3(0, 2, 0));
    EXPECT_EQ(zone.center2D, Vector2(0, 0));
    ASSERT_EQ(zone.points2D.size(), 4u);
    EXPECT_EQ(zone.points2D[1], Vector2(-5, 5));
    ASSERT_EQ(zone.lines.size(), 4u);
    EXPECT_EQ(zone.lines[0].start, Vector3(-5, 2, -5));
    EXPECT_EQ(zone.lines[0].end, Vector3(-5, 2, 5));
    // The last edge closes the loop, running from corner 3 back to corner 0.
    EXPECT_EQ(zone.lines[3].start, Vector3(5, 2, -5));
    EXPECT_EQ(zone.lines[3].end, Vector3(-5, 2, -5));
}

TEST(Zone, CornerNormalsOfAClockwiseSquarePointDiagonallyOutward) {
    const Zone zone = ClockwiseSquare();
    // Each component of a unit diagonal: h * h + h * h = 1.
    const float h = std::sqrt(0.5f);
    const std::vector<Vector3> expected = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    ASSERT_EQ(zone.normals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(zone.normals[i], expected[i]) << "corner " << i;
    }
    // Listed the other way round, the same construction points inward.
    const Zone reversed({{5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {-5, 0, -5}}, 5.0f);
    // Corner 0 is now (5, 0, -5), where outward would be (h, 0, -h); the expected normal is its
    // exact opposite.
    EXPECT_EQ(reversed.normals[0], Vector3(-h, 0, h));
}

TEST(Zone, InsideTestsInPlanAndWithThickness) {
    struct Case {
        Vector3 point;
        bool inPlan;
        bool in3d;
    };
    const Zone zone = ClockwiseSquare(0.0f, 5.0f);
    // The plan is half-open: x or z of -5 is inside, 5 is outside. With a depth of 5, heights 3
    // and -4.9 count as inside and 5 does not; the plan test ignores height altogether.
    const std::vector<Case> cases = {
        {{0, 100, 0}, true, false}, {{0, 3, 0}, true, true},   {{0, -4.9f, 0}, true, true},
        {{0, 5, 0}, true, false},   {{-5, 0, 0}, true, true},  {{0, 0, -5}, true, true},
        {{5, 0, 0}, false, false},  {{0, 0, 5}, false, false}, {{6, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zone.InZone(c.point), c.inPlan)
            << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(zone.InZone(Vector2(c.point.x, c.point.z)), c.inPlan);
        EXPECT_EQ(zone.InZone3d(c.point), c.in3d)
            << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

TEST(Zone, ClosestPointIsOnTheNearestEdgeFirstOfEqualsWinning) {
    const Zone zone = ClockwiseSquare();
    EXPECT_EQ(zone.GetClosestPoint({4, 7, 1}), Vector3(5, 0, 1));
    // Beyond a corner the projection is held to the ends of the edge, so the answer is the corner
    // itself.
    EXPECT_EQ(zone.GetClosestPoint({20, 0, 20}), Vector3(5, 0, 5));
    // The centre is 5 from every edge: edge 0 (the x = -5 side) comes first.
    EXPECT_EQ(zone.GetClosestPoint({0, 0, 0}), Vector3(-5, 0, 0));
    // A zone without corners has no edge to search and answers with the zero vector.
    EXPECT_EQ(Zone({}, 1.0f).GetClosestPoint({3, 3, 3}), Vector3::zero());
}

}  // namespace
}  // namespace game
