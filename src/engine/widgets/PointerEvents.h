// What widgets and game components implement to hear the pointer, and the small event type
// widgets raise. A component implements any of the handler interfaces; the widget system
// sends each routed event to every live component of the target object that implements it
// (see PointerRouter.h for who the target is).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/widgets/PointerRouter.h"

namespace engine {

class SceneObject;

struct PointerEventData {
    int pointerId = kMousePointerId;   // the mouse, or a finger id
    Vector2 position;                  // screen pixels, origin bottom-left
    Vector2 delta;                     // movement since the last frame, pixels
    Vector2 pressPosition;             // where the press began
    Vector2 scrollDelta;               // wheel steps
    SceneObject* hitObject = nullptr;  // the raycast target under the pointer, if any
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    // To the target that got the down, wherever the pointer is released.
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    // Pressed and released over the same target.
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) { (void)e; }
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual void OnEndDrag(const PointerEventData& e) { (void)e; }
};
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& e) = 0;
};

// A list of listeners called in order; listeners added or removed during a call take effect
// from the next call.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener f) { _listeners.push_back(std::move(f)); }
    void RemoveAllListeners() { _listeners.clear(); }
    std::size_t listenerCount() const { return _listeners.size(); }
    void Invoke(Args... args) const {
        const std::vector<Listener> copy = _listeners;
        for (const Listener& f : copy) {
            f(args...);
        }
    }

private:
    std::vector<Listener> _listeners;
};

}  // namespace engine
