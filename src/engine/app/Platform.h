// The desktop platform of a run: the window with its GL device, the audio device, event
// pumping, presenting frames and the --screenshot option. In a headless run (or when no
// display, no OpenGL 3.3 or no sound device is found) the null devices stand in, with a clear
// log line, and everything else runs the same.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/platform/Window.h"

namespace engine {

struct PlatformOptions {
    bool headless = true;
    WindowOptions window;
    // Writes frame `screenshotFrame` (counted from 1) to this PNG, then asks to quit.
    std::string screenshotPath;
    int screenshotFrame = -1;
};

class Platform : public FrameSystem {
public:
    // quit is called when the window is closed or the screenshot is written.
    Platform(PlatformOptions options, std::function<void()> quit);
    ~Platform() override;

    bool hasWindow() const { return _window != nullptr; }
    Window* window() const { return _window.get(); }

    void PollInput() override;
    void EndFrame() override;

private:
    PlatformOptions _options;
    std::function<void()> _quit;
    std::unique_ptr<Window> _window;
};

}  // namespace engine
