/*
 * Gives keys, mouse buttons, controller buttons and controller axes their text names and finds the
 * value for a name. Each kind has one table of pairs that both directions search from the top, so
 * the two cannot drift apart. A value without a row yields an empty view, and an unknown name
 * yields no value. BindingName and BindingFromName build on these lookups for the names used in
 * the configuration.
 */
#include "engine/input/KeyCode.h"

#include <utility>

namespace engine {

namespace {

// Has a row for each KeyCode except Unknown. A key added to the enum needs a row here too, or it
// cannot be bound by name and KeyCodeName returns an empty view for it. Rows may stand in any
// order, since the searches compare values and do not use the code as an index.
constexpr std::pair<KeyCode, std::string_view> kKeyNames[] = {
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Num1, "Num1"},
    {KeyCode::Num2, "Num2"},
    {KeyCode::Num3, "Num3"},
    {KeyCode::Num4, "Num4"},
    {KeyCode::Num5, "Num5"},
    {KeyCode::Num6, "Num6"},
    {KeyCode::Num7, "Num7"},
    {KeyCode::Num8, "Num8"},
    {KeyCode::Num9, "Num9"},
    {KeyCode::Num0, "Num0"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Space, "Space"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Apostrophe, "Apostrophe"},
    {KeyCode::Grave, "Grave"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::F1, "F1"},
    {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"},
    {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"},
    {KeyCode::F6, "F6"},
    {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"},
    {KeyCode::F10, "F10"},
    {KeyCode::F11, "F11"},
    {KeyCode::F12, "F12"},
    {KeyCode::PrintScreen, "PrintScreen"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::End, "End"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::Right, "Right"},
    {KeyCode::Left, "Left"},
    {KeyCode::Down, "Down"},
    {KeyCode::Up, "Up"},
    {KeyCode::NumLock, "NumLock"},
    {KeyCode::KpDivide, "KpDivide"},
    {KeyCode::KpMultiply, "KpMultiply"},
    {KeyCode::KpMinus, "KpMinus"},
    {KeyCode::KpPlus, "KpPlus"},
    {KeyCode::KpEnter, "KpEnter"},
    {KeyCode::Kp1, "Kp1"},
    {KeyCode::Kp2, "Kp2"},
    {KeyCode::Kp3, "Kp3"},
    {KeyCode::Kp4, "Kp4"},
    {KeyCode::Kp5, "Kp5"},
    {KeyCode::Kp6, "Kp6"},
    {KeyCode::Kp7, "Kp7"},
    {KeyCode::Kp8, "Kp8"},
    {KeyCode::Kp9, "Kp9"},
    {KeyCode::Kp0, "Kp0"},
    {KeyCode::KpPeriod, "KpPeriod"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::LeftGui, "LeftGui"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::RightGui, "RightGui"},
};

// The Mouse prefix keeps these apart from the key names, which BindingFromName tries first: "Left"
// is the arrow key, "MouseLeft" the button.
constexpr std::pair<MouseButton, std::string_view> kMouseNames[] = {
    {MouseButton::Left, "MouseLeft"},   {MouseButton::Middle, "MouseMiddle"},
    {MouseButton::Right, "MouseRight"}, {MouseButton::X1, "MouseX1"},
    {MouseButton::X2, "MouseX2"},
};

// The Pad prefix is part of these names, so BindingFromName can look up "PadA" whole while "A"
// stays the key.
constexpr std::pair<PadButton, std::string_view> kPadButtonNames[] = {
    {PadButton::A, "PadA"},
    {PadButton::B, "PadB"},
    {PadButton::X, "PadX"},
    {PadButton::Y, "PadY"},
    {PadButton::Back, "PadBack"},
    {PadButton::Guide, "PadGuide"},
    {PadButton::Start, "PadStart"},
    {PadButton::LeftStick, "PadLeftStick"},
    {PadButton::RightStick, "PadRightStick"},
    {PadButton::LeftShoulder, "PadLeftShoulder"},
    {PadButton::RightShoulder, "PadRightShoulder"},
    {PadButton::DpadUp, "PadDpadUp"},
    {PadButton::DpadDown, "PadDpadDown"},
    {PadButton::DpadLeft, "PadDpadLeft"},
    {PadButton::DpadRight, "PadDpadRight"},
};

// Stored without prefix or sign, which belong to the binding and not to the axis: "PadRightX+" is
// looked up here as "RightX".
constexpr std::pair<PadAxis, std::string_view> kPadAxisNames[] = {
    {PadAxis::LeftX, "LeftX"},
    {PadAxis::LeftY, "LeftY"},
    {PadAxis::RightX, "RightX"},
    {PadAxis::RightY, "RightY"},
    {PadAxis::LeftTrigger, "LeftTrigger"},
    {PadAxis::RightTrigger, "RightTrigger"},
};

// The size N is deduced from the table, so rows can be added without changing a count. The view
// returned points at a string literal and stays valid for the whole run of the program.
template <class T, std::size_t N>
std::string_view NameIn(const std::pair<T, std::string_view> (&table)[N], T value) {
    for (const auto& [code, name] : table) {
        if (code == value) {
            return name;
        }
    }
    return {};
}

// Names must match exactly, case included: "PadA" is found, "pada" is not. A miss needs the
// optional, because 0 is a real value in PadButton and PadAxis and could not mark it.
template <class T, std::size_t N>
std::optional<T> ValueIn(const std::pair<T, std::string_view> (&table)[N], std::string_view name) {
    for (const auto& [code, text] : table) {
        if (text == name) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view PadButtonName(PadButton button) {
    return NameIn(kPadButtonNames, button);
}

std::optional<PadButton> PadButtonFromName(std::string_view name) {
    return ValueIn(kPadButtonNames, name);
}

// Gives the bare axis name; BindingName adds the prefix and, for a stick, the sign.
std::string_view PadAxisName(PadAxis axis) {
    return NameIn(kPadAxisNames, axis);
}

// Expects the bare name, so the caller strips "Pad" and the sign first; "LeftX+" finds nothing.
std::optional<PadAxis> PadAxisFromName(std::string_view name) {
    return ValueIn(kPadAxisNames, name);
}

std::string_view KeyCodeName(KeyCode key) {
    for (const auto& [code, name] : kKeyNames) {
        if (code == key) {
            return name;
        }
    }
    return {};
}

// A miss is nullopt, not KeyCode::Unknown, and the text "Unknown" is itself a miss because it has
// no row.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const auto& [code, text] : kKeyNames) {
        if (text == name) {
            return code;
        }
    }
    return std::nullopt;
}

std::string_view MouseButtonName(MouseButton button) {
    for (const auto& [code, name] : kMouseNames) {
        if (code == button) {
            return name;
        }
    }
    return {};
}

// The name has to carry its prefix: "MouseLeft" is found, "Left" is not.
std::optional<MouseButton> MouseButtonFromName(std::string_view name) {
    for (const auto& [code, text] : kMouseNames) {
        if (text == name) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace engine
