// The input layer: keyboard keys, mouse buttons, pointer and wheel, touches, the cursor lock
// setting, and named buttons and axes (assets/config/input.json) on top of them.
//
// One Update per frame (frame step 2) polls the device and derives everything; the whole frame
// then reads the same state. "This frame" edges cover presses and releases since the previous
// Update, so a key tapped between two frames is both pressed and released in one frame.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/input/InputConfig.h"
#include "engine/input/InputDevice.h"
#include "engine/input/KeyCode.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/math/Math.h"

namespace engine {

class Input {
public:
    // Index of a named input, stable while the configuration stays the same.
    using InputId = int;

    Input() = default;
    explicit Input(InputConfig config) { SetConfig(std::move(config)); }

    // Replaces the named inputs; their state starts over.
    void SetConfig(InputConfig config);
    const InputConfig& config() const { return _config; }
    // Not owned; none reads as "nothing happens".
    void SetDevice(InputDevice* device) { _device = device; }
    InputDevice* device() const { return _device; }

    // Polls the device and derives the frame's state; deltaTime (seconds, raw frame duration)
    // drives the axis ramps.
    void Update(float deltaTime);

    // Keyboard.
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool anyKey() const { return _keys.any() || _mouseButtons.any(); }

    // Mouse.
    bool GetMouseButton(MouseButton button) const;
    bool GetMouseButtonDown(MouseButton button) const;
    bool GetMouseButtonUp(MouseButton button) const;
    // Window pixels, origin bottom-left, y up.
    Vector2 mousePosition() const { return _mousePosition; }
    // Pointer motion since the last frame (pixels); reported while locked too.
    Vector2 mouseDelta() const { return _mouseDelta; }
    Vector2 mouseScrollDelta() const { return _wheelDelta; }

    // Game controllers (all plugged-in pads read as one).
    int padCount() const { return _padCount; }
    bool GetPadButton(PadButton b) const;
    bool GetPadButtonDown(PadButton b) const;
    bool GetPadButtonUp(PadButton b) const;
    float GetPadAxis(PadAxis a) const;
    // Shakes the pads that can, for seconds (motors 0..1): felt hits.
    void Rumble(float low, float high, float seconds);

    // Any one binding: a key, a mouse button, a pad button, or half an axis past half way.
    bool GetBinding(const InputBinding& b) const;
    bool GetBindingDown(const InputBinding& b) const;
    bool GetBindingUp(const InputBinding& b) const;
    // How far a binding is pressed, 0..1 (0 or 1 for keys and buttons).
    float BindingValue(const InputBinding& b) const;

    // Text typed since the last frame (UTF-8, in the order typed; empty when none).
    std::string_view inputString() const { return _inputString; }

    // Named inputs. An unknown name reads as idle and is reported once in the log as a
    // configuration error.
    std::optional<InputId> FindInput(std::string_view name) const;
    bool HasInput(std::string_view name) const { return FindInput(name).has_value(); }
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    // Smoothed value: in [min, max] for button axes, scaled motion for mouse axes.
    float GetAxis(std::string_view name) const;
    // The unsmoothed target of button axes (-1, 0 or +1 for keys, how far for a stick); the
    // same as GetAxis for mouse axes.
    float GetAxisRaw(std::string_view name) const;
    bool GetButton(InputId id) const;
    bool GetButtonDown(InputId id) const;
    bool GetButtonUp(InputId id) const;
    float GetAxis(InputId id) const;
    float GetAxisRaw(InputId id) const;

    // Touches of this frame, in the order the fingers went down.
    std::span<const Touch> touches() const { return _touches; }
    int touchCount() const { return static_cast<int>(_touches.size()); }
    bool touchSupported() const;
    // A desktop pretending to be a touch device: the left mouse button acts as finger 0.
    bool simulateTouchWithMouse() const { return _simulateTouch; }
    void SetSimulateTouchWithMouse(bool value) { _simulateTouch = value; }

    // The pointer setting the window layer applies.
    CursorLockMode cursorLockState() const { return _cursorLock; }
    void SetCursorLockState(CursorLockMode mode) { _cursorLock = mode; }
    bool cursorVisible() const { return _cursorVisible; }
    void SetCursorVisible(bool value) { _cursorVisible = value; }

private:
    struct NamedState {
        bool held = false;
        bool down = false;
        bool up = false;
        // The ramped value; output is what readers get after the dead zone.
        float value = 0.0f;
        float output = 0.0f;
        float raw = 0.0f;
    };

    struct Finger {
        Touch touch;
        // Ended or canceled within the frame it began: shown as Began now, then this.
        std::optional<TouchPhase> pending;
    };

    void Apply(const InputEvent& e);
    void FingerDown(int id, Vector2 position);
    void FingerMove(int id, Vector2 position);
    void FingerLift(int id, Vector2 position, bool moved, TouchPhase phase);
    Finger* FindFinger(int id);
    void ReleasePads();
    void UpdateNamed(float deltaTime);
    const NamedState* State(std::string_view name) const;

    // Lets the name maps be searched with a string_view without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    InputDevice* _device = nullptr;
    std::vector<InputEvent> _events;

    std::bitset<kKeyCodeCount> _keys;
    std::bitset<kKeyCodeCount> _keysDown;
    std::bitset<kKeyCodeCount> _keysUp;
    std::bitset<kMouseButtonCount> _mouseButtons;
    std::bitset<kMouseButtonCount> _mouseDown;
    std::bitset<kMouseButtonCount> _mouseUp;
    Vector2 _mousePosition;
    Vector2 _mouseDelta;
    Vector2 _wheelDelta;
    std::string _inputString;

    int _padCount = 0;
    std::bitset<kPadButtonCount> _padButtons;
    std::bitset<kPadButtonCount> _padDown;
    std::bitset<kPadButtonCount> _padUp;
    std::array<float, kPadAxisCount> _padAxes{};
    // Axis halves past half way (index axis * 2, + 1 for the negative half), and their edges.
    std::bitset<kPadAxisCount * 2> _halfHeld;
    std::bitset<kPadAxisCount * 2> _halfDown;
    std::bitset<kPadAxisCount * 2> _halfUp;

    std::vector<Finger> _fingers;
    std::vector<Touch> _touches;
    bool _simulateTouch = false;

    CursorLockMode _cursorLock = CursorLockMode::Free;
    bool _cursorVisible = true;

    InputConfig _config;
    std::unordered_map<std::string, InputId, NameHash, std::equal_to<>> _ids;
    std::vector<NamedState> _named;
    mutable NameSet _reportedUnknown;
};

// Takes an Input into the frame loop: updated in the input step of every frame with the raw
// frame time, and its cursor setting handed to the device at the end of the frame.
class InputSystem : public FrameSystem {
public:
    explicit InputSystem(Input& input) : _input(input) {}
    Input& input() const { return _input; }

    void PollInput() override;
    void EndFrame() override;

private:
    Input& _input;
};

}  // namespace engine
