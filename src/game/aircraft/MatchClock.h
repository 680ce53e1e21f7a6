// What an aircraft asks of the match's clock: the countdown before the start and whether the
// match has started. The match lifecycle sits above the aircraft and implements this
// (world.Set<MatchClock>(this) while it lives). A world without one (a test scene, a hangar)
// counts as a match that has already started.
#pragma once

namespace game {

class MatchClock {
public:
    virtual ~MatchClock() = default;
    // Whole seconds left of the countdown before the start.
    virtual float remainingTime() const = 0;
    // The match has started.
    virtual bool isGameStarting() const = 0;
};

}  // namespace game
