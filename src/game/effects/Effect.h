// A one-shot effect such as an explosion: a random visual variant scaled by size, a random
// sound, and the whole effect gone after lifeTime seconds.
#pragma once

#include <vector>

#include "engine/core/Core.h"
#include "engine/scene/Scene.h"

namespace engine {
class AudioClip;
class SoundSource;
}  // namespace engine

namespace game {

class Effect : public engine::Component {
public:
    // Scale of the visual variant; creators set it (objects and projectiles by their
    // explosionSize), otherwise the template's value holds.
    float size = 1.0f;
    float lifeTime = 1.0f;
    std::vector<engine::ObjectRef> effects;
    std::vector<engine::Asset<engine::AudioClip>> sounds;
    engine::Ref<engine::SoundSource> audio;

    static void DescribeFields(engine::FieldTable& t);

    void Awake() override;
    void Start() override;
};

}  // namespace game
