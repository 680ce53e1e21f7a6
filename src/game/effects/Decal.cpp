/*
 * Turns a recorded hit into a bullet hole on the surface. Start attaches and aims the object,
 * picks a picture and lets DecalBuilder cut the mesh from the surface's geometry, so obj and hit
 * must be set before it runs. With useFade on, a timer sets _destroying, and from then on Update
 * lowers the material's alpha until the object is destroyed.
 */
#include "game/effects/Decal.h"

#include "engine/render/Render.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/effects/DecalBuilder.h"
#include "game/effects/PhysicsObject.h"

namespace game {

using engine::Vector3;

void Decal::DescribeFields(engine::FieldTable& t) {
    t.Add("material", &Decal::material);
    t.Add("maxAngle", &Decal::maxAngle);
    t.Add("pushDistance", &Decal::pushDistance);
    t.Add("useFade", &Decal::useFade);
    t.Add("lifeTime", &Decal::lifeTime, engine::FieldRange::NotNegative());
    t.Add("affectedLayers", &Decal::affectedLayers);
    t.Add("skinStone", &Decal::skinStone);
    t.Add("skinWood", &Decal::skinWood);
    t.Add("skinMetal", &Decal::skinMetal);
}

const engine::Sprite* Decal::PictureFor(const PhysicsObject& surface) const {
    if (const engine::Sprite* own = surface.decalSkin.get()) {
        return own;
    }
    switch (surface.type) {
        case ElementType::Soil:
        case ElementType::Stone:
            return skinStone.get();
        case ElementType::Wood:
            return skinWood.get();
        case ElementType::Metal:
            return skinMetal.get();
        // None, Glass, Water and Body have no picture of their own; Start removes the decal on
        // null.
        default:
            return nullptr;
    }
}

void Decal::Awake() {
    renderer = GetComponent<engine::MeshRenderer>();
}

void Decal::Start() {
    engine::World* w = world();
    PhysicsObject* surface = obj.get();
    if (surface == nullptr) {
        if (w != nullptr) {
            w->Destroy(&object());
        }
        return;
    }
    transform().SetParent(&surface->transform(), true);
    transform().SetPosition(hit.point);
    // The pose must be final before the mesh is built, because the builder clips in the decal's
    // space. Forward points into the surface, so the face that was hit passes the maxAngle test.
    transform().SetForward(-hit.normal);
    Vector3 e = transform().localEulerAngles();
    e.z = static_cast<float>(engine::Random::Range(0, 360));
    transform().SetLocalEulerAngles(e);

    const engine::Sprite* picture = PictureFor(*surface);
    if (picture == nullptr || !surface->showBulletDecal) {
        if (w != nullptr) {
            w->Destroy(&object());
        }
        return;
    }
    // Set before Create, since the builder makes no mesh without a sprite and takes the texture
    // window from it.
    sprite = picture;
    DecalBuilder::Create(*this, surface->object());
    // Must follow Create, which may add the renderer and may replace its material, texture
    // included.
    if (engine::MeshRenderer* r = renderer.get()) {
        r->material().mainTexture = picture->texture;
    }
    if (useFade) {
        Invoke("Fade", lifeTime, [this] { _destroying = true; });
    }
}

void Decal::Update() {
    if (!_destroying) {
        return;
    }
    engine::MeshRenderer* r = renderer.get();
    if (r == nullptr) {
        return;
    }
    engine::Color& color = r->material().mainColor;
    // Half a unit of alpha per second: from 1 the fade takes two seconds, from 0.6 about 1.2.
    color.a -= 0.5f * engine::Clock::deltaTime();
    if (color.a < 0.0f) {
        _destroying = false;
        if (engine::World* w = world()) {
            w->Destroy(&object());
        }
    }
}

}  // namespace game
