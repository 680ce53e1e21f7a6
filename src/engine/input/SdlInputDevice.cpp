/*
 * Turns SDL's events into the engine's input events. The device registers itself as an event sink
 * of the window; OnPlatformEvent translates or drops each SDL event and queues the result in
 * _pending until Poll hands the queue over. Opened controllers are kept in _pads by SDL instance
 * id and touching fingers in _fingers by SDL finger id. The virtual pad takes the long way round:
 * its buttons and axes are set inside SDL and come back as controller events like a real pad's.
 * Rumble and the cursor state go the other way, from the game to SDL.
 */
#include "engine/input/SdlInputDevice.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <utility>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"

namespace engine {

SdlInputDevice::SdlInputDevice(Window* window) : _window(window) {
    // Pads already plugged in arrive as "added" events at the first poll.
    _padsInitialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Not fatal: keyboard, mouse and touch work without controllers. The flag makes the destructor
    // quit the subsystem only if it was started here, as SDL counts each successful start.
    if (!_padsInitialised) {
        spdlog::warn("input: no game controllers ({})", SDL_GetError());
    }
    if (_window != nullptr) {
        _window->AddEventSink(this);
        // Typed text is reported from now on (SDL may start it by itself; ask to be sure).
        SDL_StartTextInput();
    }
}

// The order matters: the sink goes first so that no event reaches a device being torn down, then
// the controllers are closed and the virtual pad detached while the subsystem is still running.
// The window is used here, so it has to outlive the device.
SdlInputDevice::~SdlInputDevice() {
    if (_window != nullptr) {
        _window->RemoveEventSink(this);
    }
    for (auto& [id, pad] : _pads) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    }
    DetachPad();
    if (_padsInitialised) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

// A _virtualIndex of 0 or more means attached, so a repeated call keeps the existing pad. The pad
// takes input only after its "added" event has been through OnPlatformEvent, which opens it.
bool SdlInputDevice::AttachPad() {
    if (_virtualIndex >= 0) {
        return true;
    }
    SDL_VirtualJoystickDesc desc;
    // Clears the fields that aren't set below, such as the optional callbacks, which SDL would
    // otherwise read as garbage.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Rotorstorm virtual pad";
    // A scripted pad plays whether or not the window has the focus (a test's hidden display).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    _virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (_virtualIndex < 0) {
        spdlog::error("input: the virtual pad could not be attached ({})", SDL_GetError());
        return false;
    }
    return true;
}

// Resetting the index makes a second call do nothing, so the destructor can call this whether or
// not the pad was detached before.
void SdlInputDevice::DetachPad() {
    if (_virtualIndex >= 0) {
        SDL_JoystickDetachVirtual(_virtualIndex);
        _virtualIndex = -1;
    }
}

namespace {

// The virtual pad once SDL has opened it as a controller (its "added" event came through).
SDL_Joystick* VirtualJoystick(int deviceIndex) {
    // SDL finds a joystick by instance id only while it is open. Between attaching and the
    // handling of the "added" event this gives null, and SetPadButton and SetPadAxis then silently
    // do nothing.
    return deviceIndex >= 0
               ? SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex))
               : nullptr;
}

}  // namespace

void SdlInputDevice::SetPadButton(PadButton button, bool down) {
    // The virtual pad's buttons are numbered as the controller's (its mapping is 1:1).
    if (SDL_Joystick* j = VirtualJoystick(_virtualIndex)) {
        SDL_JoystickSetVirtualButton(j, static_cast<int>(button), down ? 1 : 0);
    }
}

void SdlInputDevice::SetPadAxis(PadAxis axis, float value) {
    if (SDL_Joystick* j = VirtualJoystick(_virtualIndex)) {
        // A signed 16-bit axis reaches one step further down than up, so each side has its own
        // scale: -1 becomes -32768, 1 becomes 32767 and 0.5 rounds to 16384. OnPlatformEvent
        // divides by the same two numbers. The value must lie within -1 to 1, or the result won't
        // fit Sint16.
        const float full = value < 0.0f ? 32768.0f : 32767.0f;
        SDL_JoystickSetVirtualAxis(j, static_cast<int>(axis),
                                   static_cast<Sint16>(std::lround(value * full)));
    }
}

// Sends the same effect to each open pad that has motors. Strengths of 0 to 1 are spread over 0 to
// 65535 and seconds become milliseconds, so 0.25 lasts 250. Negative arguments aren't allowed for,
// as the casts are to unsigned types.
void SdlInputDevice::Rumble(float low, float high, float seconds) {
    for (auto& [id, pad] : _pads) {
        auto* c = static_cast<SDL_GameController*>(pad);
        if (SDL_GameControllerHasRumble(c)) {
            SDL_GameControllerRumble(c, static_cast<Uint16>(low * 65535.0f),
                                     static_cast<Uint16>(high * 65535.0f),
                                     static_cast<Uint32>(seconds * 1000.0f));
        }
    }
}

// With an 800x600 window drawn at 1600x1200 both scales are 2, and the point (100, 50) becomes
// (200, 1200 - 100) = (200, 1100).
Vector2 SdlInputDevice::ToScreen(float x, float y) const {
    // SDL reports window points from the top-left; the game uses drawable pixels from the
    // bottom-left (they differ on high-density displays).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (_window != nullptr && _window->nativeHandle() != nullptr) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(_window->nativeHandle()), &w, &h);
        // Guards the divisions; with no usable window size the scales stay at 1.
        if (w > 0 && h > 0) {
            scaleX = static_cast<float>(Screen::width()) / static_cast<float>(w);
            scaleY = static_cast<float>(Screen::height()) / static_cast<float>(h);
        }
    }
    return {x * scaleX, static_cast<float>(Screen::height()) - y * scaleY};
}

// Gives each touching finger a small number in place of SDL's own id, which can be any value. A
// new finger takes the lowest free slot: with fingers on 0 and 1, lifting the first frees 0 for
// the next one to land. Returns -1 for an unknown finger when allocate is false.
int SdlInputDevice::FingerSlot(std::int64_t sdlFinger, bool allocate) {
    if (auto it = _fingers.find(sdlFinger); it != _fingers.end()) {
        return it->second;
    }
    if (!allocate) {
        return -1;
    }
    auto taken = [this](int slot) {
        for (const auto& [id, s] : _fingers) {
            if (s == slot) {
                return true;
            }
        }
        return false;
    };
    int slot = 0;
    while (taken(slot)) {
        ++slot;
    }
    _fingers.emplace(sdlFinger, slot);
    return slot;
}

// Leaving the switch by break queues the event, while return drops it, so a new case must choose
// between the two.
void SdlInputDevice::OnPlatformEvent(const SDL_Event& e) {
    InputEvent out;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Skipping repeats gives one KeyDown for a held key. The range test keeps the cast
            // below within the known key codes.
            if (e.key.repeat != 0 || e.key.keysym.scancode <= SDL_SCANCODE_UNKNOWN ||
                e.key.keysym.scancode >= kKeyCodeCount) {
                return;
            }
            out.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            // Our key codes carry SDL's scancode values.
            out.key = static_cast<KeyCode>(e.key.keysym.scancode);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; skip SDL's mouse copies of them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button < 1 ||
                e.button.button >= kMouseButtonCount) {
                return;
            }
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseButtonDown
                                                     : InputEvent::Type::MouseButtonUp;
            out.button = static_cast<MouseButton>(e.button.button);
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            out.type = InputEvent::Type::MouseMove;
            out.position = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // ToScreen flips y and adds the screen height, which is right for a point but not for
            // a motion. Subtracting the mapped origin cancels that offset: at scale 2 and height
            // 1200, a motion of (3, -2) maps to (6, 1204), the origin to (0, 1200), and the delta
            // is (6, 4), with up positive.
            const Vector2 origin = ToScreen(0.0f, 0.0f);
            const Vector2 moved =
                ToScreen(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
            out.delta = moved - origin;
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            // SDL marks the event as flipped when the system reverses scrolling; multiplying by -1
            // brings the values back to the usual sign.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out.type = InputEvent::Type::MouseWheel;
            out.delta =
                Vector2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mouse's own touch copies: the input layer simulates touches itself.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                return;
            }
            // Only a finger going down may claim a slot. A motion or lift of a finger whose start
            // wasn't seen gets -1 and is dropped.
            const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0) {
                return;
            }
            out.type = e.type == SDL_FINGERDOWN     ? InputEvent::Type::TouchDown
                       : e.type == SDL_FINGERMOTION ? InputEvent::Type::TouchMove
                                                    : InputEvent::Type::TouchUp;
            out.fingerId = slot;
            // Finger positions are normalised to the window.
            out.position = {e.tfinger.x * static_cast<float>(Screen::width()),
                            (1.0f - e.tfinger.y) * static_cast<float>(Screen::height())};
            // Freed only after the slot has been copied into the event, so the lift still carries
            // the right finger id and the next finger can reuse the slot.
            if (e.type == SDL_FINGERUP) {
                _fingers.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_TEXTINPUT:
            out.type = InputEvent::Type::Text;
            out.text = e.text.text;
            break;
        case SDL_CONTROLLERDEVICEADDED: {
            // For an "added" event, which is a device index, whereas the "removed" event carries
            // an instance id. The map is therefore keyed by the instance id read from the opened
            // controller.
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (c == nullptr) {
                spdlog::warn("input: a game controller could not be opened ({})", SDL_GetError());
                return;
            }
            const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            // SDL counts opens of the same controller, so a repeated "added" event has to give
            // back the extra one; the entry in _pads keeps its own, and PadAdded isn't reported
            // twice.
            if (_pads.contains(id)) {
                SDL_GameControllerClose(c);
                return;
            }
            _pads.emplace(id, c);
            spdlog::info("input: game controller \"{}\" plugged in",
                         SDL_GameControllerName(c) != nullptr ? SDL_GameControllerName(c) : "?");
            out.type = InputEvent::Type::PadAdded;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // A controller that was never opened here has no entry, so its removal isn't reported.
            auto it = _pads.find(e.cdevice.which);
            if (it == _pads.end()) {
                return;
            }
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
            _pads.erase(it);
            spdlog::info("input: a game controller was unplugged");
            out.type = InputEvent::Type::PadRemoved;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button >= kPadButtonCount) {
                return;
            }
            out.type = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::PadButtonDown
                                                          : InputEvent::Type::PadButtonUp;
            out.padButton = static_cast<PadButton>(e.cbutton.button);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis >= kPadAxisCount) {
                return;
            }
            out.type = InputEvent::Type::PadAxisMove;
            out.padAxis = static_cast<PadAxis>(e.caxis.axis);
            out.value =
                static_cast<float>(e.caxis.value) / (e.caxis.value < 0 ? 32768.0f : 32767.0f);
            break;
        default:
            return;
    }
    _pending.push_back(std::move(out));
}

// Appends in order of arrival after whatever the list already holds; clearing the queue makes sure
// that each event is delivered once.
void SdlInputDevice::Poll(std::vector<InputEvent>& events) {
    events.insert(events.end(), _pending.begin(), _pending.end());
    _pending.clear();
}

bool SdlInputDevice::touchSupported() const {
    // The video check comes first, so without SDL's video subsystem the answer is false and the
    // touch devices aren't asked for.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0;
}

void SdlInputDevice::ApplyCursor(CursorLockMode mode, bool visible) {
    if (_window == nullptr || _window->nativeHandle() == nullptr) {
        return;
    }
    const int m = static_cast<int>(mode);
    const int v = visible ? 1 : 0;
    // Calls that change nothing stop here, so this can be called every frame without going to SDL
    // each time.
    if (m == _appliedMode && v == _appliedVisible) {
        return;
    }
    auto* w = static_cast<SDL_Window*>(_window->nativeHandle());
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(w, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    // Relative mode hides the cursor by itself, so visible isn't applied while locked. Leaving the
    // lock changes the mode, which gets past the early return above and applies it then.
    if (mode != CursorLockMode::Locked) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    _appliedMode = m;
    _appliedVisible = v;
}

}  // namespace engine
