// Building blocks of the procedural models: shaped primitives, a camouflage texture, a builder
// of named nodes, materials and animations, and a keyed spin. Sizes are in metres; every model
// faces +z with y up.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Synth.h"
#include "engine/render/Model.h"

namespace assetgen {

using engine::Color;
using engine::KeyInterpolation;
using engine::KeyProperty;
using engine::Mesh;
using engine::Model;
using engine::ModelAnimation;
using engine::ModelChannel;
using engine::ModelNode;
using engine::Quaternion;
using engine::Vector3;

// A primitive scaled to `size` (of its unit shape), turned by `euler` and moved by `offset`,
// baked into the vertices so that nodes keep a scale of one and children stay undistorted.
inline std::shared_ptr<Mesh> Shape(std::shared_ptr<Mesh> mesh, const Vector3& size,
                                   const Vector3& offset = {}, const Vector3& euler = {}) {
    const Quaternion q = Quaternion::Euler(euler);
    for (Vector3& v : mesh->vertices) {
        v = q * Vector3(v.x * size.x, v.y * size.y, v.z * size.z) + offset;
    }
    for (Vector3& n : mesh->normals) {
        n = (q * Vector3(n.x / size.x, n.y / size.y, n.z / size.z)).normalized();
    }
    mesh->RecalculateBounds();
    return mesh;
}

// A camouflage skin: blotches of the palette over its first colour, with a little grime.
inline std::shared_ptr<engine::Texture> Camo(const std::string& name, const Color (&palette)[3],
                                             std::uint32_t seed) {
    constexpr int n = 128;
    auto t = std::make_shared<engine::Texture>(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n;
            const float v = static_cast<float>(y) / n;
            Color c = palette[0];
            for (std::uint32_t layer = 0; layer < 2; ++layer) {
                if (TileFbm(u * 4, v * 4, 4, 4, seed * 5u + layer) > 0.55f) {
                    c = palette[layer + 1];
                }
            }
            const float grime = 0.9f + 0.1f * TileFbm(u * 32, v * 32, 32, 2, seed + 99u);
            t->SetPixel(x, y, c * grime);
        }
    }
    t->name = name;
    return t;
}

// The spinning rotor's disc: kRotorDiscFrames square frames side by side, from distinct blades
// (frame 0, a slow rotor) through lengthening smears to a blurred disc with one bright pass per
// blade (the last frame, full spin). The game's Rotor picks the frame from its spin; keep the
// count in step with game::Rotor::kDiscFrames.
inline constexpr int kRotorDiscFrames = 4;

inline std::shared_ptr<engine::Texture> RotorDiscTexture(int blades, float chordOverRadius) {
    constexpr int n = 128;
    constexpr float kPi = 3.14159265f;
    const auto ramp = [](float e0, float e1, float x) {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    auto t = std::make_shared<engine::Texture>(n * kRotorDiscFrames, n, Color(0, 0, 0, 0));
    const float pitch = 2.0f * kPi / static_cast<float>(std::max(blades, 1));
    for (int f = 0; f < kRotorDiscFrames; ++f) {
        // How far, as a share of the gap between blades, each blade is smeared.
        const float smear = static_cast<float>(f) / static_cast<float>(kRotorDiscFrames - 1);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float dz = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dz * dz);
                if (r > 1.0f || r < 0.06f) {
                    continue;
                }
                // Distance along the arc (radius units) to the nearest blade's centre line.
                float a = std::fmod(std::atan2(dx, dz) + 2.0f * kPi, pitch);
                a = std::min(a, pitch - a);
                const float d = a * r;
                const float half = 0.5f * chordOverRadius;
                const float arc = half + smear * 0.5f * pitch * r;
                const float inside = 1.0f - ramp(arc - 0.015f, arc + 0.015f, d);
                // A pass: solid across the blade, thinning along its smear, over a faint floor
                // that keeps a spinning rotor reading as a disc.
                const float along =
                    1.0f - std::clamp((d - half) / std::max(arc - half, 1e-4f), 0.0f, 1.0f);
                const float peak = 0.9f - 0.45f * smear;
                const float floor = 0.12f * smear;
                float alpha = inside * (floor + (peak - floor) * along * along);
                // The tips trace a ring once they blur.
                alpha = std::max(alpha, 0.35f * smear * ramp(0.9f, 0.94f, r));
                alpha *= 1.0f - ramp(0.975f, 1.0f, r);
                const float shade = 0.6f + 0.4f * r;  // tips catch more light than the root
                t->SetPixel(f * n + x, y,
                            Color(0.3f * shade, 0.3f * shade, 0.31f * shade,
                                  std::clamp(alpha, 0.0f, 0.95f)));
            }
        }
    }
    t->name = "rotor_disc" + std::to_string(blades);
    return t;
}

// The disc a spinning rotor draws instead of its blades: two faces back to back, both with
// the upward normal so the underside is lit like the top (a thin, see-through blur), and
// texture coordinates on frame 0 of the disc texture.
inline std::shared_ptr<Mesh> RotorDiscMesh(float radius) {
    auto m = std::make_shared<Mesh>("RotorDisc");
    const float r = radius;
    m->vertices = {{-r, 0, -r}, {-r, 0, r}, {r, 0, r}, {r, 0, -r}};
    for (int i = 0; i < 4; ++i) {
        m->vertices.push_back(m->vertices[static_cast<std::size_t>(i)]);
    }
    m->normals.assign(8, Vector3::up());
    for (const Vector3& v : m->vertices) {
        m->uv.emplace_back((v.x / (2.0f * r) + 0.5f) / kRotorDiscFrames, v.z / (2.0f * r) + 0.5f);
    }
    // Clockwise from above for the top face, from below for the bottom one.
    m->triangles = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    m->RecalculateBounds();
    return m;
}

class Builder {
public:
    explicit Builder(std::string name) { _m.name = std::move(name); }

    int Texture(std::shared_ptr<engine::Texture> t) {
        _m.textures.push_back(std::move(t));
        return static_cast<int>(_m.textures.size()) - 1;
    }
    int Material(const std::string& name, const Color& colour, int texture = -1,
                 const Color& emission = Color::black(), bool transparent = false) {
        _m.materials.push_back({name, colour, texture, emission, transparent});
        return static_cast<int>(_m.materials.size()) - 1;
    }
    // A node at `position` (local), turned by `euler`, drawing `mesh` with `material`.
    int Node(const std::string& name, int parent, const Vector3& position,
             const Vector3& euler = {}, std::shared_ptr<Mesh> mesh = nullptr, int material = -1) {
        ModelNode n;
        n.name = name;
        n.parent = parent;
        n.position = position;
        n.rotation = Quaternion::Euler(euler);
        if (mesh) {
            mesh->name = name;
            _m.meshes.push_back({name, {{std::move(mesh), material}}});
            n.mesh = static_cast<int>(_m.meshes.size()) - 1;
        }
        _m.nodes.push_back(n);
        const int index = static_cast<int>(_m.nodes.size()) - 1;
        if (parent >= 0) {
            _m.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        } else {
            _m.roots.push_back(index);
        }
        return index;
    }
    int Find(const std::string& name) const { return _m.FindNode(name); }
    const ModelNode& node(int i) const { return _m.nodes[static_cast<std::size_t>(i)]; }

    // Keys of one property of one node; rotations as Euler angles.
    void Keys(ModelAnimation& a, const std::string& node, KeyProperty property,
              const std::vector<float>& times, const std::vector<Vector3>& values,
              KeyInterpolation interpolation = KeyInterpolation::Linear) {
        ModelChannel c;
        c.node = Find(node);
        c.property = property;
        c.interpolation = interpolation;
        c.times = times;
        for (const Vector3& v : values) {
            if (property == KeyProperty::Rotation) {
                const Quaternion q = Quaternion::Euler(v);
                c.values.emplace_back(q.x, q.y, q.z, q.w);
            } else {
                c.values.emplace_back(v.x, v.y, v.z, 0.0f);
            }
        }
        a.channels.push_back(std::move(c));
    }
    void Add(ModelAnimation a) { _m.animations.push_back(std::move(a)); }
    Model Take() { return std::move(_m); }

private:
    Model _m;
};

// Keys every `step` seconds of a full turn about one axis (three keys per half turn keep the
// shorter-arc blend turning the right way).
inline void Spin(Builder& b, ModelAnimation& a, const std::string& node, const Vector3& axis,
                 float seconds, int turns) {
    std::vector<float> times;
    std::vector<Vector3> values;
    const int keys = 6 * turns;
    for (int k = 0; k <= keys; ++k) {
        times.push_back(seconds * static_cast<float>(k) / static_cast<float>(keys));
        values.push_back(axis * (60.0f * static_cast<float>(k)));
    }
    b.Keys(a, node, KeyProperty::Rotation, times, values);
}

}  // namespace assetgen
