// The world's one input route: everything the match and its menus read of the player's devices,
// as logical keys (the key table of InputManager), desktop shortcuts, the look and wheel axes,
// the pointer and the touches. No game code reads engine::Input's devices directly.
//
// The route is sampled from the world's engine::Input once per frame, at its first use in the
// frame: the devices were polled at the frame's start and stay put until the next one, so the
// sample is the frame's start state and a key pressed in frame N is seen in frame N. The
// InputManager component and the on-screen buttons touch the route after every frame, so a
// frame that nobody read is still sampled and no toggle, edge or ramp step is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Math.h"

namespace engine {
class Input;
}

namespace game {

// Desktop actions outside the key table: fixed keys or buttons, never rebound onto a key of the
// table (input.json keeps them free).
enum class Shortcut : std::int32_t {
    PauseMenu = 0,  // the match menu, on release (L, a pad's Start)
    SelfDestruct,   // destroys the player's own helicopter
    EndCountdown,   // the master ends the match's countdown
    NextZone,       // the master starts the zone's next stage
    FreeCursor,     // gives the cursor back (confined)
    GrabCursor,     // a click locks the cursor again
    Confirm,        // a dialog's first button
    Cancel,         // a dialog's second button
    SpeedFast,      // the on-screen stick's full-speed modifier
    SpeedSlow,      // the on-screen stick's slow modifier
    Drag,           // turns a static camera while held
};
inline constexpr std::size_t kShortcutCount = 11;

// One row of the binding table: what drives a logical action. A key of the table follows the
// named input of its name (assets/config/input.json: keys, buttons, axis shape); a shortcut
// follows its fixed keys and buttons; the look axes follow the named pointer axes.
struct ActionBinding {
    std::string_view action;
    // The named input it reads; empty for a shortcut.
    std::string_view input;
    std::vector<engine::InputBinding> fixed;
};

// The whole table, keys of the table first, then the shortcuts in enumeration order, then the
// look axes. Rebinding (a later issue) edits the named inputs; a game controller's buttons and
// sticks are bindings like keys (the pause menu on Start, a dialog's buttons on A and B).
const std::vector<ActionBinding>& Bindings();
std::string_view ShortcutName(Shortcut s);
// Whether any of the shortcut's bindings is held on `input` now.
bool ShortcutHeldOn(const engine::Input& input, Shortcut s);

class InputRoute {
public:
    // The current world's route, sampled for this frame.
    static InputRoute& Current();

    bool ShortcutHeld(Shortcut s) const { return Held(s); }
    bool ShortcutDown(Shortcut s) const { return _down[Index(s)]; }
    bool ShortcutUp(Shortcut s) const { return _up[Index(s)]; }
    // "Mouse X" and "Mouse Y": the scaled pointer motion of the frame.
    engine::Vector2 look() const { return _look; }
    engine::Vector2 wheel() const { return _wheel; }
    // Window pixels, origin bottom-left.
    engine::Vector2 pointer() const { return _pointer; }
    std::span<const engine::Touch> touches() const { return _touches; }
    int touchCount() const { return static_cast<int>(_touches.size()); }
    // The cursor as the window layer holds it now (the match changes it within a frame).
    bool cursorLocked() const;

    // Reads one frame of `input` into the route: the shortcuts, axes, pointer and touches, and
    // the key table (the desktop update on a desktop, the on-screen buttons on a touch device).
    void Sample(const engine::Input& input, bool isConsolePlatform, bool joystickVisible);
    // Sample of the world's input unless this frame was sampled already; nothing without one.
    void SampleIfDue();

private:
    static std::size_t Index(Shortcut s) { return static_cast<std::size_t>(s); }
    bool Held(Shortcut s) const { return _held[Index(s)]; }

    const engine::Input* _input = nullptr;
    std::int64_t _frame = -1;
    std::array<bool, kShortcutCount> _held{};
    std::array<bool, kShortcutCount> _down{};
    std::array<bool, kShortcutCount> _up{};
    engine::Vector2 _look;
    engine::Vector2 _wheel;
    engine::Vector2 _pointer;
    std::vector<engine::Touch> _touches;
};

}  // namespace game
