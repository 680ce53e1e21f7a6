/*
 * Checks the geometry helpers and the Line type built on the same ideas, mostly through tables of
 * inputs and expected answers. Much of the weight is on boundaries: which polygon edges count as
 * inside, whether end points and grazing rays are hits, and what comes back for parallel,
 * zero-length or empty input. Several functions have 2D and 3D forms that are held to matching
 * results. The tests are independent and share just the constant square.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/Geom.h"
#include "game/core/Line.h"

namespace game {
namespace {

using engine::Ray;
using engine::Vector2;
using engine::Vector3;

// Listed clockwise with y up; the polygon test also runs it backwards.
const std::vector<Vector2> kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

// The half-open rule gives a point on an edge shared by two adjoining squares to one of them, not
// both: x = 0 is inside this square and x = 10 is outside.
TEST(Geom, PointInPolygonCountsLeftAndBottomEdgesInsideAndRightAndTopOutside) {
    struct Case {
        Vector2 point;
        bool inside;
    };
    const std::vector<Case> cases = {
        {{5, 5}, true},   {{0, 5}, true},       {{5, 0}, true},    {{0, 0}, true},
        {{10, 5}, false}, {{5, 10}, false},     {{10, 10}, false}, {{-1, 5}, false},
        {{11, 5}, false}, {{5, -0.01f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geom::PointInPolygon(c.point, kSquare), c.inside)
            << c.point.x << ", " << c.point.y;
    }
    // The other winding gives the same answers.
    const std::vector<Vector2> reversed(kSquare.rbegin(), kSquare.rend());
    for (const Case& c : cases) {
        EXPECT_EQ(Geom::PointInPolygon(c.point, reversed), c.inside);
    }
}

TEST(Geom, PointInPolygonHandlesConcaveShapesAndEmptyInput) {
    // A "U": the notch between x 3..7 above y 3 is outside.
    const std::vector<Vector2> u = {{0, 0}, {10, 0}, {10, 10}, {7, 10},
                                    {7, 3}, {3, 3},  {3, 10},  {0, 10}};
    EXPECT_TRUE(Geom::PointInPolygon({1, 8}, u));
    EXPECT_TRUE(Geom::PointInPolygon({9, 8}, u));
    EXPECT_TRUE(Geom::PointInPolygon({5, 1}, u));
    EXPECT_FALSE(Geom::PointInPolygon({5, 8}, u));
    EXPECT_FALSE(Geom::PointInPolygon({5, 5}, std::vector<Vector2>{}));
}

TEST(Geom, ClosestPointsOnRaysAndLines) {
    // The direction need not have length 1: t = (3 * 2 + 3 * 0) / 4 = 1.5, and (0, 1) + 1.5 * (2,
    // 0) = (3, 1). The distance is then 4 - 1 = 3.
    EXPECT_EQ(Geom::PointRayClosest({3, 4}, {0, 1}, {2, 0}), Vector2(3, 1));
    EXPECT_FLOAT_EQ(Geom::PointRayDistance({3, 4}, {0, 1}, {2, 0}), 3.0f);
    // A zero direction answers (0, 0), not the ray's point.
    EXPECT_EQ(Geom::PointRayClosest({3, 4}, {7, 8}, {0, 0}), Vector2::zero());

    // The last argument chooses between segment and infinite line: x = 5 is cut back to the end at
    // 2 when it is true and kept when it is false.
    EXPECT_EQ(Geom::PointLineClosest(Vector2{5, 3}, Vector2{0, 0}, Vector2{2, 0}, true),
              Vector2(2, 0));
    EXPECT_EQ(Geom::PointLineClosest(Vector2{5, 3}, Vector2{0, 0}, Vector2{2, 0}, false),
              Vector2(5, 0));
    EXPECT_EQ(Geom::PointLineClosest(Vector3{-4, 1, 1}, Vector3{0, 0, 0}, Vector3{0, 0, 4}, true),
              Vector3(0, 0, 1));
    EXPECT_EQ(Geom::PointLineClosest(Vector3{1, 1, -3}, Vector3{0, 0, 0}, Vector3{0, 0, 4}, true),
              Vector3(0, 0, 0));
    EXPECT_EQ(Geom::PointLineClosest(Vector3{1, 1, -3}, Vector3{0, 0, 0}, Vector3{0, 0, 4}, false),
              Vector3(0, 0, -3));
    // A zero-length segment answers its one point instead of NaN.
    EXPECT_EQ(Geom::PointLineClosest(Vector3{1, 1, 1}, Vector3{2, 2, 2}, Vector3{2, 2, 2}, true),
              Vector3(2, 2, 2));
}

TEST(Geom, ClosestPointOnLineIsAStrictTestAgainstTheCircleAroundTheMiddle) {
    struct Case {
        Vector3 point;
        float tolerance;
        bool expected;
    };
    // Segment (0,0,0)-(4,0,0): middle (2,0,0), radius 2.
    const std::vector<Case> cases = {
        {{2, 0, 0}, 0.0f, true},    {{0, 0, 0}, 0.0f, false},    {{4, 0, 0}, 0.0f, false},
        {{2, 1.9f, 0}, 0.0f, true}, {{2, 0, 2.1f}, 0.0f, false}, {{2, 0, 2.1f}, 0.2f, true},
        {{4, 0, 0}, 0.01f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Geom::ClosestPointOnLine(c.point, Vector3{0, 0, 0}, Vector3{4, 0, 0}, c.tolerance),
            c.expected);
        // Adding y and z folds the point into 2D without changing its distance from the segment's
        // middle, because no row has both non-zero. A new row must keep to that or the 2D answer
        // may differ.
        const Vector2 p2(c.point.x, c.point.y + c.point.z);
        EXPECT_EQ(Geom::ClosestPointOnLine(p2, Vector2{0, 0}, Vector2{4, 0}, c.tolerance),
                  c.expected);
    }
}

TEST(Geom, SegmentIntersections) {
    struct Case {
        const char* what;
        Vector2 s1, e1, s2, e2;
        bool hit;
        Vector2 point;
    };
    // Touching counts as a hit. For collinear segments the reported point is where the overlap
    // begins along the first segment: 0..4 against 2..6 gives 2, and 1..2 within 0..6 gives 1.
    const std::vector<Case> cases = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"shared end point", {0, 0}, {2, 0}, {2, 0}, {2, 5}, true, {2, 0}},
        {"end touching the other's middle", {0, 0}, {4, 0}, {2, 0}, {2, 3}, true, {2, 0}},
        {"parallel on different lines", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {0, 0}},
        {"apart", {0, 0}, {1, 1}, {3, 0}, {5, -2}, false, {0, 0}},
        {"collinear overlapping", {0, 0}, {4, 0}, {2, 0}, {6, 0}, true, {2, 0}},
        {"collinear containing", {1, 0}, {2, 0}, {0, 0}, {6, 0}, true, {1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geom::LineLineIntersects(c.s1, c.e1, c.s2, c.e2), c.hit) << c.what;
        // Starts at a value no row expects, so a miss has to write (0, 0) itself and a hit has to
        // write its point.
        Vector2 point{99, 99};
        EXPECT_EQ(Geom::LineLineIntersects(c.s1, c.e1, c.s2, c.e2, point), c.hit) << c.what;
        EXPECT_EQ(point, c.point) << c.what;
    }
}

TEST(Geom, RayIntersectionsCrossBehindTheOriginButNeverWhenParallel) {
    Vector2 point{9, 9};
    // The lines meet 3 units behind the first ray's origin, at (0, 0) - 3 * (1, 0), and that still
    // counts as a hit.
    EXPECT_TRUE(Geom::RayRayIntersects({0, 0}, {1, 0}, {-3, 5}, {0, -1}, point));
    EXPECT_EQ(point, Vector2(-3, 0));
    point = {9, 9};
    // Opposite directions are parallel too: (1, 1) and (-2, -2) have a zero cross product, so the
    // call fails and resets the point to zero.
    EXPECT_FALSE(Geom::RayRayIntersects({0, 0}, {1, 1}, {0, 3}, {-2, -2}, point));
    EXPECT_EQ(point, Vector2::zero());
    EXPECT_FALSE(Geom::RayRayIntersects({0, 0}, {1, 1}, {0, 3}, {2, 2}));
    EXPECT_TRUE(Geom::RayRayIntersects({0, 0}, {1, 1}, {0, 3}, {2, 1}));
}

TEST(Geom, RayCastSphere) {
    struct Case {
        const char* what;
        Vector3 center;
        float radius;
        bool hit;
    };
    const Vector3 start{0, 0, 0};
    const Vector3 forward{0, 0, 1};
    // A sphere behind the start counts only if the start is inside it: centre 3 away with radius 2
    // misses, centre 1 away hits. Grazing is inclusive, so an offset of 1 touches a radius of 1
    // while 1.1 does not.
    const std::vector<Case> cases = {
        {"ahead on the ray", {0, 0, 10}, 1, true},
        {"ahead, just grazing", {1, 0, 10}, 1, true},
        {"ahead, missing", {1.1f, 0, 10}, 1, false},
        {"behind, start outside", {0, 0, -3}, 2, false},
        {"behind, start inside", {0, 0, -1}, 2, true},
        {"negative radius counts by size", {0, 0.5f, 5}, -1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geom::RayCastSphere(start, forward, c.center, c.radius), c.hit) << c.what;
    }
}

TEST(Geom, RayTriangleIntersectHitsBothFacesButNothingBehindOrParallel) {
    const Vector3 p1{-1, -1, 5};
    const Vector3 p2{1, -1, 5};
    const Vector3 p3{0, 1, 5};
    struct Case {
        const char* what;
        Ray ray;
        bool hit;
    };
    // The corner ray runs exactly through p1, so the edges are inclusive. The parallel ray starts
    // in the triangle's own plane, z = 5, and still reports no hit.
    const std::vector<Case> cases = {
        {"front face", Ray({0, 0, 0}, {0, 0, 1}), true},
        {"back face", Ray({0, 0, 10}, {0, 0, -1}), true},
        {"behind the origin", Ray({0, 0, 10}, {0, 0, 1}), false},
        {"outside the edges", Ray({2, 0, 0}, {0, 0, 1}), false},
        {"parallel to the plane", Ray({0, 0, 5}, {1, 0, 0}), false},
        {"through a corner", Ray({-1, -1, 0}, {0, 0, 1}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geom::RayTriangleIntersect(c.ray, p1, p2, p3), c.hit) << c.what;
    }
}

TEST(Geom, NormalizeAngleMapsReportedAnglesOntoMinus90To270) {
    struct Case {
        float in;
        float out;
    };
    // Angles from 270 up lose a full turn, so 300 becomes 300 - 360 = -60, while 269 stays. The
    // upper end of the range is therefore exclusive.
    const std::vector<Case> cases = {
        {0, 0}, {45, 45}, {180, 180}, {269, 269}, {270, -90}, {300, -60}, {359, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Geom::NormalizeAngle(c.in), c.out) << c.in;
    }
    EXPECT_EQ(Geom::NormalizeAngles({300, 10, 270}), Vector3(-60, 10, -90));
}

TEST(Geom, ClampAngleWorksAcrossZero) {
    struct Case {
        float angle, min, max, out;
    };
    // Results are reported in 0..360, so a limit of -30 comes back as 330. An angle outside the
    // range goes to the limit nearer around the circle: for 330..30, 300 is 30 away from 330 and
    // becomes 330, while 80 is 50 away from 30 and becomes 30.
    const std::vector<Case> cases = {
        {10, -30, 30, 10},   {40, -30, 30, 30},    {320, -30, 30, 330},  {340, -30, 30, 340},
        {350, 330, 30, 350}, {300, 330, 30, 330},  {80, 330, 30, 30},    {0, 10, 60, 10},
        {100, 0, 60, 60},    {200, 100, 150, 150}, {260, 100, 150, 150},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Geom::ClampAngle(c.angle, c.min, c.max), c.out)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
    }
}

TEST(Geom, SortPointsOrdersACopyByDistanceKeepingTiesInInputOrder) {
    // The distances from the origin are 5, 2, 3, 2 and 1. The two points at distance 2 keep their
    // input order, which needs a stable sort.
    const std::vector<Vector3> points = {{5, 0, 0}, {0, 0, -2}, {0, 3, 0}, {2, 0, 0}, {-1, 0, 0}};
    const std::vector<Vector3> sorted = Geom::SortPoints({0, 0, 0}, points);
    const std::vector<Vector3> expected = {{-1, 0, 0}, {0, 0, -2}, {2, 0, 0}, {0, 3, 0}, {5, 0, 0}};
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(points[0], Vector3(5, 0, 0));
    EXPECT_TRUE(Geom::SortPoints({0, 0, 0}, std::vector<Vector3>{}).empty());
}

TEST(Geom, SmallConstructions) {
    // The offset from the origin point is (2, 3, 4), and its part along y is 3.
    EXPECT_FLOAT_EQ(Geom::PointProject({3, 4, 5}, {1, 1, 1}, {0, 1, 0}), 3.0f);
    // The last argument is a distance, not a fraction: 3 of the 10 units are covered. With start
    // and target equal there is no direction to follow, so the point stays put instead of becoming
    // NaN.
    EXPECT_EQ(Geom::MovePoint({0, 0, 0}, {0, 10, 0}, 3), Vector3(0, 3, 0));
    EXPECT_EQ(Geom::MovePoint({2, 2, 2}, {2, 2, 2}, 3), Vector3(2, 2, 2));
    EXPECT_EQ(Geom::VectorCombine({1, 0, 0}, {0, 1, 0}, 2, -3), Vector3(2, -3, 0));
    // The mean of the points: the sum (6, 6, 3) divided by 3. An empty list answers zero instead
    // of dividing by a count of zero.
    EXPECT_EQ(Geom::GetCenter(std::vector<Vector3>{{0, 0, 0}, {4, 2, 0}, {2, 4, 3}}),
              Vector3(2, 2, 1));
    EXPECT_EQ(Geom::GetCenter(std::vector<Vector2>{{0, 0}, {4, 2}}), Vector2(2, 1));
    EXPECT_EQ(Geom::GetCenter(std::vector<Vector3>{}), Vector3::zero());
}

TEST(Geom, LineNormalsPointLeftOfTheDirection) {
    EXPECT_EQ(Geom::GetLineNormal(Vector2{0, 0}, Vector2{5, 0}), Vector2(0, 1));
    EXPECT_EQ(Geom::GetLineNormal(Vector2{0, 0}, Vector2{0, 5}), Vector2(-1, 0));
    // Seen from above (x right, z forward): along +x the left side is +z.
    EXPECT_EQ(Geom::GetLineNormal(Vector3{0, 0, 0}, Vector3{5, 9, 0}), Vector3(0, 0, 1));
    EXPECT_EQ(Geom::GetLineNormal(Vector3{0, 0, 0}, Vector3{0, 0, 5}), Vector3(-1, 0, 0));
    EXPECT_EQ(Geom::GetLineNormal(Vector3{1, 0, 1}, Vector3{1, 5, 1}), Vector3::zero());
    EXPECT_EQ(Geom::GetLineNormal(Vector2{1, 1}, Vector2{1, 1}), Vector2::zero());
}

TEST(Line, MeasuresItsSegment) {
    const Line line({0, 0, 0}, {4, 0, 0});
    EXPECT_EQ(line.center(), Vector3(2, 0, 0));
    EXPECT_EQ(line.direction(), Vector3(1, 0, 0));
    EXPECT_EQ(line.normal(), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(line.length(), 4.0f);
    // Measured to the infinite line, whose closest point is (9, 0, 0). The distance to the
    // segment's end at (4, 0, 0) would be about 5.83.
    EXPECT_FLOAT_EQ(line.PointDistance({9, 3, 0}), 3.0f);
    EXPECT_EQ(line.PointClossest({9, 3, 0}, true), Vector3(4, 0, 0));
    EXPECT_EQ(line.PointClossest({9, 3, 0}, false), Vector3(9, 0, 0));
    EXPECT_TRUE(line.PointOnLine({1, 0, 0}));
    // The end points themselves do not count, matching the strict test in ClosestPointOnLine.
    EXPECT_FALSE(line.PointOnLine({0, 0, 0}));
    EXPECT_FALSE(line.PointOnLine({4, 0, 0}));
}

}  // namespace
}  // namespace game
