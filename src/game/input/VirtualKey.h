// One logical key: a status, an axis in [-1, 1] and an on/off toggle, written by its drivers
// (the desktop update, the on-screen controls, the autopilot) and read by the game.
#pragma once

#include <string_view>

#include "engine/core/Core.h"
#include "game/input/Key.h"

namespace game {

class VirtualButton;

class VirtualKey {
public:
    // The on-screen button bound to this key; none until a button binds itself, and none again
    // once that button is destroyed.
    engine::Ref<VirtualButton> button;

    VirtualKey(Key key, float sensitivity) : _key(key), _sensitivity(sensitivity) {}

    Key key() const { return _key; }
    KeyStatus status() const { return _status; }
    float axis() const { return _axis; }
    bool active() const { return _active; }
    // Axis gained per second while an on-screen button is held.
    float sensitivity() const { return _sensitivity; }
    std::string_view name() const { return KeyName(_key); }

    void Reset();
    void SetStatus(KeyStatus value) { _status = value; }
    void ResetAxis() { _axis = 0.0f; }
    // Every write of the axis goes through this clamp to [-1, 1].
    void SetAxis(float value);
    // axis + sensitivity * multiplier * the raw duration of the last frame.
    void UpdateAxis(float multiplier);
    void SetActive(bool value) { _active = value; }

private:
    Key _key;
    KeyStatus _status = KeyStatus::None;
    float _axis = 0.0f;
    float _sensitivity;
    bool _active = false;
};

}  // namespace game
