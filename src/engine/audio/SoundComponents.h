// The audio layer's scene components: a sound source on an object (following it) and the
// listener (usually on the camera). MixWorldAudio() runs in the frame's audio step
// (engine/app/MediaSystem). Template names: "SoundSource", "SoundListener"; clips by resource
// path, e.g. "Sounds/rotor_loop" (a .wav or .ogg in assets/ or the generated folder).
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/AssetRef.h"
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

private:
    AudioSource _source;
};

// Where the world is heard from. The first live one is used.
class SoundListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    // The world's listener: its first live one, or none.
    static SoundListener* current(const World& world);
};

// What one world plays: its live sound sources and listeners, in the order they became live.
// Made on first use (World::Ensure).
struct AudioScene {
    std::vector<SoundSource*> sources;
    std::vector<SoundListener*> listeners;
};

void RegisterAudioComponents();
void RegisterAudioAssetLoaders(class AssetDatabase& db);

// The frame's audio step: sources follow their objects, the listener its object, then the
// mixer advances by deltaTime seconds.
void MixWorldAudio(World& world, float deltaTime);

}  // namespace engine

RS_ENUM_NAMES(engine::AudioRolloff, {"Logarithmic", 0}, {"Linear", 1});
