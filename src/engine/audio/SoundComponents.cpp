/*
 * Ties sound sources and listeners in a world to the mixer. Components enter the world's
 * AudioScene lists when enabled and leave them when disabled, and the audio step walks those lists
 * to pass on positions and settings before it advances the mixer. Clips reach the sources through
 * a loader that reports a missing or unreadable file and still returns a clip.
 */
#include "engine/audio/SoundComponents.h"

#include <algorithm>

#include "engine/assets/Assets.h"

namespace engine {

void SoundSource::DescribeFields(FieldTable& t) {
    t.Add("clip", &SoundSource::clip);
    t.Add("playOnAwake", &SoundSource::playOnAwake);
    t.Add("loop", &SoundSource::loop);
    t.Add("volume", &SoundSource::volume);
    t.Add("pitch", &SoundSource::pitch);
    t.Add("spatialBlend", &SoundSource::spatialBlend);
    t.Add("minDistance", &SoundSource::minDistance, FieldRange::NotNegative());
    t.Add("maxDistance", &SoundSource::maxDistance, FieldRange::NotNegative());
    t.Add("rolloff", &SoundSource::rolloff);
    t.Add("mute", &SoundSource::mute);
    t.Add("ignoreListenerPause", &SoundSource::ignoreListenerPause);
}

void SoundSource::Start() {
    if (playOnAwake) {
        Play();
    }
}

// The search keeps a source from being listed twice, which would sync it twice in each audio step.
void SoundSource::OnEnable() {
    auto& all = world()->Ensure<AudioScene>().sources;
    if (std::find(all.begin(), all.end(), this) == all.end()) {
        all.push_back(this);
    }
}

void SoundSource::OnDisable() {
    // A source on a disabled or destroyed object falls silent.
    _source.Stop();
    std::erase(world()->Ensure<AudioScene>().sources, this);
}

void SoundSource::Sync() {
    _source.loop = loop;
    _source.volume = volume;
    _source.pitch = pitch;
    _source.spatialBlend = spatialBlend;
    _source.minDistance = minDistance;
    _source.maxDistance = maxDistance;
    _source.rolloff = rolloff;
    _source.mute = mute;
    _source.ignoreListenerPause = ignoreListenerPause;
    _source.position = transform().position();
}

// An unresolved reference hands over a null clip. Sync comes before the start so that playback
// begins with the current volume and position, since an idle source isn't synced by the audio
// step.
void SoundSource::Play() {
    // The clip is taken when playing starts; a clip changed meanwhile plays next time.
    _source.clip = clip.shared();
    Sync();
    _source.Play();
}

void SoundListener::OnEnable() {
    auto& all = world()->Ensure<AudioScene>().listeners;
    if (std::find(all.begin(), all.end(), this) == all.end()) {
        all.push_back(this);
    }
}

// Erasing keeps the order of the rest: with A and B listed, disabling A makes B current, and A
// enabled again queues behind B.
void SoundListener::OnDisable() {
    std::erase(world()->Ensure<AudioScene>().listeners, this);
}

// Get, unlike Ensure, makes nothing, so a world without an AudioScene simply has no listener.
SoundListener* SoundListener::current(const World& world) {
    const AudioScene* scene = world.Get<AudioScene>();
    return scene && !scene->listeners.empty() ? scene->listeners.front() : nullptr;
}

void RegisterAudioComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<SoundSource>("SoundSource");
    r.Add<SoundListener>("SoundListener");
}

void RegisterAudioAssetLoaders(AssetDatabase& db) {
    db.RegisterLoader<AudioClip>([](AssetDatabase& d, const std::string& path) {
        const std::filesystem::path file = d.FindMediaFile(path, {".wav", ".ogg"});
        if (file.empty()) {
            d.Report({path, "", "expected a sound (.wav or .ogg) at this resource path"});
            return AudioClip::Decode({}, path);  // silence
        }
        auto c = AudioClip::Load(file.string());
        if (c->isPlaceholder()) {
            d.Report({file.string(), "", "expected a readable WAV or Ogg Vorbis sound"});
        }
        c->name = path;
        return c;
    });
}

void MixWorldAudio(World& world, float deltaTime) {
    if (SoundListener* l = SoundListener::current(world)) {
        Audio::SetListener(l->transform().position(), l->transform().rotation());
    }
    // Paused sources are synced too, so they resume with up-to-date settings. Nothing in this loop
    // may enable or disable a source, as that would change the vector being walked.
    for (SoundSource* s : world.Ensure<AudioScene>().sources) {
        if (s->isPlaying() || s->source().isPaused()) {
            s->Sync();
        }
    }
    Audio::Update(deltaTime);
}

}  // namespace engine
