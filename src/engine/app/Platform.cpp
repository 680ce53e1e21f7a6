/*
 * Picks real or null devices once, at construction, and from then on treats a missing window as
 * the sign of a run without graphics. PollInput and EndFrame do nothing in that case; otherwise
 * both ask to stop through the quit callback, which may be empty.
 */
#include "engine/app/Platform.h"

#include <spdlog/spdlog.h>

#include "engine/audio/Audio.h"
#include "engine/render/Graphics.h"
#include "engine/time/Time.h"

namespace engine {

Platform::Platform(PlatformOptions options, std::function<void()> quit)
    : _options(std::move(options)), _quit(std::move(quit)) {
    if (!_options.headless) {
        _window = Window::Open(_options.window);
        if (_window && !Graphics::Initialize(GraphicsDevice::OpenGL)) {
            // Dropping the window here leads into the null-device branch below, so failed graphics
            // setup ends like a missing display.
            _window.reset();
        }
        if (!_window) {
            spdlog::warn("Continuing without graphics, as with --headless");
        }
    }
    if (!_window) {
        Graphics::Initialize(GraphicsDevice::Null);
    }
    Audio::Initialize(_options.headless ? AudioDevice::Null : AudioDevice::OpenAL);
    if (!_options.screenshotPath.empty() && !_window) {
        spdlog::warn("No screenshot \"{}\" without a window", _options.screenshotPath);
    }
}

Platform::~Platform() {
    Audio::Shutdown();
    // Graphics goes before the window, whose destructor deletes the GL context.
    Graphics::Shutdown();
    _window.reset();
}

void Platform::PollInput() {
    if (_window && !_window->PumpEvents() && _quit) {
        _quit();
    }
}

void Platform::EndFrame() {
    if (!_window) {
        return;
    }
    // The drawn frame is still in the back buffer until it is presented.
    if (!_options.screenshotPath.empty() && Clock::frameCount() == _options.screenshotFrame) {
        Graphics::SaveScreenshot(_options.screenshotPath);
        if (_quit) {
            _quit();
        }
    }
    _window->Present();
}

}  // namespace engine
