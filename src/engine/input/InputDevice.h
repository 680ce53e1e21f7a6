// What a device reports: raw events per frame. The input state (held keys, edges, touch phases,
// named inputs) is derived from them in one place, so the window backend and the scripted
// device behave alike.
#pragma once

#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace engine {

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
    };

    Type type = Type::KeyDown;
    KeyCode key = KeyCode::Unknown;
    MouseButton button = MouseButton::Left;
    int fingerId = 0;
    Vector2 position;
    Vector2 delta;
};

// A source of input events, polled once per frame.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Appends the events that happened since the last poll, in the order they happened.
    virtual void Poll(std::vector<InputEvent>& events) = 0;
    // Whether the device has a touch screen (a desktop without one gets the keyboard shortcuts).
    virtual bool touchSupported() const { return false; }
};

}  // namespace engine
