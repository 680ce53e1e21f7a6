// Plain data of the physics layer: layers and masks, shape descriptions, hit and contact
// records. Lengths are in metres, masses in kilograms, times in seconds, angles in degrees.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
struct Heightmap;

inline constexpr int kLayerCount = 32;
// A set of layers: bit n stands for layer n.
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

constexpr LayerMask LayerBit(int layer) {
    return layer >= 0 && layer < kLayerCount ? (LayerMask{1} << layer) : 0u;
}

// Which pairs of layers collide with each other; always symmetric. A new matrix lets every
// pair collide.
class LayerMatrix {
public:
    LayerMatrix() { _rows.fill(kAllLayers); }

    bool Collides(int a, int b) const { return (mask(a) & LayerBit(b)) != 0; }
    // The layers that layer collides with.
    LayerMask mask(int layer) const {
        return layer >= 0 && layer < kLayerCount ? _rows[static_cast<std::size_t>(layer)] : 0u;
    }
    void Set(int a, int b, bool collide) {
        if (LayerBit(a) == 0 || LayerBit(b) == 0) {
            return;
        }
        auto& ra = _rows[static_cast<std::size_t>(a)];
        auto& rb = _rows[static_cast<std::size_t>(b)];
        ra = collide ? (ra | LayerBit(b)) : (ra & ~LayerBit(b));
        rb = collide ? (rb | LayerBit(a)) : (rb & ~LayerBit(a));
    }

private:
    std::array<LayerMask, kLayerCount> _rows{};
};

enum class ColliderShape : std::uint8_t {
    Box,
    Sphere,
    Capsule,
    Mesh,  // convex hull or concave triangle mesh, switchable
    Heightfield,
};

// Triangles of a mesh collider in the owner's local frame; three indices per triangle.
struct MeshData {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
};

// Everything needed to create a collider. Sizes are in the owner's local frame before scale.
struct ColliderDesc {
    ColliderShape shape = ColliderShape::Box;
    Vector3 center;                        // offset of the shape from the owner's origin
    Vector3 size{1.0f, 1.0f, 1.0f};        // box: full edge lengths
    float radius = 0.5f;                   // sphere and capsule
    float height = 2.0f;                   // capsule: full length including both caps
    int direction = 1;                     // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const MeshData> mesh;  // mesh
    bool convex = false;                   // mesh: convex hull instead of triangles
    // Heightfield: samples and size; the terrain spans x and z from the owner's origin.
    std::shared_ptr<const Heightmap> heightmap;

    int layer = 0;
    bool enabled = true;
    // The owner as the caller knows it (a scene object handle); reported back with every hit.
    std::uint64_t userHandle = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    float friction = 0.6f;
    float restitution = 0.0f;
};

enum class ForceMode : std::uint8_t {
    Force,    // newtons (or newton metres), applied over the next step
    Impulse,  // newton seconds, applied at once
};

struct BodyDesc {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    // Sweeps the body between steps so that fast movers cannot pass thin colliders.
    bool continuous = false;
    float drag = 0.0f;
    float angularDrag = 0.05f;
};

// The nearest hit of a ray, line or single-collider test.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
};

// Two colliders started touching during a step. Each touching pair gives two events, one for
// each side; normal is the other collider's surface normal at point, facing `collider`.
struct ContactEvent {
    Collider* collider = nullptr;
    Collider* other = nullptr;
    Vector3 point;
    Vector3 normal;
};

}  // namespace engine
