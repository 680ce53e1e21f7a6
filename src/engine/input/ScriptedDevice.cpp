/*
 * Keeps scheduled events in a map keyed by frame number and hands over one frame's list each time
 * Poll advances its counter to that frame. The list is filled either by the per-action methods or
 * by Load, which turns script text into the same steps. The counter only grows, so an event
 * scheduled for a frame that has already been polled is not delivered. Pointer moves are completed
 * at play time rather than when scheduled, because the position they start from depends on the
 * moves played before them.
 */
#include "engine/input/ScriptedDevice.h"

#include <fmt/format.h>

#include <charconv>
#include <sstream>
#include <utility>

namespace engine {

namespace {

// Fields the caller does not fill in keep InputEvent's defaults, so a consumer should read only
// those that belong to the type.
InputEvent Make(InputEvent::Type type) {
    InputEvent e;
    e.type = type;
    return e;
}

// Succeeds only if the whole text is one number: for "1.5x" the parse stops at the x, ptr differs
// from end and the result is false.
bool ParseNumber(std::string_view text, double& out) {
    // from_chars for floating point is available in GCC 12's library.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// As strict as ParseNumber: "3.0" fails because the parse stops at the dot, and a value too large
// for 64 bits fails through ec.
bool ParseInteger(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// The step is stored as a non-absolute one. A MouseMove added here therefore plays as relative
// motion: Poll keeps its delta and overwrites its position with the current pointer position.
void ScriptedDevice::Add(std::int64_t frame, const InputEvent& event) {
    _script[frame].push_back({event, false});
}

void ScriptedDevice::PressKey(std::int64_t frame, KeyCode key) {
    InputEvent e = Make(InputEvent::Type::KeyDown);
    e.key = key;
    Add(frame, e);
}

void ScriptedDevice::ReleaseKey(std::int64_t frame, KeyCode key) {
    InputEvent e = Make(InputEvent::Type::KeyUp);
    e.key = key;
    Add(frame, e);
}

void ScriptedDevice::PressMouseButton(std::int64_t frame, MouseButton button) {
    InputEvent e = Make(InputEvent::Type::MouseButtonDown);
    e.button = button;
    Add(frame, e);
}

void ScriptedDevice::ReleaseMouseButton(std::int64_t frame, MouseButton button) {
    InputEvent e = Make(InputEvent::Type::MouseButtonUp);
    e.button = button;
    Add(frame, e);
}

void ScriptedDevice::MoveMouse(std::int64_t frame, Vector2 position) {
    InputEvent e = Make(InputEvent::Type::MouseMove);
    e.position = position;
    // Goes around Add to set absoluteMove, which tells Poll to work out the delta from this
    // position.
    _script[frame].push_back({e, true});
}

void ScriptedDevice::MoveMouseBy(std::int64_t frame, Vector2 delta) {
    InputEvent e = Make(InputEvent::Type::MouseMove);
    e.delta = delta;
    _script[frame].push_back({e, false});
}

void ScriptedDevice::Scroll(std::int64_t frame, Vector2 delta) {
    InputEvent e = Make(InputEvent::Type::MouseWheel);
    e.delta = delta;
    Add(frame, e);
}

void ScriptedDevice::TouchDown(std::int64_t frame, int fingerId, Vector2 position) {
    InputEvent e = Make(InputEvent::Type::TouchDown);
    e.fingerId = fingerId;
    e.position = position;
    Add(frame, e);
}

void ScriptedDevice::TouchMove(std::int64_t frame, int fingerId, Vector2 position) {
    InputEvent e = Make(InputEvent::Type::TouchMove);
    e.fingerId = fingerId;
    e.position = position;
    Add(frame, e);
}

void ScriptedDevice::TouchUp(std::int64_t frame, int fingerId, Vector2 position) {
    InputEvent e = Make(InputEvent::Type::TouchUp);
    e.fingerId = fingerId;
    e.position = position;
    Add(frame, e);
}

void ScriptedDevice::TouchCancel(std::int64_t frame, int fingerId) {
    InputEvent e = Make(InputEvent::Type::TouchCancel);
    e.fingerId = fingerId;
    Add(frame, e);
}

// Delivers the steps of the next frame, if there are any, and appends to events without clearing
// what the caller already has in it.
void ScriptedDevice::Poll(std::vector<InputEvent>& events) {
    // Counting up before the lookup makes the first poll frame 1; steps stored under 0 or a
    // negative frame are never reached.
    ++_frame;
    auto it = _script.find(_frame);
    if (it == _script.end()) {
        return;
    }
    // Fills in the missing half of each pointer move. Starting at the origin, "mouse 10 20" gives
    // delta (10, 20), a following "mouse 15 25" gives (5, 5), and "mouseby 3 0" then reports delta
    // (3, 0) with the position still at (15, 25).
    for (Step& step : it->second) {
        InputEvent e = step.event;
        if (e.type == InputEvent::Type::MouseMove) {
            if (step.absoluteMove) {
                e.delta = e.position - _mousePosition;
            } else {
                e.position = _mousePosition;
            }
            // Has to come after the delta is computed, which needs the old position. For a
            // relative move it writes back the same value.
            _mousePosition = e.position;
        }
        events.push_back(e);
    }
    // A played frame is not visited again, so its steps can be released; this also ends the use of
    // it.
    _script.erase(it);
}

// Works in two passes: every line is parsed into a local list, and only a script without errors
// reaches _script. On success error is left as it was.
bool ScriptedDevice::Load(std::string_view script, std::string& error) {
    std::vector<std::pair<std::int64_t, Step>> parsed;
    std::istringstream lines{std::string(script)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the script.
        ++lineNumber;
        if (auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        // Returns false so that an error path can report and leave Load in a single return
        // statement.
        auto fail = [&](const std::string& what) {
            error = fmt::format("line {}: {}", lineNumber, what);
            return false;
        };
        std::int64_t frame = 0;
        // Frames below 1 are refused because Poll starts counting at 1.
        if (!ParseInteger(w[0], frame) || frame < 1) {
            return fail(fmt::format("expected a frame number of 1 or more, got \"{}\"", w[0]));
        }
        if (w.size() < 2) {
            return fail("expected an action after the frame number");
        }
        const std::string& action = w[1];
        std::vector<double> numbers;
        // Checks that exactly count words follow index first, then parses them into numbers. "5
        // mouse 10 20" has four words, which fits first 2 and count 2; a fifth word would be
        // rejected.
        auto needNumbers = [&](std::size_t first, std::size_t count) {
            if (w.size() != first + count) {
                return false;
            }
            numbers.clear();
            for (std::size_t i = first; i < w.size(); ++i) {
                double v = 0.0;
                if (!ParseNumber(w[i], v)) {
                    return false;
                }
                numbers.push_back(v);
            }
            return true;
        };
        Step step;
        if (action == "press" || action == "release") {
            if (w.size() != 3) {
                return fail(fmt::format("\"{}\" takes one key or mouse button name", action));
            }
            const bool down = action == "press";
            if (auto key = KeyCodeFromName(w[2])) {
                step.event = Make(down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp);
                step.event.key = *key;
            } else if (auto button = MouseButtonFromName(w[2])) {
                step.event = Make(down ? InputEvent::Type::MouseButtonDown
                                       : InputEvent::Type::MouseButtonUp);
                step.event.button = *button;
            } else {
                return fail(fmt::format("unknown key or mouse button \"{}\"", w[2]));
            }
        } else if (action == "mouse" || action == "mouseby" || action == "scroll") {
            if (!needNumbers(2, 2)) {
                return fail(fmt::format("\"{}\" takes two numbers", action));
            }
            const Vector2 v(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]));
            if (action == "scroll") {
                step.event = Make(InputEvent::Type::MouseWheel);
                step.event.delta = v;
            } else {
                step.event = Make(InputEvent::Type::MouseMove);
                // The flag also picks the field that receives the two values: position for
                // "mouse", delta for "mouseby".
                step.absoluteMove = action == "mouse";
                (step.absoluteMove ? step.event.position : step.event.delta) = v;
            }
        } else if (action == "touch") {
            // Guards the read of w[2] below; the finger id and the coordinates are checked
            // separately for more exact messages.
            if (w.size() < 3) {
                return fail("\"touch\" takes a phase, a finger id and a position");
            }
            const std::string& phase = w[2];
            InputEvent::Type type{};
            if (phase == "began") {
                type = InputEvent::Type::TouchDown;
            } else if (phase == "moved") {
                type = InputEvent::Type::TouchMove;
            } else if (phase == "ended") {
                type = InputEvent::Type::TouchUp;
            } else if (phase == "canceled") {
                type = InputEvent::Type::TouchCancel;
            } else {
                return fail(fmt::format(
                    "unknown touch phase \"{}\" (began, moved, ended or canceled)", phase));
            }
            std::int64_t finger = 0;
            if (w.size() < 4 || !ParseInteger(w[3], finger)) {
                return fail("\"touch\" needs a finger id");
            }
            // A cancel is exactly four words, as in "7 touch canceled 0". The other phases need
            // six, as in "7 touch began 0 100 200", and here needNumbers also fills the numbers
            // used for the position.
            if (type == InputEvent::Type::TouchCancel ? w.size() != 4 : !needNumbers(4, 2)) {
                return fail(type == InputEvent::Type::TouchCancel
                                ? "\"touch canceled\" takes only a finger id"
                                : "\"touch\" takes a finger id and two numbers");
            }
            step.event = Make(type);
            step.event.fingerId = static_cast<int>(finger);
            if (type != InputEvent::Type::TouchCancel) {
                step.event.position =
                    Vector2(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]));
            }
        } else {
            return fail(fmt::format("unknown action \"{}\"", action));
        }
        parsed.emplace_back(frame, step);
    }
    // Steps go behind those already scheduled for the same frame and keep the script's order
    // within it. The lines need not be sorted by frame, since the map takes care of that.
    for (auto& [frame, step] : parsed) {
        _script[frame].push_back(step);
    }
    return true;
}

}  // namespace engine
