// What an audio device does for the Audio service (internal to the audio folder).
#pragma once

#include <memory>

#include "engine/audio/AudioSource.h"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts the source's clip at offset seconds.
    virtual void Start(AudioSource& s, float offset) = 0;
    virtual void Halt(AudioSource& s) = 0;
    virtual void Hold(AudioSource& s) = 0;
    virtual void Resume(AudioSource& s) = 0;
    virtual void Release(AudioSource& s) = 0;
    // Per frame while playing: gain, direction relative to the listener (our frame: x right,
    // y up, z forward; zero for non-positional) and pitch.
    virtual void Apply(AudioSource& s, float gain, const Vector3& relative) = 0;
    // Per frame while playing: advances or reads the play time; false when the clip ended.
    virtual bool Poll(AudioSource& s, float deltaTime, float& time) = 0;
};

// Time kept by arithmetic alone: the null device, and any source the device could not give
// a voice to.
bool AdvanceByClock(const AudioSource& s, float deltaTime, float& time);

// Defined in OpenAlBackend.cpp; none when no device opens.
std::unique_ptr<AudioBackend> CreateOpenAlBackend();

}  // namespace engine
