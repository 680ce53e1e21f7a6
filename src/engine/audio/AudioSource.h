// Sound sources, the listener and the mixer's master
// controls, on OpenAL Soft or on the null device.
//
// The null device (headless runs, or no sound hardware) plays nothing but keeps time: a
// source advances by the frame time in Audio::Update and stops at its clip's end, so
// "has stopped playing" holds exactly as with a real device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"

namespace engine {

class Context;

enum class AudioDevice { Null, OpenAL };

enum class AudioRolloff {
    Logarithmic,  // full volume within minDistance, then minDistance / distance
    Linear,       // full within minDistance, falling to silence at maxDistance
};

class AudioSource {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed
    // 0: heard the same everywhere (music, clicks); 1: fully positional.
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    bool mute = false;
    // Keeps playing while the whole mix is paused (the pause menu's own sounds).
    bool ignoreListenerPause = false;
    Vector3 position;

    AudioSource();
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Starts the clip from the beginning (restarts a playing one). Without a clip, or with an
    // empty one, the source is at once not playing.
    void Play();
    void Stop();
    // Pauses this source: not playing until UnPause or Play; keeps its position.
    void Pause();
    void UnPause();

    // Playing (also while the whole mix is paused); false once stopped, paused or finished.
    bool isPlaying() const { return _state == State::Playing; }
    bool isPaused() const { return _state == State::Paused; }
    // Seconds into the clip.
    float time() const { return _time; }
    void SetTime(float seconds);

    // Distance factor 0..1 for a listener at that distance, without the spatial blend.
    float Attenuation(float distance) const;
    // The gain the mix applies now: volume × master × blended attenuation (0 when muted).
    float effectiveGain() const { return _gain; }

    // Device bookkeeping (used by the audio backends).
    enum class State { Stopped, Playing, Paused };
    std::uint32_t voice = 0;
    void SetFinished();
    void SetPlaybackTime(float t) { _time = t; }
    State state() const { return _state; }
    void SetGain(float g) { _gain = g; }
    // The context (world) that last played it; only its Audio::Update advances it.
    Context* context() const { return _context; }

private:
    Context* _context = nullptr;
    State _state = State::Stopped;
    float _time = 0.0f;
    float _gain = 1.0f;
};

class Audio {
public:
    // Opens the device; with OpenAL and no usable device it logs why and runs on the null
    // device (returns false).
    static bool Initialize(AudioDevice device);
    static void Shutdown();
    static AudioDevice device();

    // Master volume 0..1, applied on top of every source.
    static void SetVolume(float volume);
    static float volume();
    // Pauses the whole mix (sources keep their playing state and resume where they were).
    static void SetPaused(bool paused);
    static bool paused();

    // The current world's listener, following its camera.
    static void SetListener(const Vector3& position, const Quaternion& rotation);
    static Vector3 listenerPosition();

    // Once per frame of the current world: advances its playing sources' time, applies their
    // positions and gains against its listener, ends finished ones.
    static void Update(float deltaTime);

    // Number of sources currently playing.
    static int playingCount();
};

}  // namespace engine
