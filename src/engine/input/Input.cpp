/*
 * Turns device events into per-frame input state and answers queries from it. InputSystem calls
 * Input::Update once a frame: it clears edges and deltas, ages the fingers, polls the device and
 * applies each event, then derives the touch list, the pad axis halves and last the named inputs,
 * which read all the earlier results. Held buttons and axis positions survive between frames,
 * while edges are rebuilt each time. Named states sit in a vector parallel to the configured
 * inputs, reached by index or through a name map.
 */
#include "engine/input/Input.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/time/Time.h"

namespace engine {

namespace {

// An out-of-range key falls back to slot 0, which Apply refuses to set, so it reads as not pressed
// instead of indexing past the bitset.
std::size_t KeyIndex(KeyCode key) {
    const auto v = static_cast<std::size_t>(key);
    return v < kKeyCodeCount ? v : 0;
}

// Same fallback as KeyIndex: slot 0 stays clear because Apply skips it.
std::size_t ButtonIndex(MouseButton button) {
    const auto v = static_cast<std::size_t>(button);
    return v < kMouseButtonCount ? v : 0;
}

constexpr int kMouseFinger = 0;
// A stick or trigger past this counts as a pressed button.
constexpr float kPadPress = 0.5f;
// Sticks rest a little off centre: nearer than this reads as centred.
constexpr float kPadDeadZone = 0.15f;

std::size_t PadIndex(PadButton b) {
    const auto v = static_cast<std::size_t>(b);
    return v < kPadButtonCount ? v : 0;
}

// Two slots per axis: axis 1 gives 2 for its positive half and 3 for its negative half. Update
// fills _halfHeld in this same layout, so the two must change together.
std::size_t HalfIndex(PadAxis a, int sign) {
    const auto v = static_cast<std::size_t>(a);
    return (v < kPadAxisCount ? v : 0) * 2 + (sign < 0 ? 1 : 0);
}

}  // namespace

std::string_view TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return {};
}

// An id is the input's position in the config, so ids kept from an earlier config must be looked
// up again. If a name occurs twice, emplace keeps the first, and the later one is reachable only
// by its id.
void Input::SetConfig(InputConfig config) {
    _config = std::move(config);
    _ids.clear();
    _named.assign(_config.inputs.size(), NamedState{});
    _reportedUnknown.clear();
    for (std::size_t i = 0; i < _config.inputs.size(); ++i) {
        _ids.emplace(_config.inputs[i].name, static_cast<InputId>(i));
    }
}

void Input::Update(float deltaTime) {
    // Edges and deltas describe one Update, so they go before polling. Held bits, the pointer
    // position and pad axes stay, because events report only changes to them.
    _keysDown.reset();
    _keysUp.reset();
    _mouseDown.reset();
    _mouseUp.reset();
    _mouseDelta = Vector2::zero();
    _wheelDelta = Vector2::zero();
    _inputString.clear();
    _padDown.reset();
    _padUp.reset();

    // Fingers lifted last frame are gone; the others are stationary until they move.
    std::erase_if(_fingers, [](const Finger& f) {
        return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
    });
    for (Finger& f : _fingers) {
        f.touch.deltaPosition = Vector2::zero();
        // The erase above has already run, so a finger that ends here is still listed for this
        // frame. A tap with down and up in one Update reads Began now, Ended in the next Update,
        // and is gone in the one after.
        if (f.pending) {
            f.touch.phase = *f.pending;
            f.pending.reset();
        } else {
            f.touch.phase = TouchPhase::Stationary;
        }
    }

    _events.clear();
    if (_device != nullptr) {
        _device->Poll(_events);
    }
    for (const InputEvent& e : _events) {
        Apply(e);
    }

    // Rebuilt after all events, so a span taken from touches() is good only until the next Update.
    _touches.clear();
    for (const Finger& f : _fingers) {
        _touches.push_back(f.touch);
    }
    // Halves are compared once per Update, after all events. A stick pushed past half way and back
    // between two Updates therefore gives no edge, unlike a key, whose edges are set event by
    // event.
    const auto before = _halfHeld;
    for (int a = 0; a < kPadAxisCount; ++a) {
        const float v = _padAxes[static_cast<std::size_t>(a)];
        _halfHeld[static_cast<std::size_t>(a) * 2] = v >= kPadPress;
        _halfHeld[static_cast<std::size_t>(a) * 2 + 1] = v <= -kPadPress;
    }
    // A bit set now and clear before is a press; the reverse is a release.
    _halfDown = _halfHeld & ~before;
    _halfUp = before & ~_halfHeld;
    UpdateNamed(deltaTime);
}

void Input::Apply(const InputEvent& e) {
    using Type = InputEvent::Type;
    switch (e.type) {
        case Type::KeyDown: {
            const std::size_t i = KeyIndex(e.key);
            // A down event for a key already held, such as a key repeat, makes no new edge.
            if (i != 0 && !_keys[i]) {
                _keys[i] = true;
                _keysDown[i] = true;
            }
            break;
        }
        case Type::KeyUp: {
            const std::size_t i = KeyIndex(e.key);
            // An up event without a recorded down is ignored, so no release appears without its
            // press.
            if (i != 0 && _keys[i]) {
                _keys[i] = false;
                _keysUp[i] = true;
            }
            break;
        }
        case Type::MouseButtonDown: {
            const std::size_t i = ButtonIndex(e.button);
            if (i != 0 && !_mouseButtons[i]) {
                _mouseButtons[i] = true;
                _mouseDown[i] = true;
                // The finger starts at the position of the last MouseMove; the button event's own
                // position is not used.
                if (_simulateTouch && e.button == MouseButton::Left) {
                    FingerDown(kMouseFinger, _mousePosition);
                }
            }
            break;
        }
        case Type::MouseButtonUp: {
            const std::size_t i = ButtonIndex(e.button);
            if (i != 0 && _mouseButtons[i]) {
                _mouseButtons[i] = false;
                _mouseUp[i] = true;
                if (_simulateTouch && e.button == MouseButton::Left) {
                    FingerLift(kMouseFinger, _mousePosition, false, TouchPhase::Ended);
                }
            }
            break;
        }
        case Type::MouseMove:
            _mousePosition = e.position;
            // Several moves can arrive in one Update, so motion is summed while the position is
            // simply the latest.
            _mouseDelta += e.delta;
            if (_simulateTouch && _mouseButtons[ButtonIndex(MouseButton::Left)]) {
                FingerMove(kMouseFinger, _mousePosition);
            }
            break;
        case Type::MouseWheel:
            _wheelDelta += e.delta;
            break;
        case Type::TouchDown:
            FingerDown(e.fingerId, e.position);
            break;
        case Type::TouchMove:
            FingerMove(e.fingerId, e.position);
            break;
        case Type::TouchUp:
            FingerLift(e.fingerId, e.position, true, TouchPhase::Ended);
            break;
        case Type::TouchCancel:
            FingerLift(e.fingerId, e.position, false, TouchPhase::Canceled);
            break;
        case Type::Text:
            _inputString += e.text;
            break;
        case Type::PadAdded:
            ++_padCount;
            break;
        case Type::PadRemoved:
            // Held at zero, so an unmatched removal cannot make the count negative. Pads share one
            // state, so it is released only when the last one goes.
            _padCount = std::max(_padCount - 1, 0);
            if (_padCount == 0) {
                ReleasePads();
            }
            break;
        case Type::PadButtonDown: {
            const std::size_t i = PadIndex(e.padButton);
            if (!_padButtons[i]) {
                _padButtons[i] = true;
                _padDown[i] = true;
            }
            break;
        }
        case Type::PadButtonUp: {
            const std::size_t i = PadIndex(e.padButton);
            if (_padButtons[i]) {
                _padButtons[i] = false;
                _padUp[i] = true;
            }
            break;
        }
        case Type::PadAxisMove: {
            const auto i = static_cast<std::size_t>(e.padAxis);
            if (i < kPadAxisCount) {
                _padAxes[i] = Mathf::Clamp(e.value, -1.0f, 1.0f);
            }
            break;
        }
    }
}

// The last pad went: whatever it held is let go, so nothing stays pressed.
void Input::ReleasePads() {
    // Merged with |= to keep releases already recorded in this Update, and before the reset, which
    // clears the bits it reads. Zeroing the axes here lets Update find the release edges of their
    // halves afterwards.
    _padUp |= _padButtons;
    _padButtons.reset();
    _padAxes.fill(0.0f);
}

bool Input::GetPadButton(PadButton b) const {
    return _padButtons[PadIndex(b)];
}

bool Input::GetPadButtonDown(PadButton b) const {
    return _padDown[PadIndex(b)];
}

bool Input::GetPadButtonUp(PadButton b) const {
    return _padUp[PadIndex(b)];
}

float Input::GetPadAxis(PadAxis a) const {
    const auto i = static_cast<std::size_t>(a);
    return i < kPadAxisCount ? _padAxes[i] : 0.0f;
}

void Input::Rumble(float low, float high, float seconds) {
    // Without a device, a pad or a positive duration the request is dropped.
    if (_device != nullptr && _padCount > 0 && seconds > 0.0f) {
        _device->Rumble(Mathf::Clamp01(low), Mathf::Clamp01(high), seconds);
    }
}

// Finds only fingers still down. One that has ended, or has an end pending, no longer matches, so
// the same id can touch down again within the frame and get its own entry.
Input::Finger* Input::FindFinger(int id) {
    for (Finger& f : _fingers) {
        if (f.touch.fingerId == id && f.touch.phase != TouchPhase::Ended &&
            f.touch.phase != TouchPhase::Canceled && !f.pending) {
            return &f;
        }
    }
    return nullptr;
}

void Input::FingerDown(int id, Vector2 position) {
    if (FindFinger(id) != nullptr) {
        // A device that lost an up event: treat the second down as a move.
        FingerMove(id, position);
        return;
    }
    Finger f;
    f.touch.fingerId = id;
    f.touch.phase = TouchPhase::Began;
    f.touch.position = position;
    _fingers.push_back(f);
}

void Input::FingerMove(int id, Vector2 position) {
    Finger* f = FindFinger(id);
    if (f == nullptr) {
        return;
    }
    // Adds up over the frame's moves, so it must run before the position is overwritten: 10 to 14
    // to 20 gives a delta of 10.
    f->touch.deltaPosition += position - f->touch.position;
    f->touch.position = position;
    // Began is kept even if the finger moves in its first frame, so readers do not miss the start;
    // the delta still shows the motion.
    if (f->touch.phase != TouchPhase::Began && f->touch.deltaPosition != Vector2::zero()) {
        f->touch.phase = TouchPhase::Moved;
    }
}

void Input::FingerLift(int id, Vector2 position, bool moved, TouchPhase phase) {
    Finger* f = FindFinger(id);
    if (f == nullptr) {
        return;
    }
    // A simulated mouse finger is already at its position through MouseMove, and a cancel's
    // position is ignored, so both pass false.
    if (moved) {
        f->touch.deltaPosition += position - f->touch.position;
        f->touch.position = position;
    }
    if (f->touch.phase == TouchPhase::Began) {
        // A tap inside one frame: readers still see it begin before it ends.
        f->pending = phase;
    } else {
        f->touch.phase = phase;
    }
}

bool Input::touchSupported() const {
    return _simulateTouch || (_device != nullptr && _device->touchSupported());
}

bool Input::GetKey(KeyCode key) const {
    return _keys[KeyIndex(key)];
}

bool Input::GetKeyDown(KeyCode key) const {
    return _keysDown[KeyIndex(key)];
}

bool Input::GetKeyUp(KeyCode key) const {
    return _keysUp[KeyIndex(key)];
}

bool Input::GetMouseButton(MouseButton button) const {
    return _mouseButtons[ButtonIndex(button)];
}

bool Input::GetMouseButtonDown(MouseButton button) const {
    return _mouseDown[ButtonIndex(button)];
}

bool Input::GetMouseButtonUp(MouseButton button) const {
    return _mouseUp[ButtonIndex(button)];
}

bool Input::GetBinding(const InputBinding& b) const {
    switch (b.kind) {
        case InputBinding::Kind::Key:
            return GetKey(b.key);
        case InputBinding::Kind::Mouse:
            return GetMouseButton(b.button);
        case InputBinding::Kind::PadButton:
            return GetPadButton(b.padButton);
        case InputBinding::Kind::PadAxis:
            return _halfHeld[HalfIndex(b.padAxis, b.padSign)];
    }
    return false;
}

bool Input::GetBindingDown(const InputBinding& b) const {
    switch (b.kind) {
        case InputBinding::Kind::Key:
            return GetKeyDown(b.key);
        case InputBinding::Kind::Mouse:
            return GetMouseButtonDown(b.button);
        case InputBinding::Kind::PadButton:
            return GetPadButtonDown(b.padButton);
        case InputBinding::Kind::PadAxis:
            return _halfDown[HalfIndex(b.padAxis, b.padSign)];
    }
    return false;
}

bool Input::GetBindingUp(const InputBinding& b) const {
    switch (b.kind) {
        case InputBinding::Kind::Key:
            return GetKeyUp(b.key);
        case InputBinding::Kind::Mouse:
            return GetMouseButtonUp(b.button);
        case InputBinding::Kind::PadButton:
            return GetPadButtonUp(b.padButton);
        case InputBinding::Kind::PadAxis:
            return _halfUp[HalfIndex(b.padAxis, b.padSign)];
    }
    return false;
}

float Input::BindingValue(const InputBinding& b) const {
    if (b.kind != InputBinding::Kind::PadAxis) {
        return GetBinding(b) ? 1.0f : 0.0f;
    }
    // The sign turns the bound half positive; a push the other way becomes negative and reads as
    // 0. With sign -1, an axis at -0.575 gives (0.575 - 0.15) / 0.85 = 0.5. GetBinding tests the
    // raw axis instead, so at 0.4 the binding has a value of about 0.29 but is not yet held.
    const float v = GetPadAxis(b.padAxis) * static_cast<float>(b.padSign);
    // Rescaled past the dead zone, so a light push starts from zero rather than jumping.
    return v <= kPadDeadZone ? 0.0f : Mathf::Clamp01((v - kPadDeadZone) / (1.0f - kPadDeadZone));
}

void Input::UpdateNamed(float deltaTime) {
    for (std::size_t i = 0; i < _config.inputs.size(); ++i) {
        const InputDefinition& def = _config.inputs[i];
        NamedState& state = _named[i];
        // Read before state.held is overwritten; the press edge below depends on it.
        const bool wasHeld = state.held;

        if (def.mouse != MouseAxis::None) {
            const float motion = def.mouse == MouseAxis::X   ? _mouseDelta.x
                                 : def.mouse == MouseAxis::Y ? _mouseDelta.y
                                                             : _wheelDelta.y;
            // A stick turns the view at a rate, not by a distance.
            float stick = 0.0f;
            // The strongest binding of a side wins; bindings are not added up.
            for (const InputBinding& b : def.positive) {
                stick = std::max(stick, BindingValue(b));
            }
            float stickBack = 0.0f;
            for (const InputBinding& b : def.negative) {
                stickBack = std::max(stickBack, BindingValue(b));
            }
            // Mouse motion is already this frame's distance, so only the stick is scaled by time.
            // Motion 20 at sensitivity 0.1 plus a stick at 0.5 with padSensitivity 100 over 0.02 s
            // gives 2 + 1 = 3.
            state.value =
                (motion * def.sensitivity + (stick - stickBack) * def.padSensitivity * deltaTime) *
                (def.invert ? -1.0f : 1.0f);
            state.raw = state.value;
            state.output = std::fabs(state.value) < def.dead ? 0.0f : state.value;
            // An input with a mouse axis never acts as a button, even when its stick bindings are
            // pressed.
            state.held = state.down = state.up = false;
            continue;
        }

        bool positiveHeld = false;
        bool negativeHeld = false;
        bool anyDown = false;
        bool anyUp = false;
        // The deepest press of each side: 1 for a key, how far for a stick.
        float positiveDepth = 0.0f;
        float negativeDepth = 0.0f;
        for (const InputBinding& b : def.positive) {
            positiveHeld |= GetBinding(b);
            anyDown |= GetBindingDown(b);
            anyUp |= GetBindingUp(b);
            positiveDepth = std::max(positiveDepth, BindingValue(b));
        }
        for (const InputBinding& b : def.negative) {
            negativeHeld |= GetBinding(b);
            anyDown |= GetBindingDown(b);
            anyUp |= GetBindingUp(b);
            negativeDepth = std::max(negativeDepth, BindingValue(b));
        }
        state.held = positiveHeld || negativeHeld;
        // Pressing a second binding while the first is held gives no new press, and the release
        // comes only once nothing is held. A key tapped between two Updates sets both down and up
        // while held stays false.
        state.down = anyDown && !wasHeld;
        state.up = anyUp && !state.held;

        // Opposite keys held together cancel to 0, and the value then falls back by gravity.
        float target = positiveDepth - negativeDepth;
        if (def.invert) {
            target = -target;
        }
        state.raw = target;
        float value = state.value;
        if (target != 0.0f) {
            // The product is negative only when value and target lie on opposite sides. Snap then
            // restarts the ramp from zero instead of first unwinding the old direction.
            if (def.snap && value * target < 0.0f) {
                value = 0.0f;
            }
            // With sensitivity 3 and frames of 0.1 s, a held key ramps 0.3, 0.6, 0.9, then stops
            // at 1.
            value = Mathf::MoveTowards(value, target, def.sensitivity * deltaTime);
        } else {
            value = Mathf::MoveTowards(value, 0.0f, def.gravity * deltaTime);
        }
        state.value = Mathf::Clamp(value, def.min, def.max);
        // The dead zone affects only the output. If it zeroed value itself, a ramp whose step is
        // smaller than the dead zone would never get out of it.
        state.output = std::fabs(state.value) < def.dead ? 0.0f : state.value;
    }
}

std::optional<Input::InputId> Input::FindInput(std::string_view name) const {
    auto it = _ids.find(name);
    if (it == _ids.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The pointer leads into _named, so it must not be kept across SetConfig.
const Input::NamedState* Input::State(std::string_view name) const {
    if (auto id = FindInput(name)) {
        return &_named[static_cast<std::size_t>(*id)];
    }
    // emplace reports true only for a name not seen before, so a query repeated every frame logs
    // once until SetConfig clears the set.
    if (_reportedUnknown.emplace(name).second) {
        spdlog::error("input: no named input \"{}\" is configured", name);
    }
    return nullptr;
}

bool Input::GetButton(std::string_view name) const {
    const NamedState* s = State(name);
    return s != nullptr && s->held;
}

bool Input::GetButtonDown(std::string_view name) const {
    const NamedState* s = State(name);
    return s != nullptr && s->down;
}

bool Input::GetButtonUp(std::string_view name) const {
    const NamedState* s = State(name);
    return s != nullptr && s->up;
}

float Input::GetAxis(std::string_view name) const {
    const NamedState* s = State(name);
    return s != nullptr ? s->output : 0.0f;
}

float Input::GetAxisRaw(std::string_view name) const {
    const NamedState* s = State(name);
    return s != nullptr ? s->raw : 0.0f;
}

namespace {

// The sign is tested before the cast, which would turn -1 into a huge index. Queries by id return
// idle values for a bad id and, unlike those by name, log nothing.
template <class T>
bool InRange(Input::InputId id, const std::vector<T>& v) {
    return id >= 0 && static_cast<std::size_t>(id) < v.size();
}

}  // namespace

bool Input::GetButton(InputId id) const {
    return InRange(id, _named) && _named[static_cast<std::size_t>(id)].held;
}

bool Input::GetButtonDown(InputId id) const {
    return InRange(id, _named) && _named[static_cast<std::size_t>(id)].down;
}

bool Input::GetButtonUp(InputId id) const {
    return InRange(id, _named) && _named[static_cast<std::size_t>(id)].up;
}

float Input::GetAxis(InputId id) const {
    return InRange(id, _named) ? _named[static_cast<std::size_t>(id)].output : 0.0f;
}

float Input::GetAxisRaw(InputId id) const {
    return InRange(id, _named) ? _named[static_cast<std::size_t>(id)].raw : 0.0f;
}

// FrameLoop::Step begins the clock's frame before this hook, so the delta is the current frame's.
void InputSystem::PollInput() {
    _input.Update(Clock::deltaTime());
}

// Runs after the frame's handlers, so the last cursor setting made during the frame is the one
// applied.
void InputSystem::EndFrame() {
    if (InputDevice* device = _input.device()) {
        device->ApplyCursor(_input.cursorLockState(), _input.cursorVisible());
    }
}

}  // namespace engine
