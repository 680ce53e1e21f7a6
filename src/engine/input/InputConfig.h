// Named inputs: buttons and axes by name, as configured in assets/config/input.json.
//
//   { "inputs": {
//       "Fire1":   { "positive": ["MouseLeft"] },
//       "Speed":   { "positive": ["W"], "negative": ["S"], "sensitivity": 1, "gravity": 0,
//                    "min": 0 },
//       "Mouse X": { "mouse": "X", "sensitivity": 0.1 } } }
//
// Bindings name keys ("W"), mouse buttons ("MouseLeft"), game controller buttons ("PadA") and
// halves of controller axes ("PadLeftX+", "PadLeftY-", "PadRightTrigger"). A stick or trigger
// moves a button-driven axis by how far it is pushed, and counts as held past half way. A mouse
// axis may also take controller axes, which turn it at padSensitivity per second at full tilt:
// the right stick looks around like the mouse.
//
// A button-driven input is held while any of its positive or negative bindings is held; its
// axis moves toward +1 (positive held), -1 (negative held) or 0 at sensitivity per second (or
// gravity per second back to 0), limited to [min, max]. A mouse-driven input's axis is the
// pointer's motion this frame (or the wheel's) times sensitivity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LoadError.h"
#include "engine/input/KeyCode.h"

namespace engine {

struct InputBinding {
    enum class Kind { Key, Mouse, PadButton, PadAxis };
    Kind kind = Kind::Key;
    KeyCode key = KeyCode::Unknown;
    MouseButton button = MouseButton::Left;
    PadButton padButton = PadButton::A;
    PadAxis padAxis = PadAxis::LeftX;
    // The half of the axis: +1 or -1 (a trigger has only +1).
    int padSign = 1;

    static InputBinding Of(KeyCode key) { return {Kind::Key, key, MouseButton::Left}; }
    static InputBinding Of(MouseButton button) { return {Kind::Mouse, KeyCode::Unknown, button}; }
    static InputBinding Of(PadButton b) {
        InputBinding x;
        x.kind = Kind::PadButton;
        x.padButton = b;
        return x;
    }
    static InputBinding Of(PadAxis axis, int sign) {
        InputBinding x;
        x.kind = Kind::PadAxis;
        x.padAxis = axis;
        x.padSign = sign < 0 ? -1 : 1;
        return x;
    }
    bool operator==(const InputBinding& o) const;
};

// "W", "MouseLeft", "PadA", "PadLeftX+", "PadRightTrigger"; and back (nothing for a name that
// is none of these, a trigger's "-" half included).
std::string BindingName(const InputBinding& b);
std::optional<InputBinding> BindingFromName(std::string_view name);

enum class MouseAxis { None, X, Y, Wheel };

struct InputDefinition {
    std::string name;
    std::vector<InputBinding> positive;
    std::vector<InputBinding> negative;
    MouseAxis mouse = MouseAxis::None;
    // Units per second toward the target for buttons (a large value is instant); the scale of
    // the motion for mouse axes.
    float sensitivity = 1000.0f;
    // Units per second back to 0 when no binding is held; 0 keeps the value (a throttle).
    float gravity = 1000.0f;
    // Axis values closer to 0 than this read as 0.
    float dead = 0.0f;
    // Jump to 0 first when the opposite direction is pressed.
    bool snap = false;
    bool invert = false;
    // A mouse axis's turn per second from a controller axis at full tilt.
    float padSensitivity = 40.0f;
    float min = -1.0f;
    float max = 1.0f;
};

struct InputConfig {
    std::vector<InputDefinition> inputs;
};

// Parses the JSON text (comments allowed); file names the source in errors.
std::optional<InputConfig> ParseInputConfig(std::string_view text, std::string_view file,
                                            LoadError& error);
std::optional<InputConfig> LoadInputConfig(const std::string& path, LoadError& error);
// assets/config/input.json of this build.
std::string DefaultInputConfigPath();

class AssetDatabase;
// The named inputs as an asset kind: db.Load<InputConfig>("config/input").
void RegisterInputAssetLoaders(AssetDatabase& db);

}  // namespace engine
