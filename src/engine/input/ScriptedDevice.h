// A device that plays a script of events at given frames: for tests and headless runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputDevice.h"

namespace engine {

// Frames count polls: the first Poll is frame 1, matching the clock's frame count after the
// first frame has begun. Events scheduled for one frame are delivered in the order added.
class ScriptedDevice : public InputDevice {
public:
    void PressKey(std::int64_t frame, KeyCode key);
    void ReleaseKey(std::int64_t frame, KeyCode key);
    void PressMouseButton(std::int64_t frame, MouseButton button);
    void ReleaseMouseButton(std::int64_t frame, MouseButton button);
    // Moves the pointer to position; the relative motion is taken from the previous scripted
    // position (the origin at first).
    void MoveMouse(std::int64_t frame, Vector2 position);
    // Relative motion only (a locked cursor): the position stays.
    void MoveMouseBy(std::int64_t frame, Vector2 delta);
    void Scroll(std::int64_t frame, Vector2 delta);
    void TouchDown(std::int64_t frame, int fingerId, Vector2 position);
    void TouchMove(std::int64_t frame, int fingerId, Vector2 position);
    void TouchUp(std::int64_t frame, int fingerId, Vector2 position);
    void TouchCancel(std::int64_t frame, int fingerId);
    // Typed text (UTF-8), as the window reports it after the keyboard layout.
    void TypeText(std::int64_t frame, std::string_view utf8);
    void Add(std::int64_t frame, const InputEvent& event);

    // Reads a script of one action per line: "<frame> <action> <arguments>", '#' starts a
    // comment. Actions: press KEY, release KEY (key or mouse button names such as "W",
    // "LeftShift", "MouseLeft"), mouse X Y, mouseby DX DY, scroll DX DY,
    // touch began|moved|ended|canceled ID X Y, pad attach|detach, pad press|release BUTTON
    // ("A", "Start", "DpadUp", ...), pad axis AXIS VALUE ("LeftX" -1..1, "RightTrigger" 0..1),
    // text "TYPED" (a double-quoted string keeps
    // spaces and '#'; \" \\ \n \t are its escapes; one word needs no quotes). Returns false
    // and describes the first bad line in error ("line 3: unknown key \"Foo\"", or
    // "FILE:3: ..." when file is given) without adding anything.
    bool Load(std::string_view script, std::string& error, std::string_view file = {});
    // Load of a file's text; a file that can't be read is an error naming it.
    bool LoadFile(const std::string& path, std::string& error);

    void SetTouchSupported(bool value) { _touchSupported = value; }
    // Where the script's pad lines go (not owned; none: they become this device's own pad
    // events, as headless runs have no SDL to play them).
    void SetVirtualPad(VirtualPad* pad) { _virtualPad = pad; }

    void Poll(std::vector<InputEvent>& events) override;
    bool touchSupported() const override { return _touchSupported; }
    // The frame of the last poll (0 before the first).
    std::int64_t frame() const { return _frame; }

private:
    struct Step {
        InputEvent event;
        // A pointer move whose relative motion is taken from the position at play time.
        bool absoluteMove = false;
    };

    std::map<std::int64_t, std::vector<Step>> _script;
    std::int64_t _frame = 0;
    Vector2 _mousePosition;
    bool _touchSupported = false;
    VirtualPad* _virtualPad = nullptr;
};

}  // namespace engine
