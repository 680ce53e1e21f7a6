// What a screen marker of the HUD asks of the object it follows; the damageable objects of the
// match implement it, so the markers need no knowledge of them.
#pragma once

#include "engine/math/Math.h"

namespace game {

// What a marker asks of the object it follows (the damageable objects implement it).
class ScreenTarget {
public:
    virtual ~ScreenTarget() = default;
    virtual bool isAlive() const = 0;
    // The object's position and height (metres; its centre is half of it above the position).
    virtual engine::Vector3 markerPosition() const = 0;
    virtual float height() const = 0;
    virtual engine::Vector3 centerPosition() const = 0;
    virtual float healthPercent() const = 0;
    // An enemy of the local player.
    virtual bool isEnemy() const = 0;
    // A helicopter flown by a player (no pointer for those).
    virtual bool isPlayerHeli() const = 0;
};

}  // namespace game
