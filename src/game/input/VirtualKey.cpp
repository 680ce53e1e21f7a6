/*
 * Holds the key's reset and its axis arithmetic.
 */
#include "game/input/VirtualKey.h"

#include "engine/math/Math.h"
#include "engine/time/Time.h"

namespace game {

// The toggle, the sensitivity and the bound button survive a reset.
void VirtualKey::Reset() {
    _status = KeyStatus::None;
    _axis = 0.0f;
}

void VirtualKey::SetAxis(float value) {
    _axis = engine::Mathf::Clamp(value, -1.0f, 1.0f);
}

void VirtualKey::UpdateAxis(float multiplier) {
    // Sensitivity 3, multiplier -1 and a frame of 0.1 seconds take the axis from 0.5 to 0.2.
    SetAxis(_axis + _sensitivity * multiplier * engine::Clock::deltaTime());
}

}  // namespace game
