// Collider shapes: checking a description before anything reaches Bullet, and building the
// Bullet shape of each kind at a scale.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "engine/assets/Heightmap.h"
#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

// Turns a collider description into a Bullet shape in two stages. ValidateDesc rejects bad values
// with a reason in error, and BuildShape then relies on those checks and does not repeat them.
// BuildShape also sets the impl's offset and fills the triangle or height storage that some shapes
// keep pointing into, so that storage must outlive the shape. SmallestHalfExtent measures a
// finished shape.
bool ValidateDesc(const ColliderDesc& d, std::string& error) {
    if (d.layer < 0 || d.layer >= kLayerCount) {
        error = "layer must be from 0 to 31";
        return false;
    }
    if (!Finite(d.center) || !Finite(d.position) || !Finite(d.rotation)) {
        error = "pose must be finite";
        return false;
    }
    if (!Finite(d.scale) || d.scale.x <= 0.0f || d.scale.y <= 0.0f || d.scale.z <= 0.0f) {
        error = "scale must be finite and above zero";
        return false;
    }
    switch (d.shape) {
        case ColliderShape::Box:
            if (!Finite(d.size) || d.size.x <= 0.0f || d.size.y <= 0.0f || d.size.z <= 0.0f) {
                error = "box size must be finite and above zero";
                return false;
            }
            return true;
        case ColliderShape::Sphere:
            if (!Finite(d.radius) || d.radius <= 0.0f) {
                error = "sphere radius must be finite and above zero";
                return false;
            }
            return true;
        case ColliderShape::Capsule:
            if (!Finite(d.radius) || d.radius <= 0.0f || !Finite(d.height) || d.height <= 0.0f) {
                error = "capsule radius and height must be finite and above zero";
                return false;
            }
            if (d.direction < 0 || d.direction > 2) {
                error = "capsule direction must be 0, 1 or 2";
                return false;
            }
            return true;
        case ColliderShape::Mesh: {
            // The indices are taken in threes, so 7 indices fail here while 6 make two triangles.
            if (!d.mesh || d.mesh->indices.size() < 3 || d.mesh->indices.size() % 3 != 0) {
                error = "mesh needs whole triangles";
                return false;
            }
            for (auto i : d.mesh->indices) {
                if (i >= d.mesh->vertices.size()) {
                    error = "mesh index out of range";
                    return false;
                }
            }
            // The vertex list cannot be empty here: there are at least three indices and each was
            // found to be below its size.
            Vector3 mn = d.mesh->vertices.front();
            Vector3 mx = mn;
            for (const auto& v : d.mesh->vertices) {
                if (!Finite(v)) {
                    error = "mesh vertices must be finite";
                    return false;
                }
                mn = Vector3::Min(mn, v);
                mx = Vector3::Max(mx, v);
            }
            // Only a mesh whose vertices all coincide fails; a flat 10 by 10 quad has a squared
            // diagonal of 200 and passes.
            if ((mx - mn).sqrMagnitude() <= 0.0f) {
                error = "mesh has no extent";
                return false;
            }
            return true;
        }
        case ColliderShape::Heightfield:
            if (!d.heightmap) {
                error = "heightfield needs a heightmap";
                return false;
            }
            return d.heightmap->Validate(error);
    }
    error = "unknown shape";
    return false;
}

// Builds the Bullet shape of desc at scale; fills the impl's mesh and height storage.
btCollisionShape* BuildShape(Collider::Impl& impl, const Vector3& scale) {
    const ColliderDesc& d = impl.desc;
    // The center scales with the owner: a center of (0, 1, 0) at scale 2 gives an offset of (0, 2,
    // 0).
    impl.offset = Vector3::Scale(d.center, scale);
    switch (d.shape) {
        case ColliderShape::Box:
            // Bullet takes half extents, so a size of 2 at scale 3 becomes 3.
            return new btBoxShape(ToBt(Vector3::Scale(d.size, scale) * 0.5f));
        case ColliderShape::Sphere:
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 1)
            // becomes 1.
            return new btSphereShape(d.radius * std::max({scale.x, scale.y, scale.z}));
        case ColliderShape::Capsule: {
            const float axisScale = scale[d.direction];
            // These are the two axes across the capsule; for direction 1 they are z and x.
            const float radiusScale =
                std::max(scale[(d.direction + 1) % 3], scale[(d.direction + 2) % 3]);
            const float radius = d.radius * radiusScale;
            // Bullet wants the length between the cap centres: height 2 with radius 0.5 leaves 1.
            // Height 1 with radius 0.8 would be negative and is clamped to 0, which gives a sphere
            // 1.6 across.
            const float cylinder = std::max(d.height * axisScale - 2.0f * radius, 0.0f);
            if (d.direction == 0) {
                return new btCapsuleShapeX(radius, cylinder);
            }
            if (d.direction == 2) {
                return new btCapsuleShapeZ(radius, cylinder);
            }
            // Bullet's plain capsule stands along y, which is direction 1.
            return new btCapsuleShape(radius, cylinder);
        }
        case ColliderShape::Mesh: {
            const MeshData& mesh = *d.mesh;
            if (d.convex) {
                auto* hull = new btConvexHullShape();
                for (const auto& v : mesh.vertices) {
                    // Passing false puts off the bounds update, which is then done once after the
                    // last point.
                    hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
                }
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                return hull;
            }
            delete impl.triangles;
            // Owned by the impl, because the triangle shape refers to this mesh and does not copy
            // it.
            impl.triangles = new btTriangleMesh(true, false);
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                impl.triangles->addTriangle(
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i]], scale)),
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i + 1]], scale)),
                    ToBt(Vector3::Scale(mesh.vertices[mesh.indices[i + 2]], scale)));
            }
            return new btBvhTriangleMeshShape(impl.triangles, true);
        }
        case ColliderShape::Heightfield: {
            const Heightmap& map = *d.heightmap;
            const int n = map.resolution;
            impl.heights.resize(map.samples.size());
            for (std::size_t i = 0; i < map.samples.size(); ++i) {
                // A sample of 65535 is the full height: with size.y 100, a sample of 13107 becomes
                // 20. The collider's scale is left out here and applied through the local scaling
                // below.
                impl.heights[i] = static_cast<float>(map.samples[i]) / 65535.0f * map.size.y;
            }
            const float top = map.size.y;
            // Bullet keeps the pointer to the heights, so they live in the impl and not in a
            // local.
            auto* field =
                new btHeightfieldTerrainShape(n, n, impl.heights.data(), 0.0f, top, 1, false);
            // Bullet's grid cells are one unit wide, so x and z take the sample spacing as well as
            // the scale.
            field->setLocalScaling(
                btVector3(map.spacingX() * scale.x, scale.y, map.spacingZ() * scale.z));
            impl.terrainRays.Build(impl.heights, n);
            // Saved before the shift below: for a 100 by 20 by 100 terrain at scale 1 with no
            // center, corner stays at the origin while offset becomes (50, 10, 50).
            impl.corner = impl.offset;
            // Bullet centres the field on its bounds; the terrain starts at the owner's origin.
            impl.offset += Vector3::Scale(Vector3(map.size.x, top, map.size.z) * 0.5f, scale);
            return field;
        }
    }
    // Reached only by a shape value outside the enum cases, which ValidateDesc rejects.
    return nullptr;
}

float SmallestHalfExtent(const btCollisionShape& shape) {
    btVector3 mn;
    btVector3 mx;
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    // A 2 by 1 by 4 box gives 0.5; the floor keeps a flat shape from returning zero.
    return std::max(std::min({half.x(), half.y(), half.z()}), 0.001f);
}

}  // namespace engine
