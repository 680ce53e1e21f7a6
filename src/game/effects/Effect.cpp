/*
 * Plays a one-shot effect: Start draws one visual and one sound independently, then schedules the
 * removal of the whole object. Either list may be empty, and the removal is still scheduled.
 */
#include "game/effects/Effect.h"

#include "engine/audio/Audio.h"
#include "engine/time/Time.h"

namespace game {

void Effect::DescribeFields(engine::FieldTable& t) {
    t.Add("size", &Effect::size, engine::FieldRange::NotNegative());
    t.Add("lifeTime", &Effect::lifeTime, engine::FieldRange::NotNegative());
    t.Add("effects", &Effect::effects);
    t.Add("sounds", &Effect::sounds);
}

void Effect::Awake() {
    audio = GetComponent<engine::SoundSource>();
}

void Effect::Start() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (!effects.empty()) {
        const engine::ObjectRef& pick = effects[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(effects.size())))];
        // An entry that resolves to nothing only leaves out the visual; the sound and the removal
        // still follow.
        if (const engine::SceneObject* variant = pick.get()) {
            engine::SceneObject* visual = w->Instantiate(*variant, transform().position(),
                                                         transform().rotation(), &transform());
            if (visual != nullptr) {
                engine::Transform& t = visual->transform();
                // Multiplying keeps the variant's authored scale: 0.5 with size 3 becomes 1.5.
                t.SetLocalScale(t.localScale() * size);
            }
        }
    }
    if (!sounds.empty()) {
        if (engine::SoundSource* source = audio.get()) {
            source->loop = false;
            source->clip = sounds[static_cast<std::size_t>(
                engine::Random::Range(0, static_cast<int>(sounds.size())))];
            source->Play();
        }
    }
    // The time counts from Start, so lifeTime has to cover the longest visual and sound.
    w->Destroy(&object(), lifeTime);
}

}  // namespace game
