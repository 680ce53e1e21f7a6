// The game window: an SDL2 window with an OpenGL 3.3 core context, or nothing at all in a
// headless run. It also pumps the platform's events, handing them to the input devices.
#pragma once

#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace engine {

struct WindowOptions {
    std::string title = "Rotorstorm";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    // Frames per second to hold to when vsync is off (0 = as fast as possible).
    int targetFrameRate = 0;
    // The target was asked for on the command line: it holds for the run, whatever the saved
    // settings ask for later.
    bool targetFrameRateLocked = false;
};

// Something that wants the raw platform events (the SDL input devices).
class PlatformEventSink {
public:
    virtual ~PlatformEventSink() = default;
    virtual void OnPlatformEvent(const SDL_Event& event) = 0;
};

class Window {
public:
    // Opens the window and its GL context and sets Screen's size. None (after a clear log
    // line naming --headless) when there is no display or no OpenGL 3.3 core.
    static std::unique_ptr<Window> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events; false once the user asked to close the window.
    bool PumpEvents();
    // Shows the frame, then waits for the frame-rate target when vsync is off.
    void Present();

    void SetVsync(bool on);
    bool vsync() const { return _vsync; }
    // Ignored while the command line's target holds.
    void SetTargetFrameRate(int fps);
    int targetFrameRate() const { return _targetFrameRate; }
    void SetFullscreen(bool on);
    bool fullscreen() const { return _fullscreen; }
    void SetTitle(const std::string& title);
    bool quitRequested() const { return _quit; }
    bool hasFocus() const { return _focus; }

    void AddEventSink(PlatformEventSink* sink);
    void RemoveEventSink(PlatformEventSink* sink);

    // The SDL window, for backend files only (an SDL_Window*).
    void* nativeHandle() const { return _window; }

private:
    Window() = default;
    void UpdateScreenSize();

    void* _window = nullptr;   // SDL_Window*
    void* _context = nullptr;  // SDL_GLContext
    bool _vsync = true;
    bool _fullscreen = false;
    bool _quit = false;
    bool _focus = true;
    int _targetFrameRate = 0;
    bool _targetFrameRateLocked = false;
    double _nextFrame = 0.0;
    std::vector<PlatformEventSink*> _sinks;
};

}  // namespace engine
