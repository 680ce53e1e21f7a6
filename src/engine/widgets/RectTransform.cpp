/*
 * Ties a scene object's transform to anchor-based placement. The setters change the placement
 * fields and then call Apply, which computes the position with PlaceRect and writes it to the
 * transform. Sizes are never cached: rect() works them out from the parents on each call. The
 * screen methods treat world x and y as screen pixels.
 */
#include "engine/widgets/RectTransform.h"

#include <algorithm>

namespace engine {

void RectTransform::DescribeFields(FieldTable& t) {
    t.Add("anchorMin", &RectTransform::anchorMin);
    t.Add("anchorMax", &RectTransform::anchorMax);
    t.Add("pivot", &RectTransform::pivot);
    t.Add("anchoredPosition", &RectTransform::anchoredPosition);
    t.Add("sizeDelta", &RectTransform::sizeDelta);
}

RectTransform* RectTransform::parentRect() const {
    SceneObject* p = object().parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

// Recurses through the parents until one has no RectTransform above it; that one is placed in a
// default Rect.
Rect RectTransform::rect() const {
    const RectTransform* parent = parentRect();
    const Rect pr = parent ? parent->rect() : Rect();
    return PlaceRect(placement(), pr).rect;
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    anchoredPosition = p;
    Apply();
}

void RectTransform::SetSizeDelta(Vector2 s) {
    sizeDelta = s;
    Apply();
}

void RectTransform::SetWidth(float w) {
    const RectTransform* parent = parentRect();
    const float pw = parent ? parent->rect().width : 0.0f;
    // Solves PlaceRect's size formula for sizeDelta: a 200-wide parent with anchors 0.25 to 0.75
    // spans 100, so a width of 150 stores 50.
    sizeDelta.x = w - pw * (anchorMax.x - anchorMin.x);
    Apply();
}

void RectTransform::SetHeight(float h) {
    const RectTransform* parent = parentRect();
    const float ph = parent ? parent->rect().height : 0.0f;
    sizeDelta.y = h - ph * (anchorMax.y - anchorMin.y);
    Apply();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
    Apply();
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    Apply();
}

void RectTransform::Apply() {
    Transform& t = transform();
    const Vector3 lp = t.localPosition();
    const RectTransform* parent = parentRect();
    const Rect pr = parent ? parent->rect() : Rect();
    const RectPlacement p = placement();
    // Someone moved the transform since we last placed it: take that over.
    if (_hasWritten && (lp.x != _written.x || lp.y != _written.y)) {
        anchoredPosition = AnchoredPositionFor(p, pr, {lp.x, lp.y});
    }
    // Calls placement() again because anchoredPosition may just have changed, leaving p out of
    // date.
    const Vector2 pos = PlaceRect(placement(), pr).localPosition;
    // Writes only on a real change, and keeps z, which the layout does not control.
    if (pos.x != lp.x || pos.y != lp.y) {
        t.SetLocalPosition({pos.x, pos.y, lp.z});
    }
    _written = pos;
    _hasWritten = true;
}

void RectTransform::GetScreenCorners(Vector2 (&out)[4]) const {
    const Rect r = rect();
    const Matrix4x4& m = transform().localToWorldMatrix();
    const Vector3 c[4] = {{r.xMin(), r.yMin(), 0},
                          {r.xMin(), r.yMax(), 0},
                          {r.xMax(), r.yMax(), 0},
                          {r.xMax(), r.yMin(), 0}};
    for (int i = 0; i < 4; ++i) {
        const Vector3 w = m.MultiplyPoint3x4(c[i]);
        out[i] = {w.x, w.y};
    }
}

// The axis-aligned box around the four corners, so for a rotated rectangle it is larger than the
// rectangle itself.
Rect RectTransform::screenRect() const {
    Vector2 c[4];
    GetScreenCorners(c);
    Vector2 mn = c[0];
    Vector2 mx = c[0];
    for (const Vector2& p : c) {
        mn = Vector2::Min(mn, p);
        mx = Vector2::Max(mx, p);
    }
    return Rect::MinMax(mn.x, mn.y, mx.x, mx.y);
}

Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) const {
    // Uses the transform's own z, so the point lies at its depth before being converted.
    const Vector3 l = transform().worldToLocalMatrix().MultiplyPoint3x4(
        {screenPoint.x, screenPoint.y, transform().position().z});
    return {l.x, l.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const Rect r = rect();
    // Testing in local space keeps the check right for rotated or scaled rectangles. Points on the
    // edges count as inside.
    const Vector2 l = ScreenToLocal(screenPoint);
    return l.x >= r.xMin() && l.x <= r.xMax() && l.y >= r.yMin() && l.y <= r.yMax();
}

Vector2 RectTransform::screenPosition() const {
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

void RectTransform::SetScreenPosition(Vector2 screenPoint) {
    const Vector3 p = transform().position();
    transform().SetPosition({screenPoint.x, screenPoint.y, p.z});
    // Once an earlier Apply has set _hasWritten, this one sees the moved transform and converts
    // its position into anchoredPosition.
    Apply();
}

}  // namespace engine
