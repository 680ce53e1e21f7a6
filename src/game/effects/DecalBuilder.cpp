#include "game/effects/DecalBuilder.h"

#include <cmath>
#include <cstddef>

#include "engine/render/Render.h"
#include "engine/widgets/Widgets.h"
#include "game/effects/Decal.h"
#include "game/effects/DecalData.h"
#include "game/effects/DecalUtils.h"
#include "game/effects/PolygonClippingUtils.h"

namespace game {

using engine::Matrix4x4;
using engine::Rect;
using engine::Vector3;

MeshBuilder& DecalBuilder::builder() {
    struct Shared {
        MeshBuilder builder;
    };
    return engine::Context::Current().Ensure<Shared>().builder;
}

void DecalBuilder::Create(Decal& decal, engine::SceneObject& obj) {
    decal.datas.clear();
    decal.datas.push_back(DecalUtils::CreateObjectDecalData(obj));
    Build(builder(), decal);
}

void DecalBuilder::Build(MeshBuilder& meshBuilder, Decal& decal) {
    engine::MeshRenderer* renderer = decal.renderer.get();
    if (renderer == nullptr) {
        renderer = decal.object().AddComponent<engine::MeshRenderer>();
        decal.renderer = renderer;
    }
    const engine::MeshRenderer* source = decal.material.get();
    if (source == nullptr || decal.sprite == nullptr) {
        renderer->SetMesh(nullptr);
        return;
    }
    for (const DecalData& data : decal.datas) {
        if (!data.vertices.empty() && !data.triangles.empty()) {
            BuildMesh(meshBuilder, decal, data);
        }
    }
    meshBuilder.Push(decal.pushDistance);
    // Only a mesh this builder made is refilled: an authored one may be shared by others.
    std::shared_ptr<engine::Mesh> mesh = renderer->sharedMesh();
    if (!mesh || mesh->name != "Decal") {
        mesh = std::make_shared<engine::Mesh>("Decal");
    }
    meshBuilder.ToMesh(*mesh);
    renderer->SetMesh(std::move(mesh));
    if (source != renderer) {
        renderer->material() = source->material();
    }
}

void DecalBuilder::BuildMesh(MeshBuilder& meshBuilder, Decal& decal, const DecalData& data) {
    const engine::SceneObject* source = data.sceneObject.get();
    if (source == nullptr) {
        return;
    }
    // The object's vertices in the decal's space, where the decal box is the unit box.
    const Matrix4x4 m =
        decal.transform().worldToLocalMatrix() * source->transform().localToWorldMatrix();
    const std::size_t count = data.vertices.size();
    const std::vector<std::int32_t>& t = data.triangles;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const auto a = static_cast<std::size_t>(t[i]);
        const auto b = static_cast<std::size_t>(t[i + 1]);
        const auto c = static_cast<std::size_t>(t[i + 2]);
        // A broken index list skips its bad triangles instead of reading past the vertices.
        if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || a >= count || b >= count || c >= count) {
            continue;
        }
        AddTriangle(meshBuilder, decal, m.MultiplyPoint3x4(data.vertices[a]),
                    m.MultiplyPoint3x4(data.vertices[b]), m.MultiplyPoint3x4(data.vertices[c]));
    }
}

namespace {

// Whether every corner lies outside one face of the unit box: clipping would then keep
// nothing, and nearly every triangle of a large mesh ends here without being clipped.
bool OutsideTheBox(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (a.x <= -0.5f && b.x <= -0.5f && c.x <= -0.5f) ||
           (a.x >= 0.5f && b.x >= 0.5f && c.x >= 0.5f) ||
           (a.y <= -0.5f && b.y <= -0.5f && c.y <= -0.5f) ||
           (a.y >= 0.5f && b.y >= 0.5f && c.y >= 0.5f) ||
           (a.z <= -0.5f && b.z <= -0.5f && c.z <= -0.5f) ||
           (a.z >= 0.5f && b.z >= 0.5f && c.z >= 0.5f);
}

// cos(maxAngle); a cosine per triangle costs less than a shared cache two worlds would race on.
float CosineOf(float degrees) {
    return std::cos(degrees * engine::Mathf::Deg2Rad);
}

}  // namespace

void DecalBuilder::AddTriangle(MeshBuilder& meshBuilder, Decal& decal, const Vector3& v1,
                               const Vector3& v2, const Vector3& v3) {
    if (OutsideTheBox(v1, v2, v3)) {
        return;
    }
    const Vector3 normal = Vector3::Cross(v2 - v1, v3 - v1).normalized();
    // Compared as cosines, so that a face exactly at maxAngle counts as inside it.
    if (Vector3::Dot(Vector3::forward(), -normal) < CosineOf(decal.maxAngle)) {
        return;
    }
    const std::vector<Vector3> poly = PolygonClippingUtils::Clip({v1, v2, v3});
    if (poly.empty()) {
        return;
    }
    const engine::Sprite* sprite = decal.sprite;
    const Rect uvRect = sprite != nullptr && sprite->texture ? To01(sprite->rect, *sprite->texture)
                                                             : Rect(0.0f, 0.0f, 1.0f, 1.0f);
    meshBuilder.AddPolygon(poly, normal, uvRect);
}

Rect DecalBuilder::To01(const Rect& rect, const engine::Texture& texture) {
    if (texture.width() <= 0 || texture.height() <= 0) {
        return Rect(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const auto w = static_cast<float>(texture.width());
    const auto h = static_cast<float>(texture.height());
    return Rect(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

}  // namespace game
