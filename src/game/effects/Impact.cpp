/*
 * Shows and sounds a round's hit on a surface. Start calls CreateImpact, which moves the object to
 * the hit, lets Choose pick an effect and a clip, and then applies the surface's two flags
 * separately. The creator must have set obj and hit by then. The object removes itself after
 * kLifeTime, even when there was nothing to show.
 */
#include "game/effects/Impact.h"

#include "engine/audio/Audio.h"
#include "engine/time/Time.h"
#include "game/effects/PhysicsObject.h"

namespace game {

using engine::Asset;
using engine::AudioClip;

void Impact::DescribeFields(engine::FieldTable& t) {
    t.Add("bloodEffectTemplate", &Impact::bloodEffectTemplate);
    t.Add("soilEffectTemplate", &Impact::soilEffectTemplate);
    t.Add("stoneEffectTemplate", &Impact::stoneEffectTemplate);
    t.Add("woodEffectTemplate", &Impact::woodEffectTemplate);
    t.Add("metalEffectTemplate", &Impact::metalEffectTemplate);
    t.Add("waterEffectTemplate", &Impact::waterEffectTemplate);
    t.Add("stoneSounds", &Impact::stoneSounds);
    t.Add("woodSounds", &Impact::woodSounds);
    t.Add("metalSounds", &Impact::metalSounds);
}

void Impact::Awake() {
    audio = GetComponent<engine::SoundSource>();
}

// Null means the material has no slot at all; a returned reference may still resolve to no object,
// so Choose passes on whatever get() gives.
const engine::ObjectRef* Impact::EffectFor(ElementType type) const {
    switch (type) {
        case ElementType::Soil:
            return &soilEffectTemplate;
        case ElementType::Stone:
            return &stoneEffectTemplate;
        case ElementType::Wood:
            return &woodEffectTemplate;
        case ElementType::Metal:
            return &metalEffectTemplate;
        case ElementType::Water:
            return &waterEffectTemplate;
        case ElementType::Body:
            return &bloodEffectTemplate;
        case ElementType::None:
        case ElementType::Glass:
            break;
    }
    return nullptr;
}

const std::vector<Asset<AudioClip>>* Impact::SoundsFor(ElementType type) const {
    switch (type) {
        case ElementType::Soil:  // soil ricochets like stone
        case ElementType::Stone:
            return &stoneSounds;
        case ElementType::Wood:
            return &woodSounds;
        case ElementType::Metal:
            return &metalSounds;
        default:
            return nullptr;
    }
}

// Both outputs are cleared first, so null means none. The sound pointer refers to a clip held by
// this impact or by the surface, and is valid only as long as its holder.
void Impact::Choose(const PhysicsObject& surface, engine::SceneObject*& effect,
                    const Asset<AudioClip>*& sound) const {
    effect = nullptr;
    sound = nullptr;
    if (const engine::ObjectRef* e = EffectFor(surface.type)) {
        effect = e->get();
    }
    if (const auto* clips = SoundsFor(surface.type); clips != nullptr && !clips->empty()) {
        sound = &(*clips)[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(clips->size())))];
    }
    // The surface's own choices come last and so replace the material's. They also work where the
    // material has none: a Glass surface with its own impactEffect still gets a visual.
    if (engine::SceneObject* own = surface.impactEffect.get()) {
        effect = own;
    }
    if (!surface.impactSound.empty()) {
        sound = &surface.impactSound;
    }
}

void Impact::CreateImpact() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    // Moved first, so that the sound source on this object plays from the hit point.
    transform().SetPosition(hit.point);
    if (const PhysicsObject* surface = obj.get()) {
        engine::SceneObject* effect = nullptr;
        const Asset<AudioClip>* sound = nullptr;
        Choose(*surface, effect, sound);
        if (effect != nullptr && surface->showBulletImpact) {
            // Turns the visual's forward along the normal, away from the surface.
            const engine::Quaternion facing = engine::Quaternion::LookRotation(hit.normal);
            if (engine::SceneObject* visual = w->Instantiate(*effect, hit.point, facing)) {
                // The visual is created without a parent, so it needs a timed removal of its own.
                w->Destroy(visual, kLifeTime);
            }
        }
        if (sound != nullptr && surface->playBulletImpactSound) {
            if (engine::SoundSource* source = audio.get()) {
                source->loop = false;
                source->clip = *sound;
                source->Play();
            }
        }
    }
    // The delay keeps the sound source alive while its clip plays.
    w->Destroy(&object(), kLifeTime);
}

}  // namespace game
