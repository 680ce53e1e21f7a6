/*
 * Plays back input events at set frame numbers. Steps reach _script, a map from frame to an
 * ordered list, either through the typed methods and Add or through Load, which turns script text
 * into the same steps. Each Poll raises _frame by one and looks up exactly that number, so a step
 * put on a frame that has already been polled never plays. Mouse moves are completed only at play
 * time from _mousePosition, which carries over between frames. Pad events go to the virtual pad
 * when one is set, and everything else is appended to the caller's list.
 */
#include "engine/input/ScriptedDevice.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace engine {

namespace {

InputEvent Make(InputEvent::Type type) {
    InputEvent e;
    e.type = type;
    return e;
}

// Accepts the text only if the whole of it is one number: from_chars stops at the first character
// that doesn't fit, so "1.5x" leaves ptr short of end and fails. Empty text, a leading blank and a
// leading '+' fail as well.
bool ParseNumber(std::string_view text, double& out) {
    // from_chars for floating point is available in GCC 12's library.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The same whole-word rule for integers: "12.0" stops at the dot and is refused, and a value too
// big for 64 bits fails through ec.
bool ParseInteger(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits a line into words: blanks separate, '#' outside quotes starts a comment, and a
// double-quoted word keeps what it holds. Returns the problem, if any.
std::optional<std::string> SplitWords(std::string_view line, std::vector<std::string>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#') {
            break;
        }
        // '\r' counts as a blank because std::getline strips only the '\n'; without it, the last
        // word of each line in a CRLF script would carry a stray '\r' and match no name or number.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q != '\\') {
                    w.push_back(q);
                    continue;
                }
                // A backslash at the very end of the line has nothing to escape. Leaving the loop
                // with closed still false reports it as a missing closing quote.
                if (i == line.size()) {
                    break;
                }
                const char esc = line[i++];
                switch (esc) {
                    case '"':
                    case '\\':
                        w.push_back(esc);
                        break;
                    case 'n':
                        w.push_back('\n');
                        break;
                    case 't':
                        w.push_back('\t');
                        break;
                    default:
                        return fmt::format("unknown escape \"\\{}\" in quoted text", esc);
                }
            }
            if (!closed) {
                return std::string("quoted text without its closing '\"'");
            }
        } else {
            // A bare word also ends at '#' or a quote, with no blank needed: ab"c d" gives the two
            // words ab and c d, and W#jump gives W and a comment. The first character is known to
            // be none of the stop characters, so the loop takes at least one and the outer loop
            // moves on.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#' && line[i] != '"') {
                w.push_back(line[i++]);
            }
        }
        // Reached for "" too, so an empty quoted string still counts as a word and keeps the word
        // counts checked in Load right.
        out.push_back(std::move(w));
    }
    return std::nullopt;
}

}  // namespace

// The false marks the step as not an absolute move. A MouseMove event added here therefore keeps
// its own delta, while Poll replaces its position with the current pointer position.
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

// Goes past Add to set the absolute flag. The delta can't be worked out yet: it depends on where
// the pointer is when the step plays, and steps for earlier frames may still be added after this
// call.
void ScriptedDevice::MoveMouse(std::int64_t frame, Vector2 position) {
    InputEvent e = Make(InputEvent::Type::MouseMove);
    e.position = position;
    _script[frame].push_back({e, true});
}

// Only the delta is stored; Poll fills in the position from wherever the pointer is by then.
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

void ScriptedDevice::TypeText(std::int64_t frame, std::string_view utf8) {
    InputEvent e = Make(InputEvent::Type::Text);
    e.text = std::string(utf8);
    Add(frame, e);
}

namespace {

// A pad event played on a virtual pad instead of reported; false for other events.
bool PlayOnPad(VirtualPad& pad, const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::PadAdded:
            // The true returned here means that the event was a pad event and has been dealt with,
            // not that attaching worked; the result of AttachPad isn't passed on.
            pad.AttachPad();
            return true;
        case InputEvent::Type::PadRemoved:
            pad.DetachPad();
            return true;
        case InputEvent::Type::PadButtonDown:
        case InputEvent::Type::PadButtonUp:
            pad.SetPadButton(e.padButton, e.type == InputEvent::Type::PadButtonDown);
            return true;
        case InputEvent::Type::PadAxisMove:
            pad.SetPadAxis(e.padAxis, e.value);
            return true;
        default:
            return false;
    }
}

}  // namespace

void ScriptedDevice::Poll(std::vector<InputEvent>& events) {
    // Counted up before the lookup, so the first call plays frame 1 and a step on frame 0 is never
    // reached.
    ++_frame;
    auto it = _script.find(_frame);
    if (it == _script.end()) {
        return;
    }
    for (Step& step : it->second) {
        InputEvent e = step.event;
        // Events played on the virtual pad are left out of the list. Without a virtual pad the
        // test fails at once and pad events are reported like the others.
        if (_virtualPad != nullptr && PlayOnPad(*_virtualPad, e)) {
            continue;
        }
        // An absolute move derives its delta from the last position, a relative one takes that
        // position as its own. Starting at the origin, moves to (100, 50) and (130, 40) get the
        // deltas (100, 50) and (30, -10); a relative move after them reports its own delta at
        // (130, 40). Steps must run in order, since each absolute move changes what the next one
        // starts from.
        if (e.type == InputEvent::Type::MouseMove) {
            if (step.absoluteMove) {
                e.delta = e.position - _mousePosition;
            } else {
                e.position = _mousePosition;
            }
            _mousePosition = e.position;
        }
        events.push_back(e);
    }
    // The frame number won't come round again, so its steps are dropped. This has to follow the
    // loop, which reads the list that the iterator points to.
    _script.erase(it);
}

bool ScriptedDevice::LoadFile(const std::string& path, std::string& error) {
    // A folder opens as a stream on Linux and reads as nothing: an empty script, which would
    // pass for a good one.
    std::error_code ec;
    // The overload with ec doesn't throw. For a path that doesn't exist it returns false, and the
    // failed open below then reports the reason.
    if (std::filesystem::is_directory(path, ec)) {
        error = fmt::format("{}: can't read the input script (a folder, not a file)", path);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = fmt::format("{}: can't read the input script ({})", path, std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    // An empty file leaves text empty, which Load accepts as a script without steps.
    text << file.rdbuf();
    if (file.bad()) {
        error = fmt::format("{}: can't read the input script (read error)", path);
        return false;
    }
    return Load(text.str(), error, path);
}

// Works in two passes: each line is checked and turned into a Step in parsed, and _script is
// touched only after the last line has passed. An early return therefore leaves the device as it
// was. error is written only on failure, so a success keeps whatever it held.
bool ScriptedDevice::Load(std::string_view script, std::string& error, std::string_view file) {
    std::vector<std::pair<std::int64_t, Step>> parsed;
    std::istringstream lines{std::string(script)};
    std::string line;
    int lineNumber = 0;
    std::vector<std::string> w;
    while (std::getline(lines, line)) {
        // Counted before anything is skipped, so blank and comment lines are included and the
        // number matches what an editor shows.
        ++lineNumber;
        // Returns false so that a caller can set the message and leave Load in a single statement.
        auto fail = [&](const std::string& what) {
            error = file.empty() ? fmt::format("line {}: {}", lineNumber, what)
                                 : fmt::format("{}:{}: {}", file, lineNumber, what);
            return false;
        };
        w.clear();
        if (auto problem = SplitWords(line, w)) {
            return fail(*problem);
        }
        if (w.empty()) {
            continue;
        }
        std::int64_t frame = 0;
        // Frames start at 1 because Poll counts up before it looks; a step on frame 0 or below
        // could never play.
        if (!ParseInteger(w[0], frame) || frame < 1) {
            return fail(fmt::format("expected a frame number of 1 or more, got \"{}\"", w[0]));
        }
        if (w.size() < 2) {
            return fail("expected an action after the frame number");
        }
        const std::string& action = w[1];
        std::vector<double> numbers;
        // Demands exactly count words from index first on, each a number, and leaves the values in
        // numbers. For "5 mouse 10 20" the call (2, 2) wants 4 words and yields 10 and 20; a
        // missing or extra word fails before any parsing.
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
            // Key names are tried first, so a name known to both lookups would mean the key.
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
                // The flag is set before the next statement uses it to choose the target: "mouse"
                // fills position and leaves delta to Poll, "mouseby" does the reverse.
                step.absoluteMove = action == "mouse";
                (step.absoluteMove ? step.event.position : step.event.delta) = v;
            }
        } else if (action == "touch") {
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
            // A cancel has no position, so "9 touch canceled 0" must be exactly 4 words, while "9
            // touch began 0 100 200" must be 6. The needNumbers call also fills numbers for the
            // position below; it isn't run for a cancel, which is why the position is guarded by
            // the same test on type.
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
        } else if (action == "pad") {
            // Stays empty for a bare "pad", which then matches no branch and ends in the usage
            // message. A wrong word count ends there too, since each branch checks its own.
            const std::string what = w.size() > 2 ? w[2] : std::string();
            if ((what == "attach" || what == "detach") && w.size() == 3) {
                step.event = Make(what == "attach" ? InputEvent::Type::PadAdded
                                                   : InputEvent::Type::PadRemoved);
            } else if ((what == "press" || what == "release") && w.size() == 4) {
                // The lookup gets the script's short name with "Pad" in front, so "A" is looked up
                // as "PadA".
                const auto button = PadButtonFromName("Pad" + w[3]);
                if (!button) {
                    return fail(fmt::format("unknown pad button \"{}\"", w[3]));
                }
                step.event = Make(what == "press" ? InputEvent::Type::PadButtonDown
                                                  : InputEvent::Type::PadButtonUp);
                step.event.padButton = *button;
            } else if (what == "axis" && w.size() == 5) {
                const auto axis = PadAxisFromName(w[3]);
                if (!axis) {
                    return fail(fmt::format("unknown pad axis \"{}\"", w[3]));
                }
                double v = 0.0;
                // Triggers have no negative side, so their lower limit is 0 instead of -1: -0.5 is
                // fine for LeftX but refused for LeftTrigger. The same flag picks the lower limit
                // named in the message.
                const bool trigger =
                    *axis == PadAxis::LeftTrigger || *axis == PadAxis::RightTrigger;
                if (!ParseNumber(w[4], v) || v > 1.0 || v < (trigger ? 0.0 : -1.0)) {
                    return fail(fmt::format("a pad axis value is {} to 1, got \"{}\"",
                                            trigger ? 0 : -1, w[4]));
                }
                step.event = Make(InputEvent::Type::PadAxisMove);
                step.event.padAxis = *axis;
                step.event.value = static_cast<float>(v);
            } else {
                return fail(
                    "\"pad\" takes attach, detach, press BUTTON, release BUTTON or axis AXIS "
                    "VALUE");
            }
        } else if (action == "text") {
            // Quoted text has already been joined into one word, so text "a b" has 3 words and
            // passes, while text a b has 4 and fails.
            if (w.size() != 3) {
                return fail("\"text\" takes one word or one double-quoted string");
            }
            step.event = Make(InputEvent::Type::Text);
            step.event.text = w[2];
        } else {
            return fail(fmt::format("unknown action \"{}\"", action));
        }
        parsed.emplace_back(frame, step);
    }
    // Appending keeps the order of the script's lines within a frame and puts them after steps
    // that were already scheduled there.
    for (auto& [frame, step] : parsed) {
        _script[frame].push_back(step);
    }
    return true;
}

}  // namespace engine
