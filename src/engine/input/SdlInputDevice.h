// The desktop device: SDL's keyboard, mouse and touch events from the window, and the cursor
// setting applied back to the window.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/input/InputDevice.h"
#include "engine/platform/Window.h"

namespace engine {

class SdlInputDevice : public InputDevice, public PlatformEventSink, public VirtualPad {
public:
    // Listens to the window's events until destroyed, typed text included; without a window
    // it only translates events handed to OnPlatformEvent (positions then use the screen size
    // as is).
    explicit SdlInputDevice(Window* window);
    ~SdlInputDevice() override;
    SdlInputDevice(const SdlInputDevice&) = delete;
    SdlInputDevice& operator=(const SdlInputDevice&) = delete;

    void OnPlatformEvent(const SDL_Event& event) override;
    void Poll(std::vector<InputEvent>& events) override;
    bool touchSupported() const override;

    // Puts the window's pointer into the given mode (once per frame, after the game set it).
    void ApplyCursor(CursorLockMode mode, bool visible) override;
    void Rumble(float low, float high, float seconds) override;

    // SDL's virtual joystick, typed as a game controller.
    bool AttachPad() override;
    void DetachPad() override;
    void SetPadButton(PadButton button, bool down) override;
    void SetPadAxis(PadAxis axis, float value) override;

private:
    Vector2 ToScreen(float x, float y) const;
    int FingerSlot(std::int64_t sdlFinger, bool allocate);

    Window* _window;
    std::vector<InputEvent> _pending;
    // SDL's finger ids are large numbers; the game sees small ones, reused after release.
    std::map<std::int64_t, int> _fingers;
    // Open game controllers by SDL's instance id (plugged in while the game runs too).
    std::map<std::int32_t, void*> _pads;
    bool _padsInitialised = false;
    int _virtualIndex = -1;
    int _appliedMode = -1;
    int _appliedVisible = -1;
};

}  // namespace engine
