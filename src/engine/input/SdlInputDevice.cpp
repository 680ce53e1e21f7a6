#include "engine/input/SdlInputDevice.h"

#include <SDL.h>

#include <utility>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"

namespace engine {

SdlInputDevice::SdlInputDevice(Window* window) : _window(window) {
    if (_window != nullptr) {
        _window->AddEventSink(this);
        // Typed text is reported from now on (SDL may start it by itself; ask to be sure).
        SDL_StartTextInput();
    }
}

SdlInputDevice::~SdlInputDevice() {
    if (_window != nullptr) {
        _window->RemoveEventSink(this);
    }
}

Vector2 SdlInputDevice::ToScreen(float x, float y) const {
    // SDL reports window points from the top-left; the game uses drawable pixels from the
    // bottom-left (they differ on high-density displays).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (_window != nullptr && _window->nativeHandle() != nullptr) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(_window->nativeHandle()), &w, &h);
        if (w > 0 && h > 0) {
            scaleX = static_cast<float>(Screen::width()) / static_cast<float>(w);
            scaleY = static_cast<float>(Screen::height()) / static_cast<float>(h);
        }
    }
    return {x * scaleX, static_cast<float>(Screen::height()) - y * scaleY};
}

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

void SdlInputDevice::OnPlatformEvent(const SDL_Event& e) {
    InputEvent out;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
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
            if (e.type == SDL_FINGERUP) {
                _fingers.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_TEXTINPUT:
            out.type = InputEvent::Type::Text;
            out.text = e.text.text;
            break;
        default:
            return;
    }
    _pending.push_back(std::move(out));
}

void SdlInputDevice::Poll(std::vector<InputEvent>& events) {
    events.insert(events.end(), _pending.begin(), _pending.end());
    _pending.clear();
}

bool SdlInputDevice::touchSupported() const {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0;
}

void SdlInputDevice::ApplyCursor(CursorLockMode mode, bool visible) {
    if (_window == nullptr || _window->nativeHandle() == nullptr) {
        return;
    }
    const int m = static_cast<int>(mode);
    const int v = visible ? 1 : 0;
    if (m == _appliedMode && v == _appliedVisible) {
        return;
    }
    auto* w = static_cast<SDL_Window*>(_window->nativeHandle());
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(w, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    if (mode != CursorLockMode::Locked) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    _appliedMode = m;
    _appliedVisible = v;
}

}  // namespace engine
