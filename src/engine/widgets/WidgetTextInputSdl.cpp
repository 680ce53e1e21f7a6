// The window's text input for the widgets: SDL reports typed text (after keyboard layouts and
// input methods) as UTF-8, which goes to the focused text input.
#include <SDL.h>

#include <memory>

#include "engine/platform/Window.h"
#include "engine/widgets/WidgetSystem.h"

namespace engine {

std::unique_ptr<PlatformEventSink> CreateTextInputSink(WidgetSystem& system, Window& window);

namespace {

class TextInputSink final : public PlatformEventSink {
public:
    TextInputSink(WidgetSystem& system, Window& window) : _system(system), _window(window) {
        _window.AddEventSink(this);
        SDL_StartTextInput();
    }
    ~TextInputSink() override { _window.RemoveEventSink(this); }
    TextInputSink(const TextInputSink&) = delete;
    TextInputSink& operator=(const TextInputSink&) = delete;

    void OnPlatformEvent(const SDL_Event& e) override {
        if (e.type == SDL_TEXTINPUT) {
            _system.SubmitText(e.text.text);
        }
    }

private:
    WidgetSystem& _system;
    Window& _window;
};

}  // namespace

std::unique_ptr<PlatformEventSink> CreateTextInputSink(WidgetSystem& system, Window& window) {
    return std::make_unique<TextInputSink>(system, window);
}

}  // namespace engine
