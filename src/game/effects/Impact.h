// What a machine-gun round leaves where it hits scenery: the dust, splinters, sparks, splash
// or blood that fit the surface's material and a ricochet sound; gone after 3 s.
#pragma once

#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/effects/ElementType.h"

namespace engine {
class AudioClip;
class SoundSource;
}  // namespace engine

namespace game {

class PhysicsObject;

class Impact : public engine::Component {
public:
    engine::ObjectRef bloodEffectTemplate;
    engine::ObjectRef soilEffectTemplate;
    engine::ObjectRef stoneEffectTemplate;
    engine::ObjectRef woodEffectTemplate;
    engine::ObjectRef metalEffectTemplate;
    engine::ObjectRef waterEffectTemplate;
    std::vector<engine::Asset<engine::AudioClip>> stoneSounds;
    std::vector<engine::Asset<engine::AudioClip>> woodSounds;
    std::vector<engine::Asset<engine::AudioClip>> metalSounds;
    engine::Ref<engine::SoundSource> audio;
    // Set by the creator right after creation, before the impact starts.
    engine::Ref<PhysicsObject> obj;
    engine::RaycastHit hit;

    // How long the impact and its visual stay, seconds.
    static constexpr float kLifeTime = 3.0f;

    static void DescribeFields(engine::FieldTable& t);

    // The material's effect template (none for None and Glass).
    const engine::ObjectRef* EffectFor(ElementType type) const;
    // The clips a material picks its sound from (none for Water, Body, None and Glass).
    const std::vector<engine::Asset<engine::AudioClip>>* SoundsFor(ElementType type) const;
    // The effect and sound for a surface: its own overrides first, else the material's (a
    // random clip of the material's list). Either may be none.
    void Choose(const PhysicsObject& surface, engine::SceneObject*& effect,
                const engine::Asset<engine::AudioClip>*& sound) const;

    void CreateImpact();

    void Awake() override;
    void Start() override { CreateImpact(); }
};

}  // namespace game
