/*
 * Checks generated meshes by their geometry rather than against stored data: bounds, winding,
 * normals, heights and array sizes. The primitive tests walk one shared table, while the terrain
 * tests build grids from height samples and compare the vertices with those samples. The last
 * tests cover validity, copying and the version number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Render.h"

namespace engine {
namespace {

struct PrimitiveCase {
    std::string name;
    // Held as a function so that the mesh is built inside the test and not during static
    // initialisation.
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;  // expected bounds size
    bool closed;   // every normal points away from the centre
};

const std::vector<PrimitiveCase> kPrimitives = {
    {"box", [] { return Mesh::CreateBox(); }, {1, 1, 1}, true},
    {"sphere", [] { return Mesh::CreateSphere(); }, {1, 1, 1}, true},
    {"cylinder", [] { return Mesh::CreateCylinder(); }, {1, 2, 1}, true},
    {"cone", [] { return Mesh::CreateCone(); }, {1, 1, 1}, true},
    {"capsule", [] { return Mesh::CreateCapsule(); }, {1, 2, 1}, true},
    {"plane", [] { return Mesh::CreatePlane(); }, {10, 0, 10}, false},
    {"quad", [] { return Mesh::CreateQuad(); }, {1, 1, 0}, false},
};

TEST(Mesh, PrimitivesAreValidAndSizedByConvention) {
    for (const PrimitiveCase& c : kPrimitives) {
        auto m = c.make();
        EXPECT_TRUE(m->IsValid()) << c.name;
        EXPECT_EQ(m->normals.size(), m->vertices.size()) << c.name;
        EXPECT_EQ(m->uv.size(), m->vertices.size()) << c.name;
        EXPECT_NEAR(Vector3::Distance(m->bounds().size(), c.size), 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(m->bounds().center.magnitude(), 0.0f, 1e-4f) << c.name;
    }
}

// Back-face culling draws clockwise triangles: each triangle's winding must agree with its
// vertices' normals, and closed shapes must face outwards, or they would render inside out.
TEST(Mesh, PrimitiveTrianglesFaceTheirNormalsAndOutwards) {
    for (const PrimitiveCase& c : kPrimitives) {
        auto m = c.make();
        int disagreeing = 0;
        for (std::size_t i = 0; i < m->triangles.size(); i += 3) {
            const Vector3& a = m->vertices[m->triangles[i]];
            const Vector3& b = m->vertices[m->triangles[i + 1]];
            const Vector3& d = m->vertices[m->triangles[i + 2]];
            // For a clockwise triangle in this left-handed space the cross product points towards
            // the viewer. Its length is twice the triangle's area, which is why near-zero results
            // are skipped: they have no reliable direction.
            const Vector3 face = Vector3::Cross(b - a, d - a);
            if (face.sqrMagnitude() < 1e-12f) {
                continue;  // degenerate sliver at a pole
            }
            // The sum is not normalised because only the sign of the dot product matters.
            const Vector3 n = m->normals[m->triangles[i]] + m->normals[m->triangles[i + 1]] +
                              m->normals[m->triangles[i + 2]];
            if (Vector3::Dot(face, n) <= 0.0f) {
                ++disagreeing;
            }
            if (c.closed) {
                // The triangle's centroid serves as the outward direction. This works because the
                // closed shapes are convex and centred on the origin.
                EXPECT_GT(Vector3::Dot(face, (a + b + d) / 3.0f), 0.0f) << c.name;
            }
        }
        EXPECT_EQ(disagreeing, 0) << c.name;
    }
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
    auto m = Mesh::CreateQuad();
    m->normals.clear();
    m->RecalculateNormals();
    for (const Vector3& n : m->normals) {
        EXPECT_EQ(n, Vector3::back());
    }
}

TEST(Mesh, TerrainSpansItsSizeAndTakesItsHeights) {
    // Heights run along x first, then z, as fractions of the size's y. Index 1 is column 1 of row
    // 0: x = 100, y = 0.5 * 40 = 20. Index 5 is column 2 of row 1: y = 0.75 * 40 = 30.
    const std::vector<float> heights = {0.0f, 0.5f, 1.0f, 0.25f, 0.0f, 0.75f};
    auto t = Mesh::CreateTerrain(heights, 3, 2, {200.0f, 40.0f, 100.0f});
    ASSERT_TRUE(t->IsValid());
    EXPECT_EQ(t->vertexCount(), 6);
    // 3 by 2 samples enclose 2 by 1 cells, with two triangles per cell and three indices per
    // triangle.
    EXPECT_EQ(t->triangles.size(), 2u * 2u * 3u);
    EXPECT_EQ(t->vertices[1], Vector3(100.0f, 20.0f, 0.0f));
    EXPECT_EQ(t->vertices[5], Vector3(200.0f, 30.0f, 100.0f));
    EXPECT_EQ(t->uv[5], Vector2(1.0f, 1.0f));
    // The second set holds ground distances, where the first runs from 0 to 1.
    EXPECT_EQ(t->uv2[5], Vector2(200.0f, 100.0f));
    for (const Vector3& n : t->normals) {
        EXPECT_GT(n.y, 0.0f);
    }
}

// Tiles must cover the same ground as the whole terrain, with the same heights on shared
// edges, whatever the step.
TEST(Mesh, TerrainChunksTileTheTerrainWithoutGaps) {
    const int res = 37;  // 36 cells: tiles of 16 do not divide it evenly
    std::vector<float> heights(res * res);
    for (int i = 0; i < res * res; ++i) {
        // Uneven but repeatable heights from 0 to 1, so a vertex that took a neighbour's sample
        // would almost surely show. The largest product, 1368 * 7919, still fits in an int.
        heights[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 101) / 100.0f;
    }
    const Vector3 size{360.0f, 50.0f, 180.0f};
    for (int step : {1, 2, 4}) {
        auto chunks = Mesh::CreateTerrainChunks(heights, res, res, size, 8, step);
        ASSERT_FALSE(chunks.empty());
        // Starting from a real chunk keeps a default box out of the union.
        Bounds all = chunks[0]->bounds();
        float area = 0.0f;
        for (const auto& c : chunks) {
            ASSERT_TRUE(c->IsValid()) << step;
            all.Encapsulate(c->bounds());
            for (std::size_t i = 0; i < c->triangles.size(); i += 3) {
                const Vector3& a = c->vertices[c->triangles[i]];
                const Vector3& b = c->vertices[c->triangles[i + 1]];
                const Vector3& d = c->vertices[c->triangles[i + 2]];
                const Vector3 cross = Vector3::Cross(b - a, d - a);
                EXPECT_GT(cross.y, 0.0f);           // faces up
                area += 0.5f * std::fabs(cross.y);  // area projected on the ground
            }
            for (const Vector3& v : c->vertices) {
                // Every vertex sits on a sample of the full terrain.
                const float fx = v.x / (size.x / (res - 1));
                const float fz = v.z / (size.z / (res - 1));
                // Samples lie 10 apart along x and 5 along z, so x = 70, z = 15 is column 7, row
                // 3, index 3 * 37 + 7 = 118. Rounding matters: a plain cast would turn 6.9999 into
                // 6.
                const int x = static_cast<int>(std::lround(fx));
                const int z = static_cast<int>(std::lround(fz));
                EXPECT_NEAR(v.y, heights[static_cast<std::size_t>(z * res + x)] * size.y, 1e-3f);
            }
        }
        // A gap would make the sum smaller than 360 * 180 = 64800 and an overlap would make it
        // larger, which the bounds alone cannot show.
        EXPECT_NEAR(area, size.x * size.z, 1.0f) << "step " << step;
        EXPECT_NEAR(all.size().x, size.x, 1e-3f);
        EXPECT_NEAR(all.size().z, size.z, 1e-3f);
    }
    // 36 cells in tiles of 8 need five tiles per axis, the last one half filled.
    EXPECT_EQ(Mesh::CreateTerrainChunks(heights, res, res, size, 8, 1).size(), 25u);
}

TEST(Mesh, TerrainWithTooFewHeightsIsEmpty) {
    // A 2 by 2 grid needs four heights and gets three.
    auto t = Mesh::CreateTerrain({0.0f, 1.0f, 0.5f}, 2, 2, {10, 10, 10});
    EXPECT_EQ(t->vertexCount(), 0);
    EXPECT_FALSE(t->IsValid());
}

TEST(Mesh, InconsistentDataIsNotValid) {
    auto m = Mesh::CreateQuad();
    // Three indices are added so that the count stays a multiple of three and the out-of-range 99
    // is what makes the mesh invalid.
    m->triangles.push_back(99);
    m->triangles.push_back(0);
    m->triangles.push_back(1);
    EXPECT_FALSE(m->IsValid());
    auto n = Mesh::CreateQuad();
    n->uv.pop_back();
    EXPECT_FALSE(n->IsValid());
}

TEST(Mesh, CopyIsIndependentAndModificationBumpsTheVersion) {
    auto m = Mesh::CreateBox();
    const auto v = m->version();
    Mesh copy = *m;
    copy.vertices[0] = {9, 9, 9};
    EXPECT_NE(m->vertices[0], copy.vertices[0]);
    m->MarkModified();
    EXPECT_GT(m->version(), v);
}

}  // namespace
}  // namespace engine
