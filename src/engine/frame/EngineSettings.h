// The engine-wide values a player's settings choose: the frame-rate target, the texture
// resolution limit and the master volume and pause of the mix. The runtime implements it over
// the window, the renderer and the mixer; the game hands it to whatever applies the settings.
#pragma once

namespace engine {

class EngineSettings {
public:
    virtual ~EngineSettings() = default;
    // Frames per second to hold to when vsync is off (0: as fast as possible). Vsync, when on,
    // sets the pace instead; headless runs keep their fixed step.
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
    // Texture resolution reduction: 0 full, 1 half, 2 quarter (see Graphics::SetTextureLimit).
    virtual void SetTextureLimit(int limit) = 0;
    // Master volume 0..1 over every sound source.
    virtual void SetMasterVolume(float volume) = 0;
    // Pauses the whole mix; sources resume where they were.
    virtual void SetAudioPaused(bool paused) = 0;
};

}  // namespace engine
