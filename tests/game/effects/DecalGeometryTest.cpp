/*
 * Checks the geometry beneath the decals without a scene: triangles are cut to a unit box around
 * the origin, polygons are gathered in a builder that shares vertices and maps the box onto a
 * picture's rectangle, and a box is turned into triangles. The inputs are small enough to work out
 * by hand. The builder keeps its contents between calls, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "game/effects/DecalUtils.h"
#include "game/effects/MeshBuilder.h"
#include "game/effects/PolygonClippingUtils.h"

namespace game {
namespace {

using engine::Rect;
using engine::Vector3;

TEST(PolygonClippingUtils, ClipsTrianglesToTheUnitBox) {
    struct Case {
        const char* name;
        std::vector<Vector3> poly;
        size_t points;
    };
    // In the quad case two edges cross y = 0.5: the corner at y = 0.9 gives way to (0, 0.5, 0) and
    // about (0.18, 0.5, 0), which makes four points. Input points exactly on a plane count as
    // outside, so a triangle lying flat on x = 0.5 disappears.
    const std::vector<Case> cases = {
        {"inside stays as it is", {{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {0, 0.2f, 0}}, 3},
        {"outside vanishes", {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, 0},
        {"one corner out becomes a quad", {{0, 0, 0}, {0.4f, 0, 0}, {0, 0.9f, 0}}, 4},
        {"a triangle covering the box becomes its square", {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, 4},
        {"a point on a boundary plane is not kept",
         {{0.5f, 0, 0}, {0.5f, 0.1f, 0}, {0.5f, 0, 0.1f}},
         0},
    };
    for (const Case& c : cases) {
        std::vector<Vector3> out = PolygonClippingUtils::Clip(c.poly);
        EXPECT_EQ(out.size(), c.points) << c.name;
        for (const Vector3& p : out) {
            EXPECT_LE(std::fabs(p.x), 0.5f + 1e-5f) << c.name;
            EXPECT_LE(std::fabs(p.y), 0.5f + 1e-5f) << c.name;
            EXPECT_LE(std::fabs(p.z), 0.5f + 1e-5f) << c.name;
        }
    }
    // An inside triangle keeps its points in order.
    std::vector<Vector3> inside = {{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {0, 0.2f, 0}};
    EXPECT_EQ(PolygonClippingUtils::Clip(inside), inside);
}

TEST(PolygonClippingUtils, PlaneLineCastFindsTheCrossing) {
    // The plane named left is met at x = +0.5 and the one named top at y = -0.5, so the names do
    // not tell the sign.
    Vector3 p =
        PolygonClippingUtils::PlaneLineCast(PolygonClippingUtils::left, {0, 0, 0}, {1, 0, 0});
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    // The crossing is a quarter of the way along: (0, -2, 2) * 0.25 is (0, -0.5, 0.5).
    p = PolygonClippingUtils::PlaneLineCast(PolygonClippingUtils::top, {0, 0, 0}, {0, -2, 2});
    EXPECT_NEAR(p.y, -0.5f, 1e-6f);
    EXPECT_NEAR(p.z, 0.5f, 1e-6f);
}

TEST(MeshBuilder, SharedEdgesMergeVerticesAndAverageTheirNormals) {
    MeshBuilder b;
    Rect uv(0, 0, 1, 1);
    b.AddPolygon({{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}}, {0, 0, -1}, uv);
    // (0.2, 0, 0) reuses vertex 1, and (0.005, 0.2, 0) is close enough to vertex 2 to merge with
    // it although the two differ. Four of the six points remain, indexed 0 1 2 1 2 3.
    b.AddPolygon({{0.2f, 0, 0}, {0.005f, 0.2f, 0}, {0.2f, 0.2f, 0.1f}}, {0, 1, 0}, uv);
    ASSERT_EQ(b.vertices.size(), 4u);
    ASSERT_EQ(b.indices.size(), 6u);
    EXPECT_EQ(b.indices[3], 1);
    EXPECT_EQ(b.indices[4], 2);
    // The shared vertex gets the sum of both face normals, normalized; vertex 0 belongs to one
    // polygon and keeps that normal.
    EXPECT_TRUE(b.normals[1] == Vector3(0, 1, -1).normalized());
    EXPECT_TRUE(b.normals[0] == Vector3(0, 0, -1));
}

TEST(MeshBuilder, FansPolygonsMapsTheBoxOntoThePictureAndPushes) {
    MeshBuilder b;
    Rect uv(0.5f, 0.25f, 0.25f, 0.5f);
    b.AddPolygon({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
                 {0, 0, -1}, uv);
    EXPECT_EQ(b.indices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    // Box coordinate -0.5 maps to the start of the rectangle and 0.5 to its end, so u runs from
    // 0.5 to 0.75 and v from 0.25 to 0.75.
    EXPECT_TRUE(b.texCoords[0] == engine::Vector2(0.5f, 0.25f));
    EXPECT_TRUE(b.texCoords[2] == engine::Vector2(0.75f, 0.75f));
    b.Push(0.01f);
    EXPECT_NEAR(b.vertices[0].z, -0.01f, 1e-6f);
    b.AddPolygon({{0, 0, 0}, {1, 1, 1}}, {0, 0, 1}, uv);
    EXPECT_EQ(b.vertices.size(), 4u) << "two points add nothing";
    // Coordinates beyond the box clamp to the picture's edges.
    b.AddTexCoord({2, -2, 0}, uv);
    EXPECT_TRUE(b.texCoords.back() == engine::Vector2(0.75f, 0.25f));
}

TEST(DecalUtils, BoxTrianglesFaceOutwards) {
    // The arguments are centre and size; three different sizes reveal axes that were swapped.
    auto v = DecalUtils::GetBoxVertices({1, 2, 3}, {2, 4, 6});
    EXPECT_TRUE(v[0] == Vector3(0, 0, 0));
    EXPECT_TRUE(v[6] == Vector3(2, 4, 6));
    const auto& t = DecalUtils::GetBoxTriangles();
    Vector3 center(1, 2, 3);
    for (size_t i = 0; i < t.size(); i += 3) {
        Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                c = v[static_cast<size_t>(t[i + 2])];
        // Clockwise winding seen from outside in a left-handed frame: (b-a)×(c-a) points out.
        Vector3 n = Vector3::Cross(b - a, c - a);
        Vector3 mid = (a + b + c) / 3.0f;
        // In a box the way from the centre to a face agrees in direction with that face's outward
        // normal, so a reversed triangle gives a negative product.
        EXPECT_GT(Vector3::Dot(n, mid - center), 0.0f) << "triangle " << i / 3;
    }
}

}  // namespace
}  // namespace game
