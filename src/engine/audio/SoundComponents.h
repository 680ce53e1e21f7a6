// The audio layer's scene components: a sound source on an object (following it) and the
// listener (usually on the camera). MixWorldAudio() runs in the frame's audio step
// (engine/app/MediaSystem). Template names: "SoundSource", "SoundListener"; clips by resource
// path, e.g. "Sounds/rotor_loop" (a .wav or .ogg in assets/ or the generated folder).
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/AssetRef.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Scene.h"

namespace engine {

class SoundSource : public Component {
public:
    Asset<AudioClip> clip;
    bool playOnAwake = false;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 0.0f;  // 0 heard the same everywhere, 1 fully positional
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    bool mute = false;
    bool ignoreListenerPause = false;

    static void DescribeFields(FieldTable& t);
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Plays `clip` from the start with the current settings.
    void Play();
    void Stop() { _source.Stop(); }
    void Pause() { _source.Pause(); }
    void UnPause() { _source.UnPause(); }
    bool isPlaying() const { return _source.isPlaying(); }
    float time() const { return _source.time(); }
    void SetTime(float seconds) { _source.SetTime(seconds); }
    // Hands the current settings (not the clip) and position to the mixer (each audio step).
    void Sync();
    const AudioSource& source() const { return _source; }

    static const std::vector<SoundSource*>& all() { return _all; }

private:
    AudioSource _source;
    static inline std::vector<SoundSource*> _all;
};

// Where the world is heard from. The first live one is used.
class SoundListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    static SoundListener* current() { return _all.empty() ? nullptr : _all.front(); }

private:
    static inline std::vector<SoundListener*> _all;
};

void RegisterAudioComponents();
void RegisterAudioAssetLoaders(class AssetDatabase& db);

// The frame's audio step: sources follow their objects, the listener its object, then the
// mixer advances by deltaTime seconds.
void MixWorldAudio(float deltaTime);

}  // namespace engine

RS_ENUM_NAMES(engine::AudioRolloff, {"Logarithmic", 0}, {"Linear", 1});
