// The runtime's side of the player's settings: each value reaches the part that owns it.
// Headless only: a window would also open OpenAL, whose first configuration in a process is
// the one every later audio test gets.
#include <gtest/gtest.h>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/render/Graphics.h"

namespace engine {
namespace {

TEST(RuntimeSettings, ReachTheRendererAndTheMixer) {
    RuntimeOptions options;
    options.app.headless = true;
    Runtime runtime(options);
    EngineSettings& settings = runtime.engineSettings();
    EXPECT_EQ(runtime.app().world().Get<EngineSettings>(), &settings);
    settings.SetTargetFrameRate(30);  // no window: nothing to pace, nothing breaks
    settings.SetTextureLimit(2);
    settings.SetMasterVolume(0.25f);
    settings.SetAudioPaused(true);
    EXPECT_EQ(Graphics::textureLimit(), 2);
    EXPECT_EQ(Audio::volume(), 0.25f);
    EXPECT_TRUE(Audio::paused());
    settings.SetTextureLimit(0);
    settings.SetMasterVolume(1.0f);
    settings.SetAudioPaused(false);
}

}  // namespace
}  // namespace engine
