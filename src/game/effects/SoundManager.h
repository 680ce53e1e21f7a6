// The scene's service for sounds without an object of their own: button clicks, the lobby
// music, and one-shot sounds at a point or at the listener, each a self-removing SoundObject.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Core.h"
#include "engine/scene/Scene.h"

namespace engine {
class AudioClip;
class SoundSource;
}  // namespace engine

namespace game {

class SoundObject;

class SoundManager : public engine::Component {
public:
    // The manager of the scene that woke last.
    static inline engine::Active<SoundManager> active;

    // Template of a one-shot sound: an object with a SoundObject and a sound source.
    engine::ObjectRef soundObject;
    engine::Ref<engine::SoundSource> lobbyAudioSource;
    engine::Asset<engine::AudioClip> lobbyMusic;
    // Click clips, indexed by a button's sound number.
    std::vector<engine::Asset<engine::AudioClip>> buttonSounds;
    engine::Ref<engine::SoundSource> audio;

    static void DescribeFields(engine::FieldTable& t);

    // Plays click number soundId on the manager's own source; ids out of range play nothing.
    static void PlayClick(int soundId);
    // A one-shot sound heard the same everywhere.
    static SoundObject* Create2D(const engine::Asset<engine::AudioClip>& clip, float volume);
    // A fully positional one-shot sound at position (under parent, moving with it, if given).
    static SoundObject* Create3D(const engine::Asset<engine::AudioClip>& clip, float volume,
                                 const engine::Vector3& position,
                                 engine::Transform* parent = nullptr);
    static void DefineSoundParams(engine::SceneObject& obj,
                                  const engine::Asset<engine::AudioClip>& clip, float volume,
                                  float spatialBlend);

    // The lobby music by the player's settings: stops when music is off, starts when it is
    // on and not already playing.
    void ApplySettings();
    // Becomes (or stops being) the sound manager that Settings::Apply refreshes.
    void ListenToSettings(bool on);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static SoundObject* Create(const engine::Asset<engine::AudioClip>& clip, float volume,
                               const engine::Vector3& position, engine::Transform* parent,
                               float spatialBlend);
};

// One one-shot sound: plays when it starts and removes itself once it falls silent.
class SoundObject : public engine::Component {
public:
    engine::Ref<engine::SoundSource> audio;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool _destroyed = false;
    std::int64_t _startFrame = -1;
};

}  // namespace game
