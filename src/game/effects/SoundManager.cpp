/*
 * Plays button clicks on the manager's own source and makes other one-shot sounds by copying the
 * soundObject template. The static calls go through the active manager and do nothing, or return
 * null, without one. Create fills in the copy's source right after instantiating it and relies on
 * SoundObject::Start, which plays it, running later. From then on the copy watches its source and
 * destroys itself.
 */
#include "game/effects/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/time/Time.h"

namespace game {

using engine::Asset;
using engine::AudioClip;

void SoundManager::DescribeFields(engine::FieldTable& t) {
    t.Add("soundObject", &SoundManager::soundObject);
    t.Add("lobbyAudioSource", &SoundManager::lobbyAudioSource);
    t.Add("lobbyMusic", &SoundManager::lobbyMusic);
    t.Add("buttonSounds", &SoundManager::buttonSounds);
}

void SoundManager::Awake() {
    active.Set(this);
    ListenToSettings(true);
    audio = GetComponent<engine::SoundSource>();
}

// Undoes Awake, so neither the settings nor the static calls keep reaching a destroyed manager.
void SoundManager::OnDestroy() {
    ListenToSettings(false);
    active.Clear(this);
}

void SoundManager::PlayClick(int soundId) {
    SoundManager* manager = active;
    if (manager == nullptr || soundId < 0 ||
        soundId >= static_cast<int>(manager->buttonSounds.size())) {
        return;
    }
    if (engine::SoundSource* source = manager->audio.get()) {
        source->loop = false;
        // Clicks share this one source, so a new click takes it over from the one before.
        source->clip = manager->buttonSounds[static_cast<std::size_t>(soundId)];
        source->Play();
    }
}

SoundObject* SoundManager::Create2D(const Asset<AudioClip>& clip, float volume) {
    // With a spatial blend of 0 the position has no bearing on what is heard, so the origin will
    // do.
    return Create(clip, volume, engine::Vector3::zero(), nullptr, 0.0f);
}

SoundObject* SoundManager::Create3D(const Asset<AudioClip>& clip, float volume,
                                    const engine::Vector3& position, engine::Transform* parent) {
    return Create(clip, volume, position, parent, 1.0f);
}

// Callers must expect null: it comes back without a manager, template or world, when instantiation
// fails, and when the copy carries no SoundObject.
SoundObject* SoundManager::Create(const Asset<AudioClip>& clip, float volume,
                                  const engine::Vector3& position, engine::Transform* parent,
                                  float spatialBlend) {
    SoundManager* manager = active;
    if (manager == nullptr) {
        return nullptr;
    }
    const engine::SceneObject* original = manager->soundObject.get();
    engine::World* w = manager->world();
    if (original == nullptr || w == nullptr) {
        return nullptr;
    }
    engine::SceneObject* obj =
        w->Instantiate(*original, position, engine::Quaternion::identity(), parent);
    if (obj == nullptr) {
        return nullptr;
    }
    DefineSoundParams(*obj, clip, volume, spatialBlend);
    return obj->GetComponent<SoundObject>();
}

void SoundManager::DefineSoundParams(engine::SceneObject& obj, const Asset<AudioClip>& clip,
                                     float volume, float spatialBlend) {
    if (auto* source = obj.GetComponent<engine::SoundSource>()) {
        // Looping must be off, because a SoundObject is removed only once its source stops
        // playing.
        source->loop = false;
        source->clip = clip;
        source->volume = volume;
        source->spatialBlend = spatialBlend;
    }
}

void SoundManager::Start() {
    ApplySettings();
}

// --- SoundObject ---------------------------------------------------------------------------------

void SoundObject::Awake() {
    audio = GetComponent<engine::SoundSource>();
}

void SoundObject::Start() {
    _startFrame = engine::Clock::frameCount();
    if (engine::SoundSource* source = audio.get()) {
        source->Play();
    }
}

void SoundObject::Update() {
    // Watched from the frame after it started playing.
    if (_destroyed || engine::Clock::frameCount() == _startFrame) {
        return;
    }
    const engine::SoundSource* source = audio.get();
    // A missing source counts as silence, so a copy that can't play anything is removed too.
    if (source == nullptr || !source->isPlaying()) {
        // Keeps Destroy from being requested twice if Update runs again before the object is gone.
        _destroyed = true;
        if (engine::World* w = world()) {
            w->Destroy(&object());
        }
    }
}

}  // namespace game
