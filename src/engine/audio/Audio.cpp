/*
 * Runs sound sources against one process-wide mixer, which holds the device backend, the master
 * volume and pause, and a list of the live sources. A source keeps its own state and time and
 * tells the backend to start, halt, hold or resume its voice. Play ties it to the current context,
 * and from then on Audio::Update for that context computes its gain and direction, passes them to
 * the backend and polls for the clip's end. Pausing the mix holds voices but leaves the sources in
 * the Playing state, which is how they are found again on resume.
 */
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Context.h"

namespace engine {

namespace {

// Makes no sound, so the voice calls have nothing to do. Poll still advances time, which lets
// clips end and loops wrap without a device.
class NullBackend final : public AudioBackend {
public:
    void Start(AudioSource&, float) override {}
    void Halt(AudioSource&) override {}
    void Hold(AudioSource&) override {}
    void Resume(AudioSource&) override {}
    void Release(AudioSource&) override {}
    void Apply(AudioSource&, float, const Vector3&) override {}
    bool Poll(AudioSource& s, float dt, float& time) override {
        return AdvanceByClock(s, dt, time);
    }
};

// The device and the player's master controls: the runtime's, one per process.
struct AudioState {
    AudioDevice device = AudioDevice::Null;
    // Never null: it starts as the null backend and is only replaced by another live one, so
    // callers use it unchecked.
    std::unique_ptr<AudioBackend> backend = std::make_unique<NullBackend>();
    // Not owned. Each source adds itself on construction and removes itself on destruction.
    std::vector<AudioSource*> sources;
    float volume = 1.0f;
    bool paused = false;
};

// Where a world hears from: each world's sources are placed against its own listener.
struct Listener {
    Vector3 position;
    Quaternion rotation;
};

AudioState& Mixer() {
    static AudioState state;
    return state;
}

// Gain and listener-relative direction of a source for the current listener.
void Spatialise(AudioSource& s, float& gain, Vector3& relative) {
    const AudioState& st = Mixer();
    // Needs a context on the source. Play sets it before calling here, and Update passes only
    // sources whose context is the current one.
    const Listener& listener = s.context()->Ensure<Listener>();
    const float blend = Mathf::Clamp01(s.spatialBlend);
    const Vector3 offset = s.position - listener.position;
    const float distance = offset.magnitude();
    const float attenuation = s.Attenuation(distance);
    // The blend fades the distance effect in. Volume 0.5, master 0.8, attenuation 0.25 and blend
    // 0.5 give 0.4 × 0.625 = 0.25.
    gain = s.mute ? 0.0f
                  : Mathf::Clamp01(s.volume) * st.volume *
                        Mathf::LerpUnclamped(1.0f, attenuation, blend);
    // Zero tells the backend the sound has no direction. The distance test also guards the
    // division below when source and listener coincide.
    if (blend <= 0.0f || distance <= 1e-4f) {
        relative = Vector3::zero();
        return;
    }
    // Pan towards the true direction as far as the blend says; a half-2D sound sits between
    // straight ahead and where it really is.
    const Vector3 local = (Quaternion::Inverse(listener.rotation) * offset) / distance;
    // A sound directly to the right at blend 0.5 mixes (0, 0, 1) with (1, 0, 0) and ends up 45
    // degrees to the right.
    relative = Vector3::Lerp(Vector3::forward(), local, blend).normalized();
}

}  // namespace

// Returns false when the clip has ended or has no length. A negative pitch counts as 0, so time
// stands still and does not run backwards.
bool AdvanceByClock(const AudioSource& s, float dt, float& time) {
    const float length = s.clip ? s.clip->length() : 0.0f;
    if (length <= 0.0f) {
        time = 0.0f;
        return false;
    }
    time += dt * std::max(0.0f, s.pitch);
    if (time < length) {
        return true;
    }
    if (s.loop) {
        // Keeps the overshoot so loops do not drift: 2.1 seconds into a 2 second clip continues at
        // 0.1. The remainder also covers a step longer than the whole clip.
        time = std::fmod(time, length);
        return true;
    }
    time = length;
    return false;
}

AudioSource::AudioSource() {
    // Calling Mixer() here finishes building its static state before this source is complete, so a
    // source with static lifetime is destroyed while the mixer still exists.
    Mixer().sources.push_back(this);
}

AudioSource::~AudioSource() {
    AudioState& st = Mixer();
    // Gives the voice back while the source is still whole, then drops the pointer so Update and
    // SetPaused cannot reach a dead source.
    st.backend->Release(*this);
    st.sources.erase(std::remove(st.sources.begin(), st.sources.end(), this), st.sources.end());
}

void AudioSource::Play() {
    AudioState& st = Mixer();
    // A paused source still has a voice on the device, so it is halted as well as a playing one.
    if (_state != State::Stopped) {
        st.backend->Halt(*this);
    }
    _time = 0.0f;
    // The world playing it keeps its time and places it against its listener.
    _context = &Context::Current();
    if (!clip || clip->length() <= 0.0f) {
        _state = State::Stopped;
        return;
    }
    _state = State::Playing;
    float gain = 1.0f;
    Vector3 rel;
    Spatialise(*this, gain, rel);
    _gain = gain;
    // Gain and direction go to the backend before the start, so the first moment is not heard with
    // old values.
    st.backend->Apply(*this, gain, rel);
    st.backend->Start(*this, 0.0f);
    // The state stays Playing although the voice is held, so SetPaused(false) will resume it.
    if (st.paused && !ignoreListenerPause) {
        st.backend->Hold(*this);
    }
}

void AudioSource::Stop() {
    if (_state != State::Stopped) {
        Mixer().backend->Halt(*this);
    }
    _state = State::Stopped;
    _time = 0.0f;
}

void AudioSource::Pause() {
    if (_state == State::Playing) {
        Mixer().backend->Hold(*this);
        _state = State::Paused;
    }
}

void AudioSource::UnPause() {
    if (_state == State::Paused) {
        _state = State::Playing;
        // While the mix is paused only the state changes. The voice stays held until
        // SetPaused(false) finds the source in the Playing state.
        if (!Mixer().paused || ignoreListenerPause) {
            Mixer().backend->Resume(*this);
        }
    }
}

// The time is clamped to the clip, or to 0 without one. On a stopped source the value is only
// stored, and the next Play resets it to 0.
void AudioSource::SetTime(float seconds) {
    const float length = clip ? clip->length() : 0.0f;
    _time = Mathf::Clamp(seconds, 0.0f, length);
    if (_state != State::Stopped) {
        AudioState& st = Mixer();
        const bool wasPaused = _state == State::Paused;
        st.backend->Halt(*this);
        st.backend->Start(*this, _time);
        // Seeking restarts the voice, so one that was silent through its own pause or the mix's
        // must be held again.
        if (wasPaused || (st.paused && !ignoreListenerPause)) {
            st.backend->Hold(*this);
        }
    }
}

// Changes only the bookkeeping. Update halts the voice before calling it.
void AudioSource::SetFinished() {
    _state = State::Stopped;
    _time = 0.0f;
}

float AudioSource::Attenuation(float distance) const {
    // The floor keeps the ratio in the last line above zero when minDistance is 0 or negative.
    const float mn = std::max(minDistance, 1e-3f);
    if (distance <= mn) {
        return 1.0f;
    }
    if (rolloff == AudioRolloff::Linear) {
        const float span = maxDistance - mn;
        // With distances 10 to 110, a listener at 60 hears 1 - 50 / 100 = 0.5. If maxDistance is
        // not above the minimum, everything past the minimum is silent.
        return span > 0.0f ? Mathf::Clamp01(1.0f - (distance - mn) / span) : 0.0f;
    }
    // Beyond maxDistance the sound stops getting quieter, as a distant battle stays audible.
    return mn / std::min(distance, std::max(maxDistance, mn));
}

bool Audio::Initialize(AudioDevice device) {
    // Frees the old device's voices and returns to the null backend first, so a failed open below
    // leaves a working mixer.
    Shutdown();
    AudioState& st = Mixer();
    if (device == AudioDevice::OpenAL) {
        auto al = CreateOpenAlBackend();
        if (al) {
            st.backend = std::move(al);
            st.device = AudioDevice::OpenAL;
            return true;
        }
        spdlog::warn(
            "Sound is off: no audio device (use --headless to run without one on "
            "purpose)");
        return false;
    }
    return true;
}

void Audio::Shutdown() {
    AudioState& st = Mixer();
    for (AudioSource* s : st.sources) {
        // Must run before the backend is replaced, since that destroys the object owning the
        // voices. The sources' states are not touched, so playing ones go on by the clock in later
        // updates.
        st.backend->Release(*s);
    }
    st.backend = std::make_unique<NullBackend>();
    st.device = AudioDevice::Null;
}

AudioDevice Audio::device() {
    return Mixer().device;
}

void Audio::SetVolume(float volume) {
    Mixer().volume = Mathf::Clamp01(volume);
}

float Audio::volume() {
    return Mixer().volume;
}

void Audio::SetPaused(bool paused) {
    AudioState& st = Mixer();
    // A repeated request is dropped, so voices are not held or resumed twice.
    if (st.paused == paused) {
        return;
    }
    st.paused = paused;
    for (AudioSource* s : st.sources) {
        // Sources paused on their own are skipped, so ending the mix pause does not wake them. The
        // loop covers the sources of all worlds.
        if (s->state() != AudioSource::State::Playing || s->ignoreListenerPause) {
            continue;
        }
        if (paused) {
            st.backend->Hold(*s);
        } else {
            st.backend->Resume(*s);
        }
    }
}

bool Audio::paused() {
    return Mixer().paused;
}

void Audio::SetListener(const Vector3& position, const Quaternion& rotation) {
    Listener& l = Context::Current().Ensure<Listener>();
    l.position = position;
    l.rotation = rotation.normalized();
}

Vector3 Audio::listenerPosition() {
    return Context::Current().Ensure<Listener>().position;
}

// Call it with the world to advance as the current context. Sources must not be created or
// destroyed during the loop, as both change the list being walked.
void Audio::Update(float deltaTime) {
    AudioState& st = Mixer();
    const Context* current = &Context::Current();
    // Only the sources' own state changes here; their owners react after this loop. Another
    // world's sources wait for that world's step, so each plays on its own world's time.
    for (AudioSource* s : st.sources) {
        if (s->state() != AudioSource::State::Playing || s->context() != current) {
            continue;
        }
        if (st.paused && !s->ignoreListenerPause) {
            // Skipping the poll as well freezes the play time, so the source continues from the
            // same point.
            continue;
        }
        float gain = 1.0f;
        Vector3 rel;
        Spatialise(*s, gain, rel);
        s->SetGain(gain);
        st.backend->Apply(*s, gain, rel);
        float t = s->time();
        // Poll works on a copy of the time. At the clip's end that copy is dropped, the voice is
        // halted and SetFinished puts the time back to 0.
        if (st.backend->Poll(*s, deltaTime, t)) {
            s->SetPlaybackTime(t);
        } else {
            st.backend->Halt(*s);
            s->SetFinished();
        }
    }
}

// Counts across all worlds, including sources held by a paused mix, since their state is still
// Playing.
int Audio::playingCount() {
    const auto& sources = Mixer().sources;
    return static_cast<int>(std::count_if(sources.begin(), sources.end(),
                                          [](const AudioSource* s) { return s->isPlaying(); }));
}

}  // namespace engine
