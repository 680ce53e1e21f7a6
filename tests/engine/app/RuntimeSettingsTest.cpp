// The runtime's side of the player's settings: each value reaches the part that owns it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/render/Graphics.h"
#include "engine/render/VirtualDisplay.h"

namespace engine {
namespace {

TEST(RuntimeSettings, ReachTheWindowTheRendererAndTheMixer) {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;  // see VisualSmokeTest
    test::VirtualDisplay display;
    for (bool headless : {true, false}) {
        if (!headless && !display.ok()) {
            continue;  // no X display and no Xvfb to start one
        }
        RuntimeOptions options;
        options.app.headless = headless;
        options.platform.window.vsync = false;
        Runtime runtime(options);
        EngineSettings& settings = runtime.engineSettings();
        settings.SetTargetFrameRate(30);
        settings.SetTextureLimit(2);
        settings.SetMasterVolume(0.25f);
        settings.SetAudioPaused(true);
        EXPECT_EQ(Graphics::textureLimit(), 2) << headless;
        EXPECT_EQ(Audio::volume(), 0.25f) << headless;
        EXPECT_TRUE(Audio::paused()) << headless;
        if (Window* w = runtime.platform().window()) {
            EXPECT_EQ(w->targetFrameRate(), 30);
        } else {
            EXPECT_TRUE(headless) << "a window should open under Xvfb";
        }
        settings.SetTextureLimit(0);
        settings.SetMasterVolume(1.0f);
        settings.SetAudioPaused(false);
    }
}

}  // namespace
}  // namespace engine
