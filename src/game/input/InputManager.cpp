/*
 * Answers questions about logical keys from the current match's table and moves that table by the
 * named inputs on a desktop. Lookups of a key first ask the route for the frame's sample and treat
 * a key without an entry as neutral: axis 0, no status, inactive. DesktopUpdate walks all entries
 * first and then, with the stick shown, derives throttle and auto-move from the direction, so the
 * axes must be written before. The held direction belongs to the world, and Initialize doesn't
 * clear it.
 */
#include "game/input/InputManager.h"

#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/input/InputRoute.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

// A held direction is replaced at most this often (seconds of game time).
constexpr float kDirectionStep = 0.1f;

}  // namespace

void InputManager::Initialize() {
    table().clear();
    // Steps through the keys by number, so the values from kFirstKey to kLastKey must have no
    // gaps.
    for (auto k = static_cast<int>(kFirstKey); k <= static_cast<int>(kLastKey); ++k) {
        RegisterKey(static_cast<Key>(k), 1.0f);
    }
}

void InputManager::RegisterKey(Key key, float sensitivity) {
    table()[key] = std::make_shared<VirtualKey>(key, sensitivity);
}

// Shares ownership, so the entry outlives a rebuilt table in the caller's hands. Find gives a bare
// pointer instead, for use within one call.
std::shared_ptr<VirtualKey> InputManager::GetKey(Key key) {
    // Writers too see the frame's sample first, so it never overwrites what they wrote.
    InputRoute::Current();
    const KeyTable& keys = table();
    auto it = keys.find(key);
    return it != keys.end() ? it->second : nullptr;
}

VirtualKey* InputManager::Find(Key key) {
    InputRoute::Current();
    const KeyTable& keys = table();
    auto it = keys.find(key);
    return it != keys.end() ? it->second.get() : nullptr;
}

engine::Ref<VirtualButton> InputManager::GetKeyButton(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr ? k->button : nullptr;
}

float InputManager::GetKeyAxis(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr ? k->axis() : 0.0f;
}

bool InputManager::GetKeyPress(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr && k->status() == KeyStatus::Press;
}

bool InputManager::GetKeyDown(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr && k->status() == KeyStatus::Down;
}

bool InputManager::GetKeyUp(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr && k->status() == KeyStatus::Up;
}

bool InputManager::GetKeyActive(Key key) {
    const VirtualKey* k = Find(key);
    return k != nullptr && k->active();
}

Vector3 InputManager::GetDirection() {
    const Vector3 d =
        Vector3(GetKeyAxis(Key::Horizontal), 0.0f, GetKeyAxis(Key::Vertical)).normalized();
    const float now = engine::Clock::time();
    State& held = state();
    // The time moves only when a direction is stored. With one stored at 1.00 s, a different one
    // at 1.05 s still returns the old, and at 1.12 s it replaces it. A zero on either side skips
    // the wait, so starting and stopping are immediate.
    if (now <= held.lastDirectionTime + kDirectionStep && held.lastDirection != Vector3::zero() &&
        d != Vector3::zero()) {
        return held.lastDirection;
    }
    held.lastDirection = d;
    held.lastDirectionTime = now;
    return d;
}

float InputManager::GetDirectionAngle() {
    const Vector3 d = GetDirection();
    // The ground plane's z becomes the 2D y, so (0, 1) is straight ahead. The angle has no sign:
    // left and right both give 90.
    return Vector2::Angle(Vector2(0.0f, 1.0f), Vector2(d.x, d.z));
}

void InputManager::LateUpdate() {
    // A frame in which nothing read the route is sampled all the same: no toggle is skipped.
    InputRoute::Current();
}

void InputManager::DesktopUpdate(const engine::Input& input, bool joystickVisible) {
    for (auto& [key, entry] : table()) {
        VirtualKey& k = *entry;
        const std::string_view name = k.name();
        if (key == Key::Horizontal || key == Key::Vertical) {
            // On desktop these only follow their axes while the stick is shown.
            if (joystickVisible) {
                k.SetAxis(input.GetAxis(name));
            }
            continue;
        }
        if (input.GetButtonDown(name)) {
            // Clears what the last press left on the axis; the axis is read from the input again
            // in later frames, while the key is held.
            k.ResetAxis();
            k.SetStatus(KeyStatus::Down);
        } else if (input.GetButtonUp(name)) {
            k.SetStatus(KeyStatus::Up);
        } else if (input.GetButton(name)) {
            if (k.status() != KeyStatus::Up) {
                k.SetStatus(KeyStatus::Press);
            }
            k.SetAxis(input.GetAxis(name));
        } else if (key != Key::Speed) {
            // The throttle keeps its demand and status after release.
            k.ResetAxis();
            k.SetStatus(KeyStatus::None);
        }
    }

    if (!joystickVisible) {
        return;
    }
    if (VirtualKey* speed = Find(Key::Speed)) {
        // The stick gives only a direction, so the throttle is set from it and the shortcuts: 0
        // without a direction, 1 with the fast shortcut, 0.25 with the slow one, 0.75 otherwise.
        // Fast wins when both are held. This overrides what the loop wrote for the key.
        if (GetDirection() == Vector3::zero()) {
            speed->SetAxis(0.0f);
        } else if (ShortcutHeldOn(input, Shortcut::SpeedFast)) {
            speed->SetAxis(1.0f);
        } else if (ShortcutHeldOn(input, Shortcut::SpeedSlow)) {
            speed->SetAxis(0.25f);
        } else {
            speed->SetAxis(0.75f);
        }
    }
    if (VirtualKey* autoMoving = Find(Key::AutoMoving)) {
        // Toggles only in the frame the key goes down, so holding it doesn't flip the state again.
        // Steering is not looked at in that frame, but cancels auto-move from the next one on.
        if (autoMoving->status() == KeyStatus::Down) {
            autoMoving->SetActive(!autoMoving->active());
        } else if (autoMoving->active() && GetDirection() != Vector3::zero()) {
            // Any steering cancels auto-move.
            autoMoving->SetActive(false);
        }
    }
}

}  // namespace game
