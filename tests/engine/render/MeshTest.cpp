/*
 * Checks the meshes that the factory functions build: primitives, whole terrains, terrain tiles
 * and their coarser levels of detail. The first two tests run over one shared table of primitives,
 * while the others build their own meshes and share nothing. Most geometric checks read the index
 * list three at a time and take the cross product of two edges, whose direction gives the facing
 * and whose length is twice the area. The last tests cover what edits, copies and inconsistent
 * data do to a mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/Render.h"

namespace engine {
namespace {

struct PrimitiveCase {
    std::string name;
    // A function rather than a finished mesh, so each test builds its own and no mesh is made
    // while the table is initialised.
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;  // expected bounds size
    // Must be false for flat shapes: the plane and quad pass through the origin, so the outward
    // test's dot product would be 0 and fail its strict comparison.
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
    {"tube", [] { return Mesh::CreateTube(); }, {2, 1, 2}, false},
};

TEST(Mesh, PrimitivesAreValidAndSizedByConvention) {
    for (const PrimitiveCase& c : kPrimitives) {
        auto m = c.make();
        EXPECT_TRUE(m->IsValid()) << c.name;
        EXPECT_EQ(m->normals.size(), m->vertices.size()) << c.name;
        EXPECT_EQ(m->uv.size(), m->vertices.size()) << c.name;
        EXPECT_NEAR(Vector3::Distance(m->bounds().size(), c.size), 0.0f, 1e-4f) << c.name;
        // The outward-facing test depends on this, since it treats the origin as the centre of
        // each closed shape.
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
            // Twice the triangle's area in length, pointing to the side from which it is seen as
            // front-facing. It is left unnormalised because only signs are compared below.
            const Vector3 face = Vector3::Cross(b - a, d - a);
            if (face.sqrMagnitude() < 1e-12f) {
                continue;  // degenerate sliver at a pole
            }
            // The sum stands in for the average normal, as dividing by three would not change the
            // sign of the dot product.
            const Vector3 n = m->normals[m->triangles[i]] + m->normals[m->triangles[i + 1]] +
                              m->normals[m->triangles[i + 2]];
            // Zero counts as disagreement too, so a missing or perpendicular normal is caught. The
            // count gives one failure per shape instead of one per triangle.
            if (Vector3::Dot(face, n) <= 0.0f) {
                ++disagreeing;
            }
            if (c.closed) {
                // The triangle's centroid, taken as a vector from the origin, serves as the
                // outward direction. This holds for convex shapes around the origin, where the
                // origin is behind each face.
                EXPECT_GT(Vector3::Dot(face, (a + b + d) / 3.0f), 0.0f) << c.name;
            }
        }
        EXPECT_EQ(disagreeing, 0) << c.name;
    }
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
    auto m = Mesh::CreateQuad();
    // Emptied first so that the factory's own normals cannot satisfy the check.
    m->normals.clear();
    m->RecalculateNormals();
    for (const Vector3& n : m->normals) {
        EXPECT_EQ(n, Vector3::back());
    }
}

TEST(Mesh, TerrainSpansItsSizeAndTakesItsHeights) {
    const std::vector<float> heights = {0.0f, 0.5f, 1.0f, 0.25f, 0.0f, 0.75f};
    auto t = Mesh::CreateTerrain(heights, 3, 2, {200.0f, 40.0f, 100.0f});
    ASSERT_TRUE(t->IsValid());
    EXPECT_EQ(t->vertexCount(), 6);
    // A grid of 3 by 2 samples has 2 by 1 cells, each split into two triangles: 12 indices.
    EXPECT_EQ(t->triangles.size(), 2u * 2u * 3u);
    EXPECT_EQ(t->vertices[1], Vector3(100.0f, 20.0f, 0.0f));
    // Heights run along x first, then z, and are fractions of the size's y. Entry 5 is x 2, z 1,
    // so 0.75 of 40 gives 30 at the far corner.
    EXPECT_EQ(t->vertices[5], Vector3(200.0f, 30.0f, 100.0f));
    EXPECT_EQ(t->uv[5], Vector2(1.0f, 1.0f));
    // The second set of coordinates is in ground units, while the first runs from 0 to 1 across
    // the terrain.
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
        // Neighbours differ sharply: the row starts 0, 0.41, 0.82, 0.22. Reading one column off
        // shifts a height by at least 20.5 units and one row off by at least 1, far beyond the
        // tolerance used below.
        heights[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 101) / 100.0f;
    }
    const Vector3 size{360.0f, 50.0f, 180.0f};
    for (int step : {1, 2, 4}) {
        auto chunks = Mesh::CreateTerrainChunks(heights, res, res, size, 8, step);
        ASSERT_FALSE(chunks.empty());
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
                // The y part of the cross product ignores slope, so the sum over all tiles can be
                // compared with the flat ground rectangle.
                area += 0.5f * std::fabs(cross.y);  // area projected on the ground
            }
            for (const Vector3& v : c->vertices) {
                // Every vertex sits on a sample of the full terrain.
                const float fx = v.x / (size.x / (res - 1));
                const float fz = v.z / (size.z / (res - 1));
                const int x = static_cast<int>(std::lround(fx));
                const int z = static_cast<int>(std::lround(fz));
                EXPECT_NEAR(v.y, heights[static_cast<std::size_t>(z * res + x)] * size.y, 1e-3f);
            }
        }
        // The ground is 360 by 180, or 64800. At step 1 a single lost or doubled triangle changes
        // the sum by 25, well over the tolerance.
        EXPECT_NEAR(area, size.x * size.z, 1.0f) << "step " << step;
        EXPECT_NEAR(all.size().x, size.x, 1e-3f);
        EXPECT_NEAR(all.size().z, size.z, 1e-3f);
    }
    // Each side's 36 cells make four tiles of 8 and one of 4, hence 5 by 5 tiles.
    EXPECT_EQ(Mesh::CreateTerrainChunks(heights, res, res, size, 8, 1).size(), 25u);
}

// Far tiles are drawn at coarser levels. Each level must still cover its tile exactly, face
// up, and keep every border sample of the full tile with no edge along the border skipping
// one: then a tile meets a neighbour drawn at any level without cracks or T-junctions.
TEST(Mesh, TerrainTileLevelsCoverTheirTileAndKeepEveryBorderSample) {
    const int res = 37;  // 36 cells: the last tiles are narrower
    std::vector<float> heights(res * res);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            // The wave stays between 0.2 and 0.8 and the jitter adds at most 0.1, so heights
            // remain within the 0 to 1 range.
            heights[static_cast<std::size_t>(z * res + x)] =
                0.5f + 0.3f * std::sin(x * 0.4f) * std::cos(z * 0.3f) +
                0.1f * static_cast<float>(((x * 31 + z * 17) * 7919) % 101) / 100.0f;
        }
    }
    const Vector3 size{360.0f, 50.0f, 180.0f};
    const float cellX = size.x / (res - 1);
    const float cellZ = size.z / (res - 1);
    for (int step : {1, 2}) {
        auto chunks = Mesh::CreateTerrainChunks(heights, res, res, size, 16, step);
        for (std::size_t t = 0; t < chunks.size(); ++t) {
            const Mesh& full = *chunks[t];
            // The full tile's bounds define the border for all of its levels, so a level that
            // shrinks or shifts is measured against the original edges.
            const Vector3 lo = full.bounds().min();
            const Vector3 hi = full.bounds().max();
            auto onBorder = [&](const Vector3& v) {
                return std::fabs(v.x - lo.x) < 1e-3f || std::fabs(v.x - hi.x) < 1e-3f ||
                       std::fabs(v.z - lo.z) < 1e-3f || std::fabs(v.z - hi.z) < 1e-3f;
            };
            auto borderOf = [&](const Mesh& m) {
                std::vector<std::array<float, 3>> b;
                for (const Vector3& v : m.vertices) {
                    if (onBorder(v)) {
                        b.push_back({v.x, v.y, v.z});
                    }
                }
                // Sorting makes the comparison independent of vertex order. Repeated vertices
                // still count, and positions must match exactly, so a level has to keep the border
                // points bit for bit.
                std::sort(b.begin(), b.end());
                return b;
            };
            const auto border = borderOf(full);
            // Both running values start so that the first level is held to the rule as well: it
            // must have fewer triangles than the full tile, while any size limit is accepted.
            std::size_t previous = full.triangles.size();
            float previousSize = std::numeric_limits<float>::max();
            if (full.triangles.size() / 3 > 8) {  // more than 2 × 2 cells
                EXPECT_FALSE(full.lods().empty()) << "step " << step << " tile " << t;
            }
            for (const MeshLod& level : full.lods()) {
                const Mesh& m = *level.mesh;
                const std::string what = "step " + std::to_string(step) + " tile " +
                                         std::to_string(t) + " level of " +
                                         std::to_string(m.triangles.size() / 3);
                ASSERT_TRUE(m.IsValid()) << what;
                EXPECT_LT(m.triangles.size(), previous) << what;
                // Limits may not grow from one level to the next, so the list runs from the finest
                // level to the coarsest.
                EXPECT_LE(level.maxScreenSize, previousSize) << what;
                previous = m.triangles.size();
                previousSize = level.maxScreenSize;
                EXPECT_EQ(borderOf(m), border) << what;
                float area = 0.0f;
                for (std::size_t i = 0; i < m.triangles.size(); i += 3) {
                    const Vector3* p[3] = {&m.vertices[m.triangles[i]],
                                           &m.vertices[m.triangles[i + 1]],
                                           &m.vertices[m.triangles[i + 2]]};
                    const Vector3 cross = Vector3::Cross(*p[1] - *p[0], *p[2] - *p[0]);
                    EXPECT_GT(cross.y, 0.0f) << what;
                    area += 0.5f * cross.y;
                    for (int e = 0; e < 3; ++e) {
                        const Vector3& a = *p[e];
                        const Vector3& b = *p[(e + 1) % 3];
                        // An edge lies along a side only if both ends share that side's
                        // coordinate. Edges that merely touch the border at one end are left out.
                        const bool sameX =
                            std::fabs(a.x - b.x) < 1e-3f &&
                            (std::fabs(a.x - lo.x) < 1e-3f || std::fabs(a.x - hi.x) < 1e-3f);
                        const bool sameZ =
                            std::fabs(a.z - b.z) < 1e-3f &&
                            (std::fabs(a.z - lo.z) < 1e-3f || std::fabs(a.z - hi.z) < 1e-3f);
                        if (sameX) {
                            // Having every border vertex is not enough, as a long edge could still
                            // bridge one. At step 2 an edge may span 10 units in z here, or 20 in
                            // x below.
                            EXPECT_LE(std::fabs(a.z - b.z), cellZ * step + 1e-3f) << what;
                        }
                        if (sameZ) {
                            EXPECT_LE(std::fabs(a.x - b.x), cellX * step + 1e-3f) << what;
                        }
                    }
                }
                EXPECT_NEAR(area, (hi.x - lo.x) * (hi.z - lo.z), 0.5f) << what;
            }
            // Close up the tile is drawn in full; a few pixels across, at its coarsest.
            EXPECT_EQ(&full.LodFor(1e6f), &full);
            if (!full.lods().empty()) {
                EXPECT_EQ(&full.LodFor(1.0f), full.lods().back().mesh.get());
            }
        }
    }
}

TEST(Mesh, FlatTerrainTilesDropToTheirCoarsestLevelSooner) {
    const int res = 33;
    std::vector<float> flat(res * res, 0.5f);
    std::vector<float> bumpy(res * res);
    for (int i = 0; i < res * res; ++i) {
        bumpy[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 101) / 100.0f;
    }
    const Vector3 size{320.0f, 40.0f, 320.0f};
    // Both terrains have 32 cells a side and fit one tile of 32, so the only difference between
    // the two tiles is their heights.
    auto f = Mesh::CreateTerrainChunks(flat, res, res, size, 32);
    auto b = Mesh::CreateTerrainChunks(bumpy, res, res, size, 32);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_FALSE(f[0]->lods().empty());
    ASSERT_FALSE(b[0]->lods().empty());
    // Flattening a level surface loses no shape, so its coarsest level may be used at much larger
    // screen sizes than that of the rough tile.
    EXPECT_GT(f[0]->lods().back().maxScreenSize, 10.0f * b[0]->lods().back().maxScreenSize);
}

// Round primitives carry coarser levels for small sizes: each valid and coarser than the one
// before, and allowed only while its silhouette strays from the true surface by about half
// a pixel at most.
TEST(Mesh, RoundPrimitiveLevelsStayWithinHalfAPixelOfTheSurface) {
    struct Case {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        // How far inside the true surface a point of the mesh lies (mesh units).
        std::function<float(const Vector3&)> depth;
        // Needed for the cylinder: its depth function measures only the distance from the axis, so
        // a point in the middle of a flat cap would count as 0.5 deep.
        bool sideOnly;  // judge only triangles on the round side
    };
    const std::vector<Case> cases = {
        {"sphere", Mesh::CreateSphere(), [](const Vector3& p) { return 0.5f - p.magnitude(); },
         false},
        {"cylinder", Mesh::CreateCylinder(),
         [](const Vector3& p) { return 0.5f - Vector2(p.x, p.z).magnitude(); }, true},
        {"capsule", Mesh::CreateCapsule(),
         [](const Vector3& p) {
             // Finds the nearest point on the capsule's inner segment, from y -0.5 to 0.5. The top
             // at y 1 maps to 0.5, is 0.5 away from it and so has depth 0.
             const float y = std::clamp(p.y, -0.5f, 0.5f);
             return 0.5f - Vector3(p.x, p.y - y, p.z).magnitude();
         },
         false},
    };
    for (const Case& c : cases) {
        const Mesh& full = *c.mesh;
        ASSERT_GE(full.lods().size(), 2u) << c.name;
        const float diameter = 2.0f * full.bounds().extents.magnitude();
        std::size_t previous = full.triangles.size();
        for (const MeshLod& level : full.lods()) {
            const Mesh& m = *level.mesh;
            ASSERT_TRUE(m.IsValid()) << c.name;
            EXPECT_LT(m.triangles.size(), previous) << c.name;
            previous = m.triangles.size();
            float deepest = 0.0f;
            for (std::size_t i = 0; i < m.triangles.size(); i += 3) {
                const Vector3& a = m.vertices[m.triangles[i]];
                const Vector3& b = m.vertices[m.triangles[i + 1]];
                const Vector3& d = m.vertices[m.triangles[i + 2]];
                const Vector3 n = Vector3::Cross(b - a, d - a).normalized();
                // Cap normals have a y near 1 or -1 and side normals a y near 0, so 0.5 separates
                // them.
                if (c.sideOnly && std::fabs(n.y) > 0.5f) {
                    continue;
                }
                // A flat triangle with its corners on a curved surface sinks below it in between,
                // so the centroid is measured rather than the corners.
                deepest = std::max(deepest, c.depth((a + b + d) / 3.0f));
            }
            // Turns depth into pixels at the largest size the level may be drawn. A depth of 0.5%
            // of the diameter at 100 pixels is 0.5, just within the limit.
            const float pixels = deepest / diameter * level.maxScreenSize;
            EXPECT_GT(pixels, 0.05f) << c.name << ": a level allowed at sizes far too small";
            EXPECT_LE(pixels, 0.5f) << c.name << " level of " << m.triangles.size() / 3;
        }
        EXPECT_EQ(&full.LodFor(1e6f), &full) << c.name;
        EXPECT_EQ(&full.LodFor(0.5f), full.lods().back().mesh.get()) << c.name;
    }
}

TEST(Mesh, LevelsOfDetailLapseWhenTheMeshChangesAndFollowCopies) {
    auto sphere = Mesh::CreateSphere();
    ASSERT_FALSE(sphere->lods().empty());
    // Copy construction and assignment are separate operations, so each is checked for carrying
    // the levels along.
    Mesh copy = *sphere;
    EXPECT_EQ(copy.lods().size(), sphere->lods().size());
    Mesh assigned;
    assigned = *sphere;
    EXPECT_EQ(assigned.lods().size(), sphere->lods().size());
    // Edited data no longer matches the coarser shapes: drawn in full from then on.
    sphere->vertices[0] = {0.0f, 2.0f, 0.0f};
    // The vertices are written directly, which the mesh cannot notice by itself, so this call has
    // to follow the edit for the old levels to be dropped.
    sphere->MarkModified();
    EXPECT_TRUE(sphere->lods().empty());
    EXPECT_EQ(&sphere->LodFor(1.0f), sphere.get());
    Mesh fromEdited = *sphere;
    EXPECT_TRUE(fromEdited.lods().empty());
    // The copy made before the edit keeps its levels, since its own data has not changed.
    EXPECT_FALSE(copy.lods().empty());
    EXPECT_TRUE(Mesh::CreateBox()->lods().empty());
}

TEST(Mesh, TerrainWithTooFewHeightsIsEmpty) {
    // A 2 by 2 grid needs four heights and gets three. The result is still a mesh object, but one
    // without vertices, which does not count as valid.
    auto t = Mesh::CreateTerrain({0.0f, 1.0f, 0.5f}, 2, 2, {10, 10, 10});
    EXPECT_EQ(t->vertexCount(), 0);
    EXPECT_FALSE(t->IsValid());
}

TEST(Mesh, InconsistentDataIsNotValid) {
    auto m = Mesh::CreateQuad();
    // Three indices are added so that the list still forms whole triangles, leaving the
    // out-of-range 99 as the only fault.
    m->triangles.push_back(99);
    m->triangles.push_back(0);
    m->triangles.push_back(1);
    EXPECT_FALSE(m->IsValid());
    auto n = Mesh::CreateQuad();
    // A uv list that is present but shorter than the vertex list is also rejected.
    n->uv.pop_back();
    EXPECT_FALSE(n->IsValid());
}

TEST(Mesh, CopyIsIndependentAndModificationBumpsTheVersion) {
    auto m = Mesh::CreateBox();
    // Taken by value before the change, so the later comparison is against the old number.
    const auto v = m->version();
    Mesh copy = *m;
    copy.vertices[0] = {9, 9, 9};
    EXPECT_NE(m->vertices[0], copy.vertices[0]);
    m->MarkModified();
    EXPECT_GT(m->version(), v);
}

}  // namespace
}  // namespace engine
