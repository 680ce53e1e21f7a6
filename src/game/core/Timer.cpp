/*
 * Keeps two independent stamps on the engine clock, a start and an end, so both uses can run side
 * by side.
 */
#include "game/core/Timer.h"

#include "engine/time/Time.h"

namespace game {

void Timer::Reset() {
    _time = engine::Clock::time();
}

bool Timer::Check(float duration) const {
    return engine::Clock::time() >= _time + duration;
}

void Timer::Reset(float duration) {
    _fullTime = engine::Clock::time() + duration;
}

bool Timer::Check() const {
    return engine::Clock::time() >= _fullTime;
}

bool Timer::IsFull(float duration) {
    const float now = engine::Clock::time();
    if (now >= _time + duration) {
        // With a period of 2 noticed at 2.3, the next falls due at 4.3.
        _time = now;
        return true;
    }
    return false;
}

}  // namespace game
