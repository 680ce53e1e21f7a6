// A period on the game clock, embedded by value in its owner.
#pragma once

namespace game {

// Two ways to use one value: with a duration (Reset()/Check(d)/IsFull(d) count from a start
// time) or without (Reset(d)/Check() count down to an end time). The clock is the game time at
// the start of the frame, so every call in one frame sees the same "now".
class Timer {
public:
    // Starts a period now.
    void Reset();
    // True once duration seconds have passed since the last Reset(); stays true until then.
    bool Check(float duration) const;
    // Sets the end of a countdown duration seconds from now.
    void Reset(float duration);
    // True once the countdown has ended; true at once on a fresh timer.
    bool Check() const;
    // The periodic tick: true once per period, the next period counting from the frame in which
    // this one was noticed (periods drift by up to a frame; missed ones are not made up).
    bool IsFull(float duration);

private:
    float _time = 0.0f;
    float _fullTime = 0.0f;
};

}  // namespace game
