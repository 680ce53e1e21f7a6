// Building blocks of the procedural models: shaped primitives, a camouflage texture, a builder
// of named nodes, materials and animations, and a keyed spin. Sizes are in metres; every model
// faces +z with y up.
#pragma once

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
