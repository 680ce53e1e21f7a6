/*
 * Opens an SDL window with its OpenGL context, passes platform events on and paces the frames.
 * Open builds everything in order and undoes the earlier steps when a later one fails, so a Window
 * that exists has both handles. PumpEvents first updates the quit, focus and size state from an
 * event and then hands the same event to the sinks. Present swaps the buffers and sleeps only when
 * vsync is off and a target rate is set, so SetVsync decides which of the two limits the frame
 * rate. Size changes flow through UpdateScreenSize into Screen.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/platform/Screen.h"

namespace engine {

namespace {

// The steady clock never jumps when the system time is changed, so deadlines kept between frames
// stay comparable.
double Now() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        spdlog::error("No display available ({}); run with --headless to play without a window",
                      SDL_GetError());
        return nullptr;
    }
    // SDL reads these attributes while creating the window and context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* w =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, options.width), std::max(1, options.height), flags);
    if (w == nullptr) {
        spdlog::error(
            "The window could not be opened ({}); run with --headless to play without "
            "a window",
            SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (ctx == nullptr) {
        spdlog::error(
            "OpenGL 3.3 core is not available ({}); run with --headless to play "
            "without graphics",
            SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Window> win(new Window());
    win->_window = w;
    win->_context = ctx;
    win->_fullscreen = options.fullscreen;
    win->_targetFrameRate = std::max(0, options.targetFrameRate);
    win->_targetFrameRateLocked = options.targetFrameRateLocked;
    // The swap interval belongs to the current context, so this has to follow
    // SDL_GL_CreateContext, which makes the new one current.
    win->SetVsync(options.vsync);
    win->UpdateScreenSize();
    return win;
}

Window::~Window() {
    // The context goes before the window it was made for, and both before the video subsystem.
    if (_context != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last user of SDL shuts it down fully (its D-Bus connection included).
    if (SDL_WasInit(0) == 0) {
        SDL_Quit();
    }
}

void Window::UpdateScreenSize() {
    int w = 0;
    int h = 0;
    // The drawable size is in pixels and can exceed the window size on high-density displays:
    // 1280×720 at a scale of 2 gives 2560×1440.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    Screen::SetSize(w, h);
}

bool Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT) {
            _quit = true;
        } else if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateScreenSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    _focus = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    _focus = false;
                    break;
                default:
                    break;
            }
        }
        // Sinks see every event, including those handled above. A sink must not add or remove
        // sinks from inside this call, as that would invalidate the loop's iterators.
        for (PlatformEventSink* s : _sinks) {
            s->OnPlatformEvent(e);
        }
    }
    return !_quit;
}

void Window::Present() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
    if (_targetFrameRate <= 0 || _vsync) {
        return;
    }
    // Sleep to the next frame's deadline; a late frame moves the deadline instead of
    // rushing the following frames to catch up.
    const double period = 1.0 / _targetFrameRate;
    // At 50 frames per second the period is 0.02 s. With a deadline of 10.010, arriving at 10.005
    // sleeps 5 ms and sets 10.030; arriving at 10.040 is over a period late, so the deadline
    // restarts at 10.060 without sleeping.
    const double now = Now();
    if (_nextFrame <= 0.0 || now - _nextFrame > period) {
        _nextFrame = now + period;
        return;
    }
    if (_nextFrame > now) {
        std::this_thread::sleep_for(std::chrono::duration<double>(_nextFrame - now));
    }
    _nextFrame += period;
}

// Zero or less means no limit. Open writes the field directly, so a locked target still gets its
// first value.
void Window::SetTargetFrameRate(int fps) {
    if (!_targetFrameRateLocked) {
        _targetFrameRate = std::max(0, fps);
    }
}

void Window::SetVsync(bool on) {
    _vsync = on;
    // Adaptive vsync first, then plain; either may be refused by the driver.
    if (on && SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) {
        spdlog::warn("Vsync is not available: {}", SDL_GetError());
        _vsync = false;
    }
    if (!on) {
        SDL_GL_SetSwapInterval(0);
    }
}

void Window::SetFullscreen(bool on) {
    // The flag and screen size change only if SDL accepts the switch, so fullscreen() keeps
    // reporting the real mode.
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window),
                                on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        _fullscreen = on;
        UpdateScreenSize();
    }
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(static_cast<SDL_Window*>(_window), title.c_str());
}

// A sink added twice still gets each event once. The window does not own its sinks, so each must
// be removed before it is destroyed.
void Window::AddEventSink(PlatformEventSink* sink) {
    if (std::find(_sinks.begin(), _sinks.end(), sink) == _sinks.end()) {
        _sinks.push_back(sink);
    }
}

void Window::RemoveEventSink(PlatformEventSink* sink) {
    _sinks.erase(std::remove(_sinks.begin(), _sinks.end(), sink), _sinks.end());
}

}  // namespace engine
