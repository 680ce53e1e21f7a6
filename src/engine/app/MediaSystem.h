// The frame's render and audio steps as a frame system: draws what the world's cameras see
// and advances the mix. Headless runs keep it too, so camera queries, particle bookkeeping
// and "stopped playing" work the same everywhere.
#pragma once

#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"

namespace engine {

class AssetDatabase;
class World;

class MediaSystem : public FrameSystem {
public:
    explicit MediaSystem(World& world) : _world(world) {}
    void Render() override;
    void MixAudio() override;

private:
    World& _world;
    float _lastRealtime = -1.0f;
};

// Component types and asset loaders of the render and audio layers.
void RegisterMediaComponents();
void RegisterMediaLoaders(AssetDatabase& db);

}  // namespace engine
