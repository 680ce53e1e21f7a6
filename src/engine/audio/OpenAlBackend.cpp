// The OpenAL Soft audio device. Distance attenuation and the spatial blend are computed by
// the Audio service (identically for the null device); OpenAL gets a listener-relative
// direction for panning and a final gain.
#include <AL/al.h>
#include <AL/alc.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/audio/AudioBackend.h"

namespace engine {

namespace {

// Tells which context a buffer id belongs to. It goes up when a backend is created and again when
// it is destroyed: the first backend runs as 1, the next as 3, and a buffer from 1 matches neither
// the gap nor the successor.
unsigned gDeviceGeneration = 0;

// Lives in the clip and may outlast the context. It deletes its id only within its own generation,
// since in a later context the same number could name another buffer.
struct AlBuffer : AudioDeviceData {
    ALuint id = 0;
    unsigned generation = 0;
    ~AlBuffer() override {
        if (generation == gDeviceGeneration && id != 0) {
            alDeleteBuffers(1, &id);
        }
    }
};

class OpenAlBackend final : public AudioBackend {
public:
    // Takes ownership of both handles. The context must already be current, because the calls
    // below act on the current one.
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : _device(device), _context(context) {
        ++gDeviceGeneration;
        alDistanceModel(AL_NONE);
        // Forward is -z and up is +y. The listener never moves from here; Apply supplies
        // directions already relative to it.
        const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, 1.0f);
    }

    ~OpenAlBackend() override {
        ++gDeviceGeneration;  // buffers still held by clips are freed with the context
        // The order matters: a context is made non-current before it is destroyed, and a device
        // cannot be closed while it still has contexts.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
        alcCloseDevice(_device);
    }

    void Start(AudioSource& s, float offset) override {
        // Looked up before the voice, so a clip without a usable buffer does not take one.
        const ALuint buffer = BufferFor(*s.clip);
        if (buffer == 0 || !EnsureVoice(s)) {
            return;  // timed by the clock alone
        }
        // OpenAL rejects a buffer change on a playing or paused voice, so the voice has to be
        // halted before a restart, as Play and SetTime do.
        alSourcei(s.voice, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s.voice, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
        alSourcef(s.voice, AL_PITCH, std::clamp(s.pitch, 0.01f, 4.0f));
        alSourcef(s.voice, AL_SEC_OFFSET, offset);
        alSourcePlay(s.voice);
    }

    // Keeps the voice for the next Start; Release is what deletes it.
    void Halt(AudioSource& s) override {
        if (s.voice != 0) {
            alSourceStop(s.voice);
            alSourcei(s.voice, AL_BUFFER, 0);
        }
    }

    void Hold(AudioSource& s) override {
        if (s.voice != 0) {
            alSourcePause(s.voice);
        }
    }

    void Resume(AudioSource& s) override {
        if (s.voice != 0) {
            // Playing a paused OpenAL source continues from where it was held.
            alSourcePlay(s.voice);
        }
    }

    void Release(AudioSource& s) override {
        if (s.voice != 0) {
            alSourceStop(s.voice);
            alSourcei(s.voice, AL_BUFFER, 0);
            ALuint v = s.voice;
            alDeleteSources(1, &v);
            // Zero means no voice, so later calls on this source do nothing and Poll uses the
            // clock.
            s.voice = 0;
        }
    }

    void Apply(AudioSource& s, float gain, const Vector3& rel) override {
        if (s.voice == 0) {
            return;
        }
        alSourcef(s.voice, AL_GAIN, gain);
        // Repeated per frame so that a change of loop reaches a clip already playing.
        alSourcei(s.voice, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
        // OpenAL looks down -z in a right-handed frame: our forward (+z) is its -z.
        alSource3f(s.voice, AL_POSITION, rel.x, rel.y, -rel.z);
    }

    // With a voice the device is the authority on time and dt is ignored. Held sources are not
    // polled by Audio::Update, so a stopped state here means the clip has run out.
    bool Poll(AudioSource& s, float dt, float& time) override {
        if (s.voice == 0) {
            return AdvanceByClock(s, dt, time);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(s.voice, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            return false;
        }
        ALfloat offset = 0.0f;
        alGetSourcef(s.voice, AL_SEC_OFFSET, &offset);
        time = offset;
        return true;
    }

private:
    bool EnsureVoice(AudioSource& s) {
        if (s.voice != 0) {
            return true;
        }
        // Clears any earlier error, so the check below speaks for alGenSources alone.
        alGetError();
        ALuint v = 0;
        alGenSources(1, &v);
        if (alGetError() != AL_NO_ERROR || v == 0) {
            if (!_warnedVoices) {
                spdlog::warn("The audio device has no free voices; some sounds are silent");
                _warnedVoices = true;
            }
            return false;
        }
        // Positions are read relative to the listener and distance has no effect, which leaves the
        // position to act purely as a panning direction.
        alSourcei(v, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(v, AL_ROLLOFF_FACTOR, 0.0f);
        s.voice = v;
        return true;
    }

    // Uploads a clip on first use and caches the buffer in the clip, so sources sharing the clip
    // share one buffer. A cached buffer from an earlier context is replaced.
    ALuint BufferFor(const AudioClip& clip) {
        auto* b = dynamic_cast<AlBuffer*>(clip.device.get());
        if (b != nullptr && b->generation == gDeviceGeneration) {
            return b->id;
        }
        if (clip.samples().empty()) {
            return 0;
        }
        auto fresh = std::make_unique<AlBuffer>();
        fresh->generation = gDeviceGeneration;
        alGetError();
        alGenBuffers(1, &fresh->id);
        alBufferData(fresh->id, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     clip.samples().data(),
                     static_cast<ALsizei>(clip.samples().size() * sizeof(std::int16_t)),
                     clip.frequency());
        if (alGetError() != AL_NO_ERROR) {
            spdlog::error("Sound \"{}\" could not be handed to the audio device", clip.name);
            // Leaving here destroys the fresh object, which deletes the buffer id if one was
            // generated.
            return 0;
        }
        // Copied out first, because the move leaves the local pointer empty.
        const ALuint id = fresh->id;
        clip.device = std::move(fresh);
        return id;
    }

    ALCdevice* _device;
    ALCcontext* _context;
    bool _warnedVoices = false;
};

}  // namespace

// Closes whatever was opened when a step fails. On success the context is current before the
// backend's constructor runs, and the backend owns both handles from then on.
std::unique_ptr<AudioBackend> CreateOpenAlBackend() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        spdlog::warn("No audio device could be opened");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        spdlog::warn("The audio device could not be started (error {})", alcGetError(device));
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return nullptr;
    }
    spdlog::info("Audio device: {}", alcGetString(device, ALC_DEVICE_SPECIFIER));
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine
