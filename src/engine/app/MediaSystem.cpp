/*
 * Drives drawing and audio mixing for one world when the frame loop calls it, and registers the
 * component types and asset loaders that both layers need.
 */
#include "engine/app/MediaSystem.h"

#include "engine/animation/Animation.h"
#include "engine/audio/SoundComponents.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"

namespace engine {

void MediaSystem::Render() {
    RenderWorld(_world);
}

void MediaSystem::MixAudio() {
    // Sounds play in real time: a paused game clock (time scale 0) does not stop them.
    const float now = Clock::realtime();
    // The field starts at -1, so the first mix takes the game clock's delta; later ones use real
    // time, 2.50 - 2.48 = 0.02.
    const float dt = _lastRealtime < 0.0f ? Clock::deltaTime() : now - _lastRealtime;
    _lastRealtime = now;
    MixWorldAudio(_world, dt);
}

void RegisterMediaComponents() {
    RegisterRenderComponents();
    RegisterModelComponents();
    RegisterAnimationComponents();
    RegisterAudioComponents();
}

void RegisterMediaLoaders(AssetDatabase& db) {
    RegisterRenderAssetLoaders(db);
    RegisterModelLoader(db);
    RegisterAnimationLoaders(db);
    RegisterAudioAssetLoaders(db);
}

}  // namespace engine
