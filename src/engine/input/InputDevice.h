// What a device reports: raw events per frame. The input state (held keys, edges, touch phases,
// named inputs) is derived from them in one place, so the window backend and the scripted
// device behave alike.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace engine {

// How the window treats the pointer; the device that owns the window applies it.
enum class CursorLockMode {
    // Moves freely and may leave the window.
    Free,
    // Hidden and held at the window's centre; only relative motion is reported.
    Locked,
    // Kept inside the window.
    Confined,
};

enum class TouchPhase {
    Began,
    Moved,
    Stationary,
    Ended,
    Canceled,
};

// "Began", "Moved", "Stationary", "Ended", "Canceled" (diagnostic displays).
std::string_view TouchPhaseName(TouchPhase phase);

// One finger as seen in the current frame. Positions are in window pixels with the origin at
// the bottom-left corner, y up, as the screen rectangles use them.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    // Movement since the last frame.
    Vector2 deltaPosition;
};

struct InputEvent {
    enum class Type {
        KeyDown,
        KeyUp,
        MouseButtonDown,
        MouseButtonUp,
        // position: new pointer position; delta: relative motion, y up like the position
        // (also reported while the cursor is locked and the position stays put).
        MouseMove,
        // delta.y: wheel steps away from the user positive; delta.x: horizontal wheel.
        MouseWheel,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        // text: typed characters (UTF-8), after keyboard layouts and input methods. Kept apart
        // from KeyDown: one key may type nothing, several, or a character composed of many.
        Text,
        // A game controller: plugged in or out (hot-plug), a button (padButton), an axis moved
        // to value (sticks -1..1, triggers 0..1).
        PadAdded,
        PadRemoved,
        PadButtonDown,
        PadButtonUp,
        PadAxisMove,
    };

    Type type = Type::KeyDown;
    KeyCode key = KeyCode::Unknown;
    MouseButton button = MouseButton::Left;
    int fingerId = 0;
    Vector2 position;
    Vector2 delta;
    std::string text;
    PadButton padButton = PadButton::A;
    PadAxis padAxis = PadAxis::LeftX;
    float value = 0.0f;
};

// A source of input events, polled once per frame.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Appends the events that happened since the last poll, in the order they happened.
    virtual void Poll(std::vector<InputEvent>& events) = 0;
    // Whether the device has a touch screen (a desktop without one gets the keyboard shortcuts).
    virtual bool touchSupported() const { return false; }
    // Puts the pointer into the given mode, for devices that own a window (once per frame).
    virtual void ApplyCursor(CursorLockMode mode, bool visible) {
        (void)mode;
        (void)visible;
    }
    // Shakes the game controllers that can (low and high frequency motors 0..1); the others
    // and devices without controllers ignore it.
    virtual void Rumble(float low, float high, float seconds) {
        (void)low;
        (void)high;
        (void)seconds;
    }
};

// A game controller that a script plays. On a desktop it is SDL's virtual joystick: what is set
// on it comes back through SDL's game controller events like a real pad's (mapping, hot-plug).
class VirtualPad {
public:
    virtual ~VirtualPad() = default;
    // Plugs it in; false (logged) when the platform has no virtual joysticks.
    virtual bool AttachPad() = 0;
    virtual void DetachPad() = 0;
    virtual void SetPadButton(PadButton button, bool down) = 0;
    // Sticks -1..1, triggers 0..1.
    virtual void SetPadAxis(PadAxis axis, float value) = 0;
};

// Several devices as one, polled in the order given (a script played over the window's own
// devices). The devices are not owned.
class CombinedDevice : public InputDevice {
public:
    explicit CombinedDevice(std::vector<InputDevice*> devices) : _devices(std::move(devices)) {}

    void Poll(std::vector<InputEvent>& events) override {
        for (InputDevice* d : _devices) {
            d->Poll(events);
        }
    }
    bool touchSupported() const override {
        for (const InputDevice* d : _devices) {
            if (d->touchSupported()) {
                return true;
            }
        }
        return false;
    }
    void ApplyCursor(CursorLockMode mode, bool visible) override {
        for (InputDevice* d : _devices) {
            d->ApplyCursor(mode, visible);
        }
    }
    void Rumble(float low, float high, float seconds) override {
        for (InputDevice* d : _devices) {
            d->Rumble(low, high, seconds);
        }
    }

private:
    std::vector<InputDevice*> _devices;
};

}  // namespace engine
