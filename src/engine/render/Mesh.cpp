#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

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

// Coarser levels of a round primitive of `segments` around its axis, each drawn while its
// surface stays within half a pixel of the true one: a circle of radius r pixels drawn with
// n segments strays by r (1 - cos(pi / n)) ~ r pi^2 / (2 n^2), and the triangles between
// rings sink up to half as deep again. `radius` is the circle's radius in the mesh's units;
// the screen size is that of its bounding sphere.
void AddRoundLods(Mesh& m, int segments, float radius,
                  const std::function<std::shared_ptr<Mesh>(int)>& build) {
    const float diameter = 2.0f * m.bounds().extents.magnitude();
    std::vector<MeshLod> levels;
    int previous = segments;
    for (const int divisor : {3, 4, 6, 8}) {  // 2/3, 1/2, 1/3 and 1/4 of the segments
        const int n = segments * 2 / divisor;
        if (n < 4 || n >= previous) {
            continue;
        }
        previous = n;
        const float maxRadiusPixels = static_cast<float>(n * n) / (1.5f * Mathf::PI * Mathf::PI);
        auto level = build(n);
        level->name = m.name;
        levels.push_back({std::move(level), maxRadiusPixels * diameter / radius});
    }
    m.SetLods(std::move(levels));
}

std::shared_ptr<Mesh> BuildSphere(int longitudeSegments, int latitudeSegments) {
    auto m = std::make_shared<Mesh>("Sphere");
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= latitudeSegments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(latitudeSegments);
        const float a = -Mathf::PI * 0.5f + t * Mathf::PI;
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), {std::cos(a), std::sin(a)}, t});
    }
    AddLathe(*m, profile, longitudeSegments);
    return Finish(m);
}

std::shared_ptr<Mesh> BuildCylinder(int segments) {
    auto m = std::make_shared<Mesh>("Cylinder");
    AddLathe(*m, {{0.5f, -1.0f, {1, 0}, 0.0f}, {0.5f, 1.0f, {1, 0}, 1.0f}}, segments);
    AddDisc(*m, 0.5f, 1.0f, true, segments);
    AddDisc(*m, 0.5f, -1.0f, false, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> BuildCone(int segments) {
    auto m = std::make_shared<Mesh>("Cone");
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const Vector2 n = Vector2(1.0f, 0.5f).normalized();
    // The tip is a ring of zero radius so each side keeps its own normal.
    AddLathe(*m, {{0.5f, -0.5f, n, 0.0f}, {0.0f, 0.5f, n, 1.0f}}, segments);
    AddDisc(*m, 0.5f, -0.5f, false, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> BuildCapsule(int segments, int capRings) {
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

// A heightfield's samples, as the terrain builders read them.
struct HeightSamples {
    const std::vector<float>& heights;
    int resolutionX;
    int resolutionZ;
    Vector3 size;

    float dx() const { return size.x / static_cast<float>(resolutionX - 1); }
    float dz() const { return size.z / static_cast<float>(resolutionZ - 1); }
    float Height(int x, int z) const {
        x = std::clamp(x, 0, resolutionX - 1);
        z = std::clamp(z, 0, resolutionZ - 1);
        return heights[static_cast<std::size_t>(z) * resolutionX + x] * size.y;
    }
    // Central differences give smooth shading without a second pass.
    Vector3 Normal(int x, int z) const {
        const Vector3 n{(Height(x - 1, z) - Height(x + 1, z)) / (2.0f * dx()), 1.0f,
                        (Height(x, z - 1) - Height(x, z + 1)) / (2.0f * dz())};
        return n.normalized();
    }
    void AddVertex(Mesh& m, int x, int z) const {
        const float px = static_cast<float>(x) * dx();
        const float pz = static_cast<float>(z) * dz();
        m.vertices.emplace_back(px, Height(x, z), pz);
        m.normals.push_back(Normal(x, z));
        m.uv.emplace_back(static_cast<float>(x) / (resolutionX - 1),
                          static_cast<float>(z) / (resolutionZ - 1));
        m.uv2.emplace_back(px, pz);
    }
};

// Height of the two triangles of cell (x0, z0)-(x1, z1) at sample (x, z), split along the
// diagonal from (x0, z0) to (x1, z1) as AddQuad splits the terrain's cells.
float CellHeight(const HeightSamples& hs, int x0, int z0, int x1, int z1, int x, int z) {
    const float u = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
    const float v = static_cast<float>(z - z0) / static_cast<float>(z1 - z0);
    const float h00 = hs.Height(x0, z0);
    const float h11 = hs.Height(x1, z1);
    if (v >= u) {
        const float h01 = hs.Height(x0, z1);
        return h00 + v * (h01 - h00) + u * (h11 - h01);
    }
    const float h10 = hs.Height(x1, z0);
    return h00 + u * (h10 - h00) + v * (h11 - h10);
}

// The largest height difference between the samples xs × zs and a coarser grid cx × cz.
float TerrainLevelError(const HeightSamples& hs, const std::vector<int>& cx,
                        const std::vector<int>& cz, const std::vector<int>& xs,
                        const std::vector<int>& zs) {
    float error = 0.0f;
    std::size_t j = 0;
    for (int z : zs) {
        while (j + 2 < cz.size() && z > cz[j + 1]) {
            ++j;
        }
        std::size_t i = 0;
        for (int x : xs) {
            while (i + 2 < cx.size() && x > cx[i + 1]) {
                ++i;
            }
            const float coarse = CellHeight(hs, cx[i], cz[j], cx[i + 1], cz[j + 1], x, z);
            error = std::max(error, std::abs(coarse - hs.Height(x, z)));
        }
    }
    return error;
}

// One terrain tile on the grid lines xs × zs. Its borders keep every sample of edgeXs and
// edgeZs (a superset of the lines): the cells along them become fans around their centre
// through those samples, so the tile meets a neighbour drawn at any level without cracks.
std::shared_ptr<Mesh> BuildTerrainTile(const HeightSamples& hs, const std::vector<int>& xs,
                                       const std::vector<int>& zs, const std::vector<int>& edgeXs,
                                       const std::vector<int>& edgeZs) {
    auto m = std::make_shared<Mesh>("TerrainChunk");
    for (int z : zs) {
        for (int x : xs) {
            hs.AddVertex(*m, x, z);
        }
    }
    const auto w = static_cast<std::uint32_t>(xs.size());
    std::map<std::pair<int, int>, std::uint32_t> extra;  // border samples off the grid lines
    auto index = [&](int x, int z) {
        const auto i = std::lower_bound(xs.begin(), xs.end(), x);
        const auto j = std::lower_bound(zs.begin(), zs.end(), z);
        if (i != xs.end() && *i == x && j != zs.end() && *j == z) {
            return static_cast<std::uint32_t>(j - zs.begin()) * w +
                   static_cast<std::uint32_t>(i - xs.begin());
        }
        auto [it, added] =
            extra.try_emplace({x, z}, static_cast<std::uint32_t>(m->vertices.size()));
        if (added) {
            hs.AddVertex(*m, x, z);
        }
        return it->second;
    };
    // The samples strictly between a and b (either order) among `along`.
    auto between = [](const std::vector<int>& along, int a, int b) {
        std::vector<int> v;
        for (int s : along) {
            if (s > std::min(a, b) && s < std::max(a, b)) {
                v.push_back(s);
            }
        }
        if (a > b) {
            std::reverse(v.begin(), v.end());
        }
        return v;
    };
    const int left = xs.front();
    const int right = xs.back();
    const int bottom = zs.front();
    const int top = zs.back();
    std::vector<std::uint32_t> ring;
    for (std::uint32_t j = 0; j + 1 < zs.size(); ++j) {
        for (std::uint32_t i = 0; i + 1 < w; ++i) {
            const int xa = xs[i];
            const int xb = xs[i + 1];
            const int za = zs[j];
            const int zb = zs[j + 1];
            const std::uint32_t a = j * w + i;
            const bool border = xa == left || xb == right || za == bottom || zb == top;
            if (!border || edgeXs.size() == xs.size()) {
                AddQuad(m->triangles, a, a + w, a + w + 1, a + 1);
                continue;
            }
            // Clockwise from above: up the left side, along the top, down the right side,
            // back along the bottom; border sides with all their samples.
            ring.clear();
            ring.push_back(a);
            if (xa == left) {
                for (int z : between(edgeZs, za, zb)) {
                    ring.push_back(index(xa, z));
                }
            }
            ring.push_back(a + w);
            if (zb == top) {
                for (int x : between(edgeXs, xa, xb)) {
                    ring.push_back(index(x, zb));
                }
            }
            ring.push_back(a + w + 1);
            if (xb == right) {
                for (int z : between(edgeZs, zb, za)) {
                    ring.push_back(index(xb, z));
                }
            }
            ring.push_back(a + 1);
            if (za == bottom) {
                for (int x : between(edgeXs, xb, xa)) {
                    ring.push_back(index(x, za));
                }
            }
            // The fan's centre: the middle of the cell, its height and normal blended from
            // the corners.
            const auto c = static_cast<std::uint32_t>(m->vertices.size());
            const std::uint32_t corners[4] = {a, a + 1, a + w, a + w + 1};
            Vector3 p;
            Vector3 n;
            Vector2 uv;
            Vector2 uv2;
            for (std::uint32_t k : corners) {
                p += m->vertices[k] * 0.25f;
                n += m->normals[k];
                uv += m->uv[k] * 0.25f;
                uv2 += m->uv2[k] * 0.25f;
            }
            m->vertices.push_back(p);
            m->normals.push_back(n.normalized());
            m->uv.push_back(uv);
            m->uv2.push_back(uv2);
            for (std::size_t k = 0; k < ring.size(); ++k) {
                m->triangles.insert(m->triangles.end(), {c, ring[k], ring[(k + 1) % ring.size()]});
            }
        }
    }
    return Finish(m);
}

// The rings of a coarser level, in the same proportion to its segments as the full mesh's.
int Proportional(int rings, int segments, int levelSegments, int least) {
    return std::max(least, static_cast<int>(std::lround(static_cast<float>(rings) * levelSegments /
                                                        static_cast<float>(segments))));
}

}  // namespace

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices(other.vertices),
      normals(other.normals),
      uv(other.uv),
      uv2(other.uv2),
      colors(other.colors),
      triangles(other.triangles),
      _bounds(other._bounds),
      _lods(other._lods),
      _lodsVersion(other._lodsVersion == other._version ? _version : 0) {}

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
        _lods = other._lods;
        _lodsVersion = other._lodsVersion == other._version ? _version : 0;
    }
    return *this;
}

void Mesh::SetLods(std::vector<MeshLod> levels) {
    std::erase_if(levels, [](const MeshLod& l) { return l.mesh == nullptr; });
    _lods = std::move(levels);
    _lodsVersion = _version;
}

const std::vector<MeshLod>& Mesh::lods() const {
    static const std::vector<MeshLod> none;
    return _lodsVersion == _version ? _lods : none;
}

const Mesh& Mesh::LodFor(float screenSize) const {
    const std::vector<MeshLod>& levels = lods();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (screenSize <= it->maxScreenSize) {
            return *it->mesh;
        }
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
    longitudeSegments = std::max(3, longitudeSegments);
    latitudeSegments = std::max(2, latitudeSegments);
    auto m = BuildSphere(longitudeSegments, latitudeSegments);
    AddRoundLods(*m, longitudeSegments, 0.5f, [&](int n) {
        return BuildSphere(n, Proportional(latitudeSegments, longitudeSegments, n, 2));
    });
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(int segments) {
    segments = std::max(3, segments);
    auto m = BuildCylinder(segments);
    AddRoundLods(*m, segments, 0.5f, BuildCylinder);
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateTube(int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Tube");
    AddLathe(*m, {{1.0f, -0.5f, {1, 0}, 0.0f}, {1.0f, 0.5f, {1, 0}, 1.0f}}, segments);
    // The inner face: the same rings, normals turned in and every triangle wound the other way.
    const auto outer = static_cast<std::uint32_t>(m->vertices.size());
    const std::size_t outerTriangles = m->triangles.size();
    for (std::uint32_t i = 0; i < outer; ++i) {
        m->vertices.push_back(m->vertices[i]);
        m->normals.push_back(-m->normals[i]);
        m->uv.push_back(m->uv[i]);
    }
    for (std::size_t t = 0; t < outerTriangles; t += 3) {
        m->triangles.insert(
            m->triangles.end(),
            {m->triangles[t] + outer, m->triangles[t + 2] + outer, m->triangles[t + 1] + outer});
    }
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::CreateCone(int segments) {
    segments = std::max(3, segments);
    auto m = BuildCone(segments);
    AddRoundLods(*m, segments, 0.5f, BuildCone);
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    auto m = BuildCapsule(segments, capRings);
    AddRoundLods(*m, segments, 0.5f,
                 [&](int n) { return BuildCapsule(n, Proportional(capRings, segments, n, 1)); });
    return m;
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
    const HeightSamples hs{heights, resolutionX, resolutionZ, size};
    // Sample lines from `from` to `to` every `every`, always ending on `to`.
    auto lines = [](int from, int to, int every) {
        std::vector<int> v;
        for (int i = from; i < to; i += every) {
            v.push_back(i);
        }
        v.push_back(to);
        return v;
    };
    const int span = chunkCells * step;  // samples covered by one tile along each axis
    for (int z0 = 0; z0 < resolutionZ - 1; z0 += span) {
        for (int x0 = 0; x0 < resolutionX - 1; x0 += span) {
            const int x1 = std::min(x0 + span, resolutionX - 1);
            const int z1 = std::min(z0 + span, resolutionZ - 1);
            const std::vector<int> xs = lines(x0, x1, step);
            const std::vector<int> zs = lines(z0, z1, step);
            auto m = BuildTerrainTile(hs, xs, zs, xs, zs);
            const float diameter = 2.0f * m->bounds().extents.magnitude();
            std::vector<MeshLod> levels;
            for (int every = step * 2; every <= step * 8; every *= 2) {
                const std::vector<int> cx = lines(x0, x1, every);
                const std::vector<int> cz = lines(z0, z1, every);
                if (cx.size() < 3 && cz.size() < 3) {
                    break;  // a single cell: nothing left to save
                }
                // Drawn while its height error stays under half a pixel and its cells under
                // 48 pixels (light and fog are blended across them).
                const float error = TerrainLevelError(hs, cx, cz, xs, zs);
                const float cell = static_cast<float>(every) * std::max(hs.dx(), hs.dz());
                float maxSize = 48.0f * diameter / cell;
                if (error > 0.0f) {
                    maxSize = std::min(maxSize, 0.5f * diameter / error);
                }
                auto level = BuildTerrainTile(hs, cx, cz, xs, zs);
                level->name = m->name;
                levels.push_back({std::move(level), maxSize});
            }
            // A finer level's allowance never falls below a coarser one's.
            for (std::size_t i = 1; i < levels.size(); ++i) {
                levels[i].maxScreenSize =
                    std::min(levels[i].maxScreenSize, levels[i - 1].maxScreenSize);
            }
            m->SetLods(std::move(levels));
            chunks.push_back(std::move(m));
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
