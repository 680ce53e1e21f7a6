// Pointer routing on plain data: which target gets pointer down, up, enter, exit, click and
// drag events, for the mouse and for each finger independently. The widget layer supplies
// the targets (the topmost raycast target under a point, parents, which events each handles)
// and delivers the events after routing, so no handler runs while the router walks.
//
// Rules:
// - down goes to the nearest target, from the hit upward, that handles down; that target is
//   the pointer's press target (a target that handles only click counts too);
// - up goes to the press target wherever the pointer is released;
// - click goes to the press target when the release happens over it (the click handler
//   under the release point is the press target) and no drag to another target began;
// - enter and exit follow the hovered target while the pointer moves, pressed or not;
//   a lifted finger exits whatever it hovered;
// - drag begins once a pressed pointer has moved dragThreshold pixels from its press point
//   and goes to the nearest drag handler above the press hit; if that is not the press target,
//   the press is released (up, no click), as a scroll view takes over from a button inside it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

using PointerTargetId = std::uint64_t;  // 0: none

enum class PointerEventType : std::uint8_t {
    Enter,
    Exit,
    Down,
    Up,
    Click,
    BeginDrag,
    Drag,
    EndDrag,
    Scroll,
};

// The pointer id of the mouse; fingers use their own ids (0 and up).
inline constexpr int kMousePointerId = -1;

// One pointer as seen this frame.
struct PointerSample {
    int pointerId = kMousePointerId;
    Vector2 position;       // screen pixels, origin bottom-left
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame (may be with pressed: a tap within a frame)
    bool held = false;      // down after this frame
    bool isTouch = false;   // a finger: forgotten once lifted
    Vector2 scroll;         // wheel steps this frame
};

struct PointerEvent {
    PointerEventType type = PointerEventType::Down;
    PointerTargetId target = 0;
    int pointerId = kMousePointerId;
    Vector2 position;
    Vector2 delta;            // movement since the pointer's last frame
    Vector2 pressPosition;    // where the press began
    PointerTargetId hit = 0;  // the raycast target under the pointer
    Vector2 scroll;
};

class PointerTargets {
public:
    virtual ~PointerTargets() = default;
    // The topmost target under a screen point, 0 for none.
    virtual PointerTargetId Raycast(Vector2 position) = 0;
    // The enclosing target (an object's parent), 0 at the top.
    virtual PointerTargetId Parent(PointerTargetId id) = 0;
    virtual bool Handles(PointerTargetId id, PointerEventType type) = 0;
};

class PointerRouter {
public:
    struct PointerState {
        int pointerId = kMousePointerId;
        PointerTargetId hover = 0;
        PointerTargetId press = 0;
        PointerTargetId drag = 0;
        bool dragging = false;
        bool eligibleForClick = false;
        Vector2 pressPosition;
        Vector2 position;
    };

    float dragThreshold = 10.0f;  // pixels

    // Routes one frame of pointers; appends the events in the order handlers should see them.
    void Process(std::span<const PointerSample> pointers, PointerTargets& targets,
                 std::vector<PointerEvent>& out);
    // A target that went away (destroyed, hidden) is dropped from every pointer's state.
    void Forget(PointerTargetId id);
    void Reset() { _states.clear(); }
    const PointerState* Find(int pointerId) const;
    std::span<const PointerState> states() const { return _states; }

    // The nearest target from `id` upward that handles `type`, 0 for none.
    static PointerTargetId HandlerFor(PointerTargets& targets, PointerTargetId id,
                                      PointerEventType type);

private:
    void ProcessOne(const PointerSample& s, PointerState& st, PointerTargets& targets,
                    std::vector<PointerEvent>& out);
    std::vector<PointerState> _states;
};

}  // namespace engine
