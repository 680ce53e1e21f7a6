// The table of logical keys and its desktop driver.
//
// Game logic asks the table, never the devices: the world's input route (InputRoute.h) drives
// it once per frame before anyone reads it, from the named input of each key's name on a
// desktop and from the on-screen buttons on a touch device. A reader sees Down in the frame the
// key went down, then Press while held, Up in the frame it was released, then None.
//
// Everything is static in its call syntax and the world's in its state: the key table is the
// current world's match's (replaced at each match), the held direction and the stick's
// visibility test the world's. DesktopUpdate is a plain function that tests drive directly.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "game/core/Match.h"
#include "game/input/Key.h"
#include "game/input/VirtualKey.h"

namespace engine {
class Input;
}

namespace game {

class InputManager : public engine::Component {
public:
    // Whether the on-screen stick is shown; set by the stick once it exists. Unset reads as
    // hidden.
    static std::function<bool()>& joystickVisible() { return state().joystickVisible; }

    // After every per-frame handler: samples the route if nothing read it this frame.
    void LateUpdate() override;

    // A fresh table of the 21 keys Pause through Zoom, each with sensitivity 1. Keys and button
    // bindings of the previous table are dropped; holders of an old key keep a detached copy
    // that no driver writes any more.
    static void Initialize();

    // The key's entry; none for Key::None or before the first Initialize.
    static std::shared_ptr<VirtualKey> GetKey(Key key);
    // The key's bound on-screen button; none when unbound or when the button is gone.
    static engine::Ref<VirtualButton> GetKeyButton(Key key);
    static float GetKeyAxis(Key key);
    // Held (false in the frame the key went down).
    static bool GetKeyPress(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool GetKeyActive(Key key);

    // The movement direction on the ground plane from the Horizontal and Vertical axes. A held
    // direction changes at most every 0.1 s of game time; starting and stopping take effect at
    // once.
    static engine::Vector3 GetDirection();
    // 0 straight ahead, 90 sideways, 180 backwards; 0 without a direction.
    static float GetDirectionAngle();

    // Moves every key by the state of its named input.
    static void DesktopUpdate(const engine::Input& input, bool joystickVisible);

    using KeyTable = std::map<Key, std::shared_ptr<VirtualKey>>;
    static const KeyTable& keys() { return table(); }

private:
    static void RegisterKey(Key key, float sensitivity);
    static VirtualKey* Find(Key key);

    // Ordered by key value: the desktop update walks it in that order.
    struct MatchKeys {
        KeyTable keys;
    };
    static KeyTable& table() { return Match::Current().Part<MatchKeys>().keys; }
    // Never reset: they live as long as the world.
    struct State {
        engine::Vector3 lastDirection;
        float lastDirectionTime = 0.0f;
        std::function<bool()> joystickVisible;
    };
    static State& state() { return engine::Context::Current().Ensure<State>(); }
};

}  // namespace game
