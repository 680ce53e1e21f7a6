/*
 * Gathers one frame of device state for the current world and hands it out as shortcuts, axes,
 * pointer and touches. Readers enter through Current, which lets SampleIfDue decide whether this
 * frame still needs a sample; Sample then copies the device state and, as its last step, advances
 * the logical keys. Which device inputs drive a shortcut comes from a table built on first use and
 * addressed by position, so the order of its rows carries meaning. The world's input and the frame
 * number together mark a sample as current.
 */
#include "game/input/InputRoute.h"

#include <functional>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/input/InputManager.h"
#include "game/input/VirtualButton.h"
#include "game/input/VirtualKey.h"

namespace game {

namespace {

using engine::InputBinding;
using engine::KeyCode;
using engine::MouseButton;

// Indexed by the enumerator's number, so a new shortcut needs its name at the same position here
// and kShortcutCount raised with it.
constexpr std::array<std::string_view, kShortcutCount> kShortcutNames = {
    "PauseMenu", "SelfDestruct", "EndCountdown", "NextZone",  "FreeCursor", "GrabCursor",
    "Confirm",   "Cancel",       "SpeedFast",    "SpeedSlow", "Drag",
};

// Row finds shortcuts by position, so the order of the pushes is fixed: 21 keys fill rows 0 to 20,
// 11 shortcuts fill rows 21 to 31, and the two look axes come last at 32 and 33.
std::vector<ActionBinding> MakeBindings() {
    std::vector<ActionBinding> table;
    for (auto k = static_cast<int>(kFirstKey); k <= static_cast<int>(kLastKey); ++k) {
        const std::string_view name = KeyName(static_cast<Key>(k));
        table.push_back({name, name, {}});
    }
    // Each call appends one row, so the calls below must follow the order of the Shortcut
    // enumeration; swapping two would give each the other's bindings.
    const auto shortcut = [&](Shortcut s, std::vector<InputBinding> fixed) {
        table.push_back({ShortcutName(s), {}, std::move(fixed)});
    };
    shortcut(Shortcut::PauseMenu,
             {InputBinding::Of(KeyCode::L), InputBinding::Of(engine::PadButton::Start)});
    shortcut(Shortcut::SelfDestruct, {InputBinding::Of(KeyCode::X)});
    shortcut(Shortcut::EndCountdown, {InputBinding::Of(KeyCode::P)});
    shortcut(Shortcut::NextZone, {InputBinding::Of(KeyCode::Z)});
    shortcut(Shortcut::FreeCursor, {InputBinding::Of(KeyCode::Escape)});
    shortcut(Shortcut::GrabCursor,
             {InputBinding::Of(MouseButton::Left), InputBinding::Of(MouseButton::Right)});
    shortcut(Shortcut::Confirm,
             {InputBinding::Of(KeyCode::Return), InputBinding::Of(KeyCode::KpEnter),
              InputBinding::Of(engine::PadButton::A)});
    // Escape also drives FreeCursor, so one press raises both shortcuts and the reader decides
    // which of them applies.
    shortcut(Shortcut::Cancel,
             {InputBinding::Of(KeyCode::Escape), InputBinding::Of(engine::PadButton::B)});
    shortcut(Shortcut::SpeedFast, {InputBinding::Of(KeyCode::LeftShift)});
    shortcut(Shortcut::SpeedSlow, {InputBinding::Of(KeyCode::LeftControl)});
    shortcut(Shortcut::Drag, {InputBinding::Of(MouseButton::Left)});
    table.push_back({"LookX", "Mouse X", {}});
    table.push_back({"LookY", "Mouse Y", {}});
    return table;
}

// The shortcut's rows of the table, in enumeration order after the keys.
const ActionBinding& Row(Shortcut s) {
    // With Pause at 1 and Zoom at 21 this gives 21 key rows, so Confirm, number 6, is read from
    // row 27. The index is not checked; s must be one of the enumerators.
    constexpr auto kKeys =
        static_cast<std::size_t>(kLastKey) - static_cast<std::size_t>(kFirstKey) + 1;
    return Bindings()[kKeys + static_cast<std::size_t>(s)];
}

bool BindingHeld(const engine::Input& input, const InputBinding& b) {
    return input.GetBinding(b);
}
bool BindingDown(const engine::Input& input, const InputBinding& b) {
    return input.GetBindingDown(b);
}
bool BindingUp(const engine::Input& input, const InputBinding& b) {
    return input.GetBindingUp(b);
}

// Each binding is tested by itself, and the first match ends the search. A second binding pressed
// while the first is held therefore still counts as Down, and releasing one of two held bindings
// reports Up while Held stays true.
template <class Test>
bool Any(const engine::Input& input, Shortcut s, Test test) {
    for (const InputBinding& b : Row(s).fixed) {
        if (test(input, b)) {
            return true;
        }
    }
    return false;
}

// A named axis, idle when the configuration lacks it (no log line per frame for it).
float NamedAxis(const engine::Input& input, std::string_view name) {
    const auto id = input.FindInput(name);
    return id.has_value() ? input.GetAxis(*id) : 0.0f;
}

}  // namespace

const std::vector<ActionBinding>& Bindings() {
    // A constant table, built once.
    static const std::vector<ActionBinding> table = MakeBindings();
    return table;
}

std::string_view ShortcutName(Shortcut s) {
    const auto i = static_cast<std::size_t>(s);
    return i < kShortcutNames.size() ? kShortcutNames[i] : std::string_view{};
}

// Asks the given input directly instead of the stored sample, so it works without a route.
bool ShortcutHeldOn(const engine::Input& input, Shortcut s) {
    return Any(input, s, &BindingHeld);
}

InputRoute& InputRoute::Current() {
    InputRoute& route = engine::Context::Current().Ensure<InputRoute>();
    route.SampleIfDue();
    return route;
}

bool InputRoute::cursorLocked() const {
    return _input != nullptr && _input->cursorLockState() == engine::CursorLockMode::Locked;
}

// Without a world or its input the pointer is cleared, which makes cursorLocked false and forces a
// new sample once an input is back, even within the same frame.
void InputRoute::SampleIfDue() {
    const engine::World* world = engine::World::Current();
    const engine::Input* input = world != nullptr ? world->Get<engine::Input>() : nullptr;
    if (input == nullptr) {
        _input = nullptr;
        return;
    }
    const std::int64_t frame = engine::Clock::frameCount();
    // Both must match: another world's input showing up in the same frame is sampled again. This
    // return also stops the recursion when the key update calls Current in the middle of a sample.
    if (input == _input && frame == _frame) {
        return;
    }
    // Stamped first: the key update reads the route back (the held direction).
    _input = input;
    _frame = frame;
    // The stick sets this function to null when it is destroyed, and calling an empty
    // std::function throws, hence the test before the call.
    const std::function<bool()>& visible = InputManager::joystickVisible();
    Sample(*input, App::isConsolePlatform(), visible && visible());
}

// The keys come last because their update can read this route, and by then it must hold the new
// frame's shortcuts, axes and pointer.
void InputRoute::Sample(const engine::Input& input, bool isConsolePlatform, bool joystickVisible) {
    for (std::size_t i = 0; i < kShortcutCount; ++i) {
        const auto s = static_cast<Shortcut>(i);
        _held[i] = Any(input, s, &BindingHeld);
        _down[i] = Any(input, s, &BindingDown);
        _up[i] = Any(input, s, &BindingUp);
    }
    _look = {NamedAxis(input, "Mouse X"), NamedAxis(input, "Mouse Y")};
    _wheel = input.mouseScrollDelta();
    _pointer = input.mousePosition();
    // The touches are copied, so a span from touches() lasts only until the next sample refills
    // the vector.
    _touches.assign(input.touches().begin(), input.touches().end());
    if (isConsolePlatform) {
        InputManager::DesktopUpdate(input, joystickVisible);
        return;
    }
    // On a touch device the on-screen buttons drive the keys; their pointer events of this
    // frame were routed before any game code ran.
    for (const auto& [key, entry] : InputManager::keys()) {
        (void)key;
        // A key without an on-screen button is passed over, and its status is not changed here.
        if (VirtualButton* b = entry->button.get()) {
            b->StatusStep();
        }
    }
}

}  // namespace game
