/*
 * Turns pointer events into control state and writes that state to graphics and rectangles.
 * Handlers change counters or values, and OnUiLayout then derives tints, check marks, anchors and
 * the scroll clamp from them, so fields written directly are picked up at the next layout. Toggle
 * and Slider setters also run OnUiLayout themselves, before they notify, so listeners find the
 * visuals already updated. Setters ending in WithoutNotify, and the layout hooks, raise no change
 * event.
 */
#include "engine/widgets/Controls.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/UiGraphics.h"

namespace engine {

// --- Selectable ------------------------------------------------------------------------------

void Selectable::DescribeFields(FieldTable& t) {
    t.Add("interactable", &Selectable::interactable);
    t.Add("targetGraphic", &Selectable::targetGraphic);
    t.Add("normalColor", &Selectable::normalColor);
    t.Add("highlightedColor", &Selectable::highlightedColor);
    t.Add("pressedColor", &Selectable::pressedColor);
    t.Add("disabledColor", &Selectable::disabledColor);
}

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::AllowsInteraction(object());
}

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) {
        return g;
    }
    return GetComponent<Graphic>();
}

void Selectable::OnPointerDown(const PointerEventData& e) {
    (void)e;
    ++_pressed;
}

void Selectable::OnPointerUp(const PointerEventData& e) {
    (void)e;
    // Held at zero because OnDisable clears the counts, and a release arriving after that would
    // otherwise make them negative and swallow the next press.
    _pressed = std::max(0, _pressed - 1);
}

void Selectable::OnPointerEnter(const PointerEventData& e) {
    (void)e;
    ++_hovered;
}

void Selectable::OnPointerExit(const PointerEventData& e) {
    (void)e;
    _hovered = std::max(0, _hovered - 1);
}

// A disabled control may miss the matching exit or release, so both counts start afresh instead of
// leaving it stuck highlighted or pressed.
void Selectable::OnDisable() {
    _hovered = 0;
    _pressed = 0;
}

void Selectable::OnUiLayout() {
    Graphic* g = graphic();
    if (g == nullptr) {
        return;
    }
    // The order sets the priority: disabled beats pressed, and pressed beats hovered.
    if (!IsInteractable()) {
        g->SetTint(disabledColor);
    } else if (_pressed > 0) {
        g->SetTint(pressedColor);
    } else if (_hovered > 0) {
        g->SetTint(highlightedColor);
    } else {
        g->SetTint(normalColor);
    }
}

// --- Button ----------------------------------------------------------------------------------

void Button::OnPointerClick(const PointerEventData& e) {
    (void)e;
    if (IsInteractable()) {
        onClick.Invoke();
    }
}

// --- Toggle ----------------------------------------------------------------------------------

void Toggle::DescribeFields(FieldTable& t) {
    Selectable::DescribeFields(t);
    t.Add("isOn", &Toggle::isOn);
    t.Add("graphic", &Toggle::graphic);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    OnUiLayout();
}

// Setting the current state again is silent, so a listener may call back with the same value
// without looping.
void Toggle::SetIsOn(bool on) {
    if (on == isOn) {
        return;
    }
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData& e) {
    (void)e;
    if (IsInteractable()) {
        SetIsOn(!isOn);
    }
}

void Toggle::OnUiLayout() {
    Selectable::OnUiLayout();
    // Here graphic is Toggle's own check mark field, which hides Selectable::graphic(); the tint
    // applied by the base call still goes to the base's target.
    if (Graphic* g = graphic.get()) {
        g->SetEnabled(isOn);
    }
}

// --- Slider ----------------------------------------------------------------------------------

void Slider::DescribeFields(FieldTable& t) {
    Selectable::DescribeFields(t);
    t.Add("fillRect", &Slider::fillRect);
    t.Add("handleRect", &Slider::handleRect);
    t.Add("direction", &Slider::direction);
    t.Add("minValue", &Slider::minValue);
    t.Add("maxValue", &Slider::maxValue);
    t.Add("wholeNumbers", &Slider::wholeNumbers);
    t.Add("value", &Slider::value);
}

// The bounds are sorted first because std::clamp needs low before high, while minValue may be the
// larger one. With wholeNumbers and a range of 0 to 10, 3.6 becomes 4.
float Slider::Clamp(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) {
    value = Clamp(v);
    OnUiLayout();
}

void Slider::SetValue(float v) {
    const float old = value;
    SetValueWithoutNotify(v);
    // Compares the stored result rather than the request, so dragging within one whole-number
    // step, or past an end already reached, raises no event.
    if (value != old) {
        onValueChanged.Invoke(value);
    }
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero, so it counts as the start.
    if (maxValue == minValue) {
        return 0.0f;
    }
    // Also works for a reversed range: with minValue 10, maxValue 0 and value 7 this gives -3 /
    // -10 = 0.3, and SetNormalizedValue(0.3) leads back to 7.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::SetFromPointer(Vector2 screen) {
    // The track is the fill's parent when there is a fill, else the slider itself.
    RectTransform* track = nullptr;
    if (RectTransform* f = fillRect.get()) {
        // The fill itself cannot serve as the track, since its anchors move with the value.
        track = f->parentRect();
    }
    if (track == nullptr) {
        track = GetComponent<RectTransform>();
    }
    if (track == nullptr) {
        return;
    }
    const Rect r = track->rect();
    // The pointer is brought into the track's own space, where rect() is measured. For x from -100
    // to 100 and a pointer at 50, left to right gives 150 / 200 = 0.75 and right to left gives
    // 0.25. A pointer beyond the track gives a fraction outside 0..1, which SetNormalizedValue
    // clamps.
    const Vector2 l = track->ScreenToLocal(screen);
    float n = 0.0f;
    switch (direction) {
        case SliderDirection::LeftToRight:
            n = r.width > 0 ? (l.x - r.xMin()) / r.width : 0.0f;
            break;
        case SliderDirection::RightToLeft:
            n = r.width > 0 ? (r.xMax() - l.x) / r.width : 0.0f;
            break;
        case SliderDirection::BottomToTop:
            n = r.height > 0 ? (l.y - r.yMin()) / r.height : 0.0f;
            break;
        case SliderDirection::TopToBottom:
            n = r.height > 0 ? (r.yMax() - l.y) / r.height : 0.0f;
            break;
    }
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // The base counts the press even when the slider is not interactable, which keeps it paired
    // with the later release.
    Selectable::OnPointerDown(e);
    if (IsInteractable()) {
        SetFromPointer(e.position);
    }
}

void Slider::OnDrag(const PointerEventData& e) {
    if (IsInteractable()) {
        SetFromPointer(e.position);
    }
}

void Slider::OnUiLayout() {
    Selectable::OnUiLayout();
    // Code may have changed value or its limits directly, so the value is brought back into range
    // here, without an event.
    value = Clamp(value);
    const float n = normalizedValue();
    const bool horizontalAxis =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = horizontalAxis ? 0 : 1;
    // Writes only the component along the slider's axis, leaving the anchors across it as they
    // were laid out.
    auto set = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    // At n = 0.25 the fill spans anchors 0 to 0.25, or 0.75 to 1 when reversed, so it grows from
    // the end where the value starts.
    if (RectTransform* f = fillRect.get()) {
        Vector2 mn = f->anchorMin;
        Vector2 mx = f->anchorMax;
        set(mn, reversed ? 1.0f - n : 0.0f);
        set(mx, reversed ? 1.0f : n);
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (RectTransform* h = handleRect.get()) {
        Vector2 mn = h->anchorMin;
        Vector2 mx = h->anchorMax;
        // Both handle anchors get the same position, so the handle keeps its size along the axis
        // instead of stretching.
        const float at = reversed ? 1.0f - n : n;
        set(mn, at);
        set(mx, at);
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

// --- ScrollRect ------------------------------------------------------------------------------

void ScrollRect::DescribeFields(FieldTable& t) {
    t.Add("content", &ScrollRect::content);
    t.Add("viewport", &ScrollRect::viewport);
    t.Add("horizontal", &ScrollRect::horizontal);
    t.Add("vertical", &ScrollRect::vertical);
    t.Add("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.get()) {
        return v;
    }
    return GetComponent<RectTransform>();
}

// Gives both boxes in the viewport's space, or two empty ones when either rectangle is missing.
// Only the content's local position is added; its rotation and scale play no part.
void ScrollRect::Bounds(Rect& view, Rect& contentBox) const {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (v == nullptr || c == nullptr) {
        view = contentBox = Rect();
        return;
    }
    view = v->rect();
    // The content's rectangle in the viewport's space (the content is the viewport's child,
    // or at least placed in the same units).
    const Rect cr = c->rect();
    const Vector3 lp = c->transform().localPosition();
    contentBox = Rect(cr.x + lp.x, cr.y + lp.y, cr.width, cr.height);
}

// Finds the smallest shift that leaves no gap at a view edge, then applies it on the enabled axes
// only. With a view from 0 to 100 and content from 20 to 320, the x shift is -20; content from
// -220 to 80 gets +20.
void ScrollRect::Clamp() {
    RectTransform* c = content.get();
    if (c == nullptr || View() == nullptr) {
        return;
    }
    // Must precede Bounds, which reads the content's rectangle and local position.
    c->Apply();
    Rect view;
    Rect box;
    Bounds(view, box);
    Vector2 shift;
    // Content larger than the view stays over it; smaller content keeps to its top-left.
    if (box.width > view.width) {
        shift.x = box.xMin() > view.xMin()
                      ? view.xMin() - box.xMin()
                      : (box.xMax() < view.xMax() ? view.xMax() - box.xMax() : 0);
    } else {
        shift.x = view.xMin() - box.xMin();
    }
    // Y points up, so the top edge is yMax, and smaller content is aligned by it.
    if (box.height > view.height) {
        shift.y = box.yMax() < view.yMax()
                      ? view.yMax() - box.yMax()
                      : (box.yMin() > view.yMin() ? view.yMin() - box.yMin() : 0);
    } else {
        shift.y = view.yMax() - box.yMax();
    }
    if (!horizontal) {
        shift.x = 0;
    }
    if (!vertical) {
        shift.y = 0;
    }
    if (shift.x != 0 || shift.y != 0) {
        c->SetAnchoredPosition(c->anchoredPosition + shift);
    }
}

void ScrollRect::MoveBy(Vector2 delta) {
    RectTransform* c = content.get();
    if (c == nullptr) {
        return;
    }
    if (!horizontal) {
        delta.x = 0;
    }
    if (!vertical) {
        delta.y = 0;
    }
    c->SetAnchoredPosition(c->anchoredPosition + delta);
    Clamp();
    // Sent after clamping, so listeners get the position really reached; it is sent even when the
    // clamp cancelled the whole move.
    onValueChanged.Invoke(normalizedPosition());
}

// No start point is needed, since OnDrag moves by each event's delta.
void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    (void)e;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    Canvas* canvas = Canvas::Above(object());
    // Pointer deltas are in pixels and anchored positions in canvas units: 30 pixels at scale 1.5
    // move the content by 20. Without a canvas or a positive scale, the delta is used as it is.
    const float s = canvas ? canvas->scale() : 1.0f;
    MoveBy(e.delta / (s > 0 ? s : 1.0f));
}

void ScrollRect::OnScroll(const PointerEventData& e) {
    // Wheel steps away from the user scroll the content down the page (it moves up).
    MoveBy(Vector2(e.scrollDelta.x, -e.scrollDelta.y) * scrollSensitivity);
}

// Content or viewport may have been resized since the last pass, so the limits are enforced again.
void ScrollRect::OnUiLayout() {
    Clamp();
}

Vector2 ScrollRect::normalizedPosition() const {
    if (content.get() == nullptr || View() == nullptr) {
        return {};
    }
    Rect view;
    Rect box;
    Bounds(view, box);
    // The hidden length on each axis. A 200-unit view at yMin 0 over 500-unit content with yMin
    // -300 gives 300 / 300 = 1, the top. Content that fits reports (0, 1), matching the top-left
    // corner where Clamp holds it.
    const float rx = box.width - view.width;
    const float ry = box.height - view.height;
    return {rx > 0 ? (view.xMin() - box.xMin()) / rx : 0.0f,
            ry > 0 ? (view.yMin() - box.yMin()) / ry : 1.0f};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (c == nullptr || View() == nullptr) {
        return;
    }
    Rect view;
    Rect box;
    Bounds(view, box);
    const float rx = std::max(0.0f, box.width - view.width);
    const float ry = std::max(0.0f, box.height - view.height);
    // The inverse of normalizedPosition: p.y = 1 puts the content's bottom a full hidden length
    // below the view's bottom. When nothing is hidden this lines up the bottom edges, and the
    // Clamp below then moves the content to the top.
    const Vector2 want{view.xMin() - std::clamp(p.x, 0.0f, 1.0f) * rx,
                       view.yMin() - std::clamp(p.y, 0.0f, 1.0f) * ry};
    c->SetAnchoredPosition(c->anchoredPosition + (want - box.min()));
    Clamp();
}

}  // namespace engine
