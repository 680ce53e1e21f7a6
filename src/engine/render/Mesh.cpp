/*
 * Builds the basic shapes and terrain as triangle lists and maintains a mesh's normals, bounds and
 * validity. The shape builders append vertices and index them from the count already present, so
 * several parts can share one mesh, and Finish then computes the bounds. Triangles run clockwise
 * seen from the front, which makes the cross product of their edges point outwards. Bounds are
 * stored rather than derived on demand, so code that edits vertices directly must call
 * RecalculateBounds afterwards.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Appends a quad a-b-c-d (clockwise seen from the front) as two triangles.
void AddQuad(std::vector<std::uint32_t>& t, std::uint32_t a, std::uint32_t b, std::uint32_t c,
             std::uint32_t d) {
    t.insert(t.end(), {a, b, c, a, c, d});
}

// A surface of revolution around y: rings of (radius, y, normal) profiles from bottom to top,
// each ring segments + 1 vertices (the seam is duplicated for its uv).
struct ProfilePoint {
    // Zero is allowed and collapses the ring to a point, as at a pole or a cone's tip.
    float radius;
    float y;
    Vector2 normal;  // (radial, y)
    // Texture coordinate along the profile; u runs around the ring.
    float v;
};

// Joins each ring to the next with quads. With 4 segments a ring has 5 vertices, so the first quad
// of an empty mesh uses 0, 1, 6 and 5. Rings are joined strictly in profile order, so a profile
// listed from top to bottom would turn the surface inside out.
void AddLathe(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const int ring = segments + 1;
    for (const ProfilePoint& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * 2.0f * Mathf::PI;
            // Angle 0 points along +z and grows towards +x.
            const float cx = std::sin(a);
            const float cz = std::cos(a);
            m.vertices.emplace_back(cx * p.radius, p.y, cz * p.radius);
            // The radial part of the normal is turned with the vertex while y stays. It comes from
            // the profile, not the position, so it is defined even where the radius is zero.
            m.normals.push_back(Vector3(cx * p.normal.x, p.normal.y, cz * p.normal.x).normalized());
            m.uv.emplace_back(u, p.v);
        }
    }
    // Written as r + 1 < size because size - 1 would wrap around for an empty profile.
    for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto i0 = base + static_cast<std::uint32_t>(r * ring + s);
            const auto i1 = i0 + 1;
            const auto j0 = i0 + static_cast<std::uint32_t>(ring);
            const auto j1 = j0 + 1;
            // The angle grows towards screen-left seen from outside, so this order is
            // clockwise from outside: the normals of the cross product point out.
            AddQuad(m.triangles, i0, i1, j1, j0);
        }
    }
}

// A flat disc at height y facing up (or down).
void AddDisc(Mesh& m, float radius, float y, bool up, int segments) {
    // The disc has its own vertices, even where it meets a side wall, because the rim needs a
    // vertical normal here and a sideways one there.
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const float ny = up ? 1.0f : -1.0f;
    m.vertices.emplace_back(0.0f, y, 0.0f);
    m.normals.emplace_back(0.0f, ny, 0.0f);
    m.uv.emplace_back(0.5f, 0.5f);
    // The first rim vertex is repeated at the end, so the last triangle can use a + 1 without
    // wrapping: 3 segments give 4 rim vertices.
    for (int s = 0; s <= segments; ++s) {
        const float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
        m.vertices.emplace_back(std::sin(a) * radius, y, std::cos(a) * radius);
        m.normals.emplace_back(0.0f, ny, 0.0f);
        m.uv.emplace_back(0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f);
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = centre + 1 + static_cast<std::uint32_t>(s);
        // Going from +z towards +x is clockwise seen from above, so a disc facing down swaps the
        // last two indices.
        if (up) {
            m.triangles.insert(m.triangles.end(), {centre, a, a + 1});
        } else {
            m.triangles.insert(m.triangles.end(), {centre, a + 1, a});
        }
    }
}

// Last step of the builders: bounds must be taken once all vertices are in place.
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m) {
    m->RecalculateBounds();
    return m;
}

}  // namespace

// Lists the members by hand, so any member left out starts fresh in the copy instead of being
// copied. A new data member has to be added here and in the assignment below.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices(other.vertices),
      normals(other.normals),
      uv(other.uv),
      uv2(other.uv2),
      colors(other.colors),
      triangles(other.triangles),
      _bounds(other._bounds) {}

// Unlike the copy constructor, this replaces the contents of a mesh that may already be in use,
// hence the MarkModified call.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        name = other.name;
        vertices = other.vertices;
        normals = other.normals;
        uv = other.uv;
        uv2 = other.uv2;
        colors = other.colors;
        triangles = other.triangles;
        _bounds = other._bounds;
        MarkModified();
    }
    return *this;
}

// Sums the face normals at each vertex and normalizes at the end. Triangles that share a vertex
// index are smoothed together; vertices duplicated at the same place, as on a seam or a box edge,
// are not. A triangle with legs 2 and 1 adds a vector of length 2, twice its area, so large faces
// weigh more.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    // One or two indices left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const std::uint32_t a = triangles[i];
        const std::uint32_t b = triangles[i + 1];
        const std::uint32_t c = triangles[i + 2];
        // A triangle with an index out of range is skipped whole, which keeps the reads and writes
        // below inside the arrays.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) {
            continue;
        }
        // Area-weighted: the raw cross product.
        const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        n.Normalize();
    }
    MarkModified();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        _bounds = Bounds();
        return;
    }
    // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh
    // lies away from it. Vertices that no triangle uses count as well.
    Vector3 mn = vertices[0];
    Vector3 mx = vertices[0];
    for (const Vector3& v : vertices) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    _bounds.SetMinMax(mn, mx);
}

// Empties the geometry but keeps the name.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    uv2.clear();
    colors.clear();
    triangles.clear();
    _bounds = Bounds();
    MarkModified();
}

// Optional arrays must be absent or match the vertices one to one: with 4 vertices, 0 or 4 normals
// pass and 3 fail. A mesh without vertices or triangles is not valid, which includes the empty one
// CreateTerrain returns for bad input.
bool Mesh::IsValid() const {
    const std::size_t n = vertices.size();
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (n == 0 || triangles.empty() || triangles.size() % 3 != 0) {
        return false;
    }
    if (!fits(normals.size()) || !fits(uv.size()) || !fits(uv2.size()) || !fits(colors.size())) {
        return false;
    }
    return std::all_of(triangles.begin(), triangles.end(), [n](std::uint32_t i) { return i < n; });
}

// A unit cube around the origin. Faces do not share corners, since each needs its own normal and
// uv: 6 * 4 = 24 vertices and 36 indices.
std::shared_ptr<Mesh> Mesh::CreateBox() {
    auto m = std::make_shared<Mesh>("Box");
    // Each face: normal, and two axes (right, up) as seen from outside.
    struct Face {
        Vector3 n, r, u;
    };
    // In each row r cross u must be the reverse of n, as x cross y = z is for the -z face;
    // otherwise the face would wind the wrong way.
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        const auto b = static_cast<std::uint32_t>(m->vertices.size());
        const Vector3 c = f.n * 0.5f;
        // Bottom-left, top-left, top-right, bottom-right, matching uvs. The first corner of the -z
        // face is (-0.5, -0.5, -0.5).
        const Vector3 corners[4] = {c - f.r * 0.5f - f.u * 0.5f, c - f.r * 0.5f + f.u * 0.5f,
                                    c + f.r * 0.5f + f.u * 0.5f, c + f.r * 0.5f - f.u * 0.5f};
        const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            m->vertices.push_back(corners[i]);
            m->normals.push_back(f.n);
            m->uv.push_back(uvs[i]);
        }
        AddQuad(m->triangles, b, b + 1, b + 2, b + 3);
    }
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::CreateSphere(int longitudeSegments, int latitudeSegments) {
    // Fewer than 3 sides enclose no volume, and fewer than 2 bands would leave just the two poles.
    longitudeSegments = std::max(3, longitudeSegments);
    latitudeSegments = std::max(2, latitudeSegments);
    auto m = std::make_shared<Mesh>("Sphere");
    std::vector<ProfilePoint> profile;
    // The angle climbs from -90 to 90 degrees. With 2 bands the radii are 0, 0.5, 0 at heights
    // -0.5, 0, 0.5. On a sphere around the origin the normal is the direction of the point itself.
    for (int i = 0; i <= latitudeSegments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(latitudeSegments);
        const float a = -Mathf::PI * 0.5f + t * Mathf::PI;
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), {std::cos(a), std::sin(a)}, t});
    }
    AddLathe(*m, profile, longitudeSegments);
    return Finish(m);
}

// Radius 0.5 and height 2, from y -1 to 1. With 3 segments the side has 8 vertices and each disc
// 5, so 18 in all.
std::shared_ptr<Mesh> Mesh::CreateCylinder(int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cylinder");
    AddLathe(*m, {{0.5f, -1.0f, {1, 0}, 0.0f}, {0.5f, 1.0f, {1, 0}, 1.0f}}, segments);
    AddDisc(*m, 0.5f, 1.0f, true, segments);
    AddDisc(*m, 0.5f, -1.0f, false, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::CreateCone(int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cone");
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const Vector2 n = Vector2(1.0f, 0.5f).normalized();
    // The tip is a ring of zero radius so each side keeps its own normal.
    AddLathe(*m, {{0.5f, -0.5f, n, 0.0f}, {0.0f, 0.5f, n, 1.0f}}, segments);
    // Only the base needs a disc; the side closes at the tip.
    AddDisc(*m, 0.5f, -0.5f, false, segments);
    return Finish(m);
}

// Radius 0.5 and total height 2. The two half circles end and begin at the same radius, so the
// lathe joins them with a straight wall and no extra step. With capRings 1 the heights are -1,
// -0.5, 0.5, 1 and v is 0, 0.25, 0.75, 1, so the texture follows height.
std::shared_ptr<Mesh> Mesh::CreateCapsule(int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    auto m = std::make_shared<Mesh>("Capsule");
    std::vector<ProfilePoint> profile;
    const float r = 0.5f;
    // Bottom hemisphere, cylinder part from y -0.5 to 0.5, top hemisphere.
    for (int i = 0; i <= capRings; ++i) {
        const float a = -Mathf::PI * 0.5f + static_cast<float>(i) / capRings * Mathf::PI * 0.5f;
        const float y = -0.5f + r * std::sin(a);
        profile.push_back({r * std::cos(a), y, {std::cos(a), std::sin(a)}, (y + 1.0f) * 0.5f});
    }
    for (int i = 0; i <= capRings; ++i) {
        const float a = static_cast<float>(i) / capRings * Mathf::PI * 0.5f;
        const float y = 0.5f + r * std::sin(a);
        profile.push_back({r * std::cos(a), y, {std::cos(a), std::sin(a)}, (y + 1.0f) * 0.5f});
    }
    AddLathe(*m, profile, segments);
    return Finish(m);
}

// A flat square of 10 by 10 units centred on the origin: with 1 subdivision the corners lie at -5
// and 5. More subdivisions add vertices without changing the size.
std::shared_ptr<Mesh> Mesh::CreatePlane(int subdivisions) {
    subdivisions = std::max(1, subdivisions);
    auto m = std::make_shared<Mesh>("Plane");
    const int n = subdivisions + 1;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / subdivisions;
            const float v = static_cast<float>(z) / subdivisions;
            m->vertices.emplace_back((u - 0.5f) * 10.0f, 0.0f, (v - 0.5f) * 10.0f);
            m->normals.push_back(Vector3::up());
            m->uv.emplace_back(u, v);
        }
    }
    for (int z = 0; z < subdivisions; ++z) {
        for (int x = 0; x < subdivisions; ++x) {
            // With 2 subdivisions a row has 3 vertices, so cell (1, 1) starts at 4 and its quad is
            // 4, 7, 8, 5.
            const auto i = static_cast<std::uint32_t>(z * n + x);
            const auto up = i + static_cast<std::uint32_t>(n);
            // Seen from above (+y), +z is "up" on the page and +x right.
            AddQuad(m->triangles, i, up, up + 1, i + 1);
        }
    }
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::CreateQuad() {
    auto m = std::make_shared<Mesh>("Quad");
    // Seen from -z the corners run bottom-left, top-left, top-right, bottom-right, clockwise,
    // which agrees with the back() normal.
    m->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    m->normals.assign(4, Vector3::back());
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    AddQuad(m->triangles, 0, 1, 2, 3);
    return Finish(m);
}

// Heights are stored row by row with x running fastest and are scaled by size.y. The mesh starts
// at its local origin and extends towards +x and +z; it is not centred.
std::shared_ptr<Mesh> Mesh::CreateTerrain(const std::vector<float>& heights, int resolutionX,
                                          int resolutionZ, const Vector3& size) {
    auto m = std::make_shared<Mesh>("Terrain");
    if (resolutionX < 2 || resolutionZ < 2 ||
        heights.size() < static_cast<std::size_t>(resolutionX) * resolutionZ) {
        return m;  // empty: nothing is drawn
    }
    // There is one gap fewer than samples: 3 samples over 100 units lie 50 apart.
    const float dx = size.x / static_cast<float>(resolutionX - 1);
    const float dz = size.z / static_cast<float>(resolutionZ - 1);
    // Clamping lets the normals at the border ask for a neighbour outside the grid, such as x =
    // -1, and get the border sample.
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, resolutionX - 1);
        z = std::clamp(z, 0, resolutionZ - 1);
        return heights[static_cast<std::size_t>(z) * resolutionX + x] * size.y;
    };
    m->vertices.reserve(static_cast<std::size_t>(resolutionX) * resolutionZ);
    for (int z = 0; z < resolutionZ; ++z) {
        for (int x = 0; x < resolutionX; ++x) {
            const float px = x * dx;
            const float pz = z * dz;
            m->vertices.emplace_back(px, h(x, z), pz);
            // Central differences give smooth shading without a second pass.
            const Vector3 n{(h(x - 1, z) - h(x + 1, z)) / (2.0f * dx), 1.0f,
                            (h(x, z - 1) - h(x, z + 1)) / (2.0f * dz)};
            // The normal leans away from the rise: ground climbing 1 unit per unit of x gives (-1,
            // 1, 0) before normalizing.
            m->normals.push_back(n.normalized());
            m->uv.emplace_back(static_cast<float>(x) / (resolutionX - 1),
                               static_cast<float>(z) / (resolutionZ - 1));
            // Distances instead of a 0 to 1 range, so a texture using them can repeat per unit of
            // length.
            m->uv2.emplace_back(px, pz);
        }
    }
    for (int z = 0; z + 1 < resolutionZ; ++z) {
        for (int x = 0; x + 1 < resolutionX; ++x) {
            const auto i = static_cast<std::uint32_t>(z * resolutionX + x);
            const auto up = i + static_cast<std::uint32_t>(resolutionX);
            AddQuad(m->triangles, i, up, up + 1, i + 1);
        }
    }
    return Finish(m);
}

// Splits the same terrain into tiles of chunkCells by chunkCells quads, each quad covering step
// samples per side. Vertices stay in the whole terrain's coordinates, so all tiles take the same
// transform. Bad input gives an empty list.
std::vector<std::shared_ptr<Mesh>> Mesh::CreateTerrainChunks(const std::vector<float>& heights,
                                                             int resolutionX, int resolutionZ,
                                                             const Vector3& size, int chunkCells,
                                                             int step) {
    std::vector<std::shared_ptr<Mesh>> chunks;
    if (resolutionX < 2 || resolutionZ < 2 ||
        heights.size() < static_cast<std::size_t>(resolutionX) * resolutionZ) {
        return chunks;
    }
    step = std::max(1, step);
    chunkCells = std::max(1, chunkCells);
    const float dx = size.x / static_cast<float>(resolutionX - 1);
    const float dz = size.z / static_cast<float>(resolutionZ - 1);
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, resolutionX - 1);
        z = std::clamp(z, 0, resolutionZ - 1);
        return heights[static_cast<std::size_t>(z) * resolutionX + x] * size.y;
    };
    const int span = chunkCells * step;  // samples covered by one tile along each axis
    // Stops before the last sample, which starts no cell. Neighbouring tiles both contain the
    // samples on their common edge.
    for (int z0 = 0; z0 < resolutionZ - 1; z0 += span) {
        for (int x0 = 0; x0 < resolutionX - 1; x0 += span) {
            auto m = std::make_shared<Mesh>("TerrainChunk");
            // Sample columns of this tile: every step-th one, always ending on its last edge.
            std::vector<int> xs;
            std::vector<int> zs;
            // With 9 samples, chunkCells 2 and step 3, the tiles take columns 0, 3, 6 and 6, 8:
            // the last cell is narrower, so the terrain still reaches its full size.
            for (int x = x0; x < std::min(x0 + span, resolutionX - 1); x += step) {
                xs.push_back(x);
            }
            xs.push_back(std::min(x0 + span, resolutionX - 1));
            for (int z = z0; z < std::min(z0 + span, resolutionZ - 1); z += step) {
                zs.push_back(z);
            }
            zs.push_back(std::min(z0 + span, resolutionZ - 1));
            for (int z : zs) {
                for (int x : xs) {
                    const float px = x * dx;
                    const float pz = z * dz;
                    m->vertices.emplace_back(px, h(x, z), pz);
                    // Uses the direct neighbours in the full height grid, whatever the step and
                    // even across the tile's edge, so two tiles get equal normals along their
                    // common edge and no seam shows in the shading.
                    const Vector3 n{(h(x - 1, z) - h(x + 1, z)) / (2.0f * dx), 1.0f,
                                    (h(x, z - 1) - h(x, z + 1)) / (2.0f * dz)};
                    m->normals.push_back(n.normalized());
                    m->uv.emplace_back(static_cast<float>(x) / (resolutionX - 1),
                                       static_cast<float>(z) / (resolutionZ - 1));
                    m->uv2.emplace_back(px, pz);
                }
            }
            const auto w = static_cast<std::uint32_t>(xs.size());
            for (std::uint32_t j = 0; j + 1 < zs.size(); ++j) {
                for (std::uint32_t i = 0; i + 1 < w; ++i) {
                    // Rows can differ in length between tiles, so the index uses this tile's
                    // width: with 3 columns, j 1 and i 0 give 3, 6, 7, 4.
                    const std::uint32_t a = j * w + i;
                    AddQuad(m->triangles, a, a + w, a + w + 1, a + 1);
                }
            }
            // Each tile has its own bounds, so RenderCamera can cull tiles one by one.
            chunks.push_back(Finish(m));
        }
    }
    return chunks;
}

// Makes a new box on each call, unlike Material::Placeholder, so a caller may change its copy.
std::shared_ptr<Mesh> Mesh::Placeholder() {
    auto m = CreateBox();
    m->name = "Placeholder";
    return m;
}

}  // namespace engine
