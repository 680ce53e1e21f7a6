/*
 * Turns per-frame pointer samples into an ordered list of events, without calling a handler
 * itself. Process finds or creates the state kept for each pointer id, and ProcessOne compares the
 * sample with it: one raycast gives the hit, HandlerFor climbs from there to a target that handles
 * the event, and the state is updated as events are appended. Hover, press, drag, release and
 * scroll are handled in that order, and later steps rely on what earlier ones stored. Targets that
 * disappear between frames have to be reported through Forget.
 */
#include "engine/widgets/PointerRouter.h"

#include <algorithm>

namespace engine {

PointerTargetId PointerRouter::HandlerFor(PointerTargets& targets, PointerTargetId id,
                                          PointerEventType type) {
    // A deep tree is still walked to its top; the bound only guards against a cycle.
    for (int depth = 0; id != 0 && depth < 4096; ++depth) {
        if (targets.Handles(id, type)) {
            return id;
        }
        id = targets.Parent(id);
    }
    return 0;
}

// The returned pointer refers into _states, so don't keep it across Process or Reset, which can
// add or remove entries.
const PointerRouter::PointerState* PointerRouter::Find(int pointerId) const {
    for (const PointerState& s : _states) {
        if (s.pointerId == pointerId) {
            return &s;
        }
    }
    return nullptr;
}

// No events are sent for the dropped target. Clearing press also prevents its Up and Click at
// release, and clearing drag together with dragging prevents a later EndDrag.
void PointerRouter::Forget(PointerTargetId id) {
    for (PointerState& s : _states) {
        if (s.hover == id) {
            s.hover = 0;
        }
        if (s.press == id) {
            s.press = 0;
            s.eligibleForClick = false;
        }
        if (s.drag == id) {
            s.drag = 0;
            s.dragging = false;
        }
    }
}

void PointerRouter::Process(std::span<const PointerSample> pointers, PointerTargets& targets,
                            std::vector<PointerEvent>& out) {
    for (const PointerSample& s : pointers) {
        auto it = std::find_if(_states.begin(), _states.end(),
                               [&](const PointerState& st) { return st.pointerId == s.pointerId; });
        if (it == _states.end()) {
            PointerState st;
            st.pointerId = s.pointerId;
            // Starting at the sample's own position makes the first delta zero instead of a jump
            // from the origin.
            st.position = s.position;
            _states.push_back(st);
            // Taken again because push_back may reallocate the vector and invalidate iterators.
            it = _states.end() - 1;
        }
        ProcessOne(s, *it, targets, out);
        // Erased after routing, since the release still needs the state. A finger that is down
        // again at the end of the frame (held) keeps its entry, as does the mouse.
        if (s.isTouch && s.released && !s.held) {
            _states.erase(it);
        }
    }
}

void PointerRouter::ProcessOne(const PointerSample& s, PointerState& st, PointerTargets& targets,
                               std::vector<PointerEvent>& out) {
    const PointerTargetId hit = targets.Raycast(s.position);
    const Vector2 delta = s.position - st.position;
    auto emit = [&](PointerEventType type, PointerTargetId target) {
        // Target 0 is ignored, so a HandlerFor result can be passed straight in, as the scroll
        // step does.
        if (target == 0) {
            return;
        }
        PointerEvent e;
        e.type = type;
        e.target = target;
        e.pointerId = s.pointerId;
        e.position = s.position;
        e.delta = delta;
        e.pressPosition = st.pressPosition;
        e.hit = hit;
        e.scroll = s.scroll;
        out.push_back(e);
    };

    // Hover first, so a touch enters its target before pressing it.
    PointerTargetId hover = HandlerFor(targets, hit, PointerEventType::Enter);
    // The fallback tracks targets that handle only Exit. That is also why Enter and Exit each
    // check Handles before being sent.
    if (hover == 0) {
        hover = HandlerFor(targets, hit, PointerEventType::Exit);
    }
    if (hover != st.hover) {
        if (st.hover != 0 && targets.Handles(st.hover, PointerEventType::Exit)) {
            emit(PointerEventType::Exit, st.hover);
        }
        st.hover = hover;
        if (hover != 0 && targets.Handles(hover, PointerEventType::Enter)) {
            emit(PointerEventType::Enter, hover);
        }
    }

    if (s.pressed) {
        st.pressPosition = s.position;
        st.dragging = false;
        st.eligibleForClick = true;
        PointerTargetId press = HandlerFor(targets, hit, PointerEventType::Down);
        if (press != 0) {
            emit(PointerEventType::Down, press);
        } else {
            // A target that handles Click but not Down still becomes the press target; it just
            // gets no Down event.
            press = HandlerFor(targets, hit, PointerEventType::Click);
        }
        st.press = press;
        st.drag = HandlerFor(targets, hit, PointerEventType::Drag);
    }

    if (!s.pressed && s.held && !s.released && st.drag != 0) {
        // Squared lengths avoid a square root. With the threshold at 10, a move of (6, 8) gives
        // 100 >= 100 and starts the drag.
        if (!st.dragging &&
            (s.position - st.pressPosition).sqrMagnitude() >= dragThreshold * dragThreshold) {
            emit(PointerEventType::BeginDrag, st.drag);
            st.dragging = true;
            // When a scroll view takes over from a button inside it, the button gets Up now, and
            // clearing press stops a second Up or a Click at release. If press and drag are the
            // same target, it stays eligible and can still be clicked after a drag.
            if (st.press != st.drag) {
                if (st.press != 0 && targets.Handles(st.press, PointerEventType::Up)) {
                    emit(PointerEventType::Up, st.press);
                }
                st.press = 0;
                st.eligibleForClick = false;
            }
        }
        // Runs in the frame of BeginDrag as well, so the movement that crossed the threshold is
        // reported; a pointer held still sends no Drag.
        if (st.dragging && (delta.x != 0.0f || delta.y != 0.0f)) {
            emit(PointerEventType::Drag, st.drag);
        }
    }

    // The press step runs first, so a tap that starts and ends within one frame gets its Down, Up
    // and Click in a single pass.
    if (s.released) {
        if (st.press != 0) {
            if (targets.Handles(st.press, PointerEventType::Up)) {
                emit(PointerEventType::Up, st.press);
            }
            if (st.eligibleForClick &&
                HandlerFor(targets, hit, PointerEventType::Click) == st.press) {
                emit(PointerEventType::Click, st.press);
            }
        }
        if (st.dragging) {
            emit(PointerEventType::EndDrag, st.drag);
        }
        st.press = 0;
        st.drag = 0;
        st.dragging = false;
        st.eligibleForClick = false;
        // A lifted finger no longer hovers anything, so its target gets Exit after Up, Click and
        // EndDrag.
        if (s.isTouch && !s.held && st.hover != 0) {
            if (targets.Handles(st.hover, PointerEventType::Exit)) {
                emit(PointerEventType::Exit, st.hover);
            }
            st.hover = 0;
        }
    }

    if (s.scroll.x != 0.0f || s.scroll.y != 0.0f) {
        emit(PointerEventType::Scroll, HandlerFor(targets, hit, PointerEventType::Scroll));
    }
    // Stored last, as the base for the next frame's delta.
    st.position = s.position;
}

}  // namespace engine
