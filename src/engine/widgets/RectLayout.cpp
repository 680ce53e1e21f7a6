/*
 * Computes rectangle placement and canvas scale from plain values, with no state kept between
 * calls.
 */
#include "engine/widgets/RectLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The point between the two anchors, at the pivot's fraction of their span, in the parent's space.
// PlaceRect adds the offset to it and AnchoredPositionFor subtracts it, so the two stay inverse.
Vector2 AnchorReference(const RectPlacement& p, const Rect& parent) {
    const Vector2 a{p.anchorMin.x + (p.anchorMax.x - p.anchorMin.x) * p.pivot.x,
                    p.anchorMin.y + (p.anchorMax.y - p.anchorMin.y) * p.pivot.y};
    return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

}  // namespace

RectPlacementResult PlaceRect(const RectPlacement& p, const Rect& parentRect) {
    // A parent 800 wide with anchors 0 to 1 and sizeDelta -20 gives 780; a centred pivot then puts
    // rect.x at -390.
    const Vector2 size{parentRect.width * (p.anchorMax.x - p.anchorMin.x) + p.sizeDelta.x,
                       parentRect.height * (p.anchorMax.y - p.anchorMin.y) + p.sizeDelta.y};
    RectPlacementResult r;
    r.rect = Rect(-p.pivot.x * size.x, -p.pivot.y * size.y, size.x, size.y);
    r.localPosition = AnchorReference(p, parentRect) + p.anchoredPosition;
    return r;
}

Vector2 AnchoredPositionFor(const RectPlacement& p, const Rect& parentRect, Vector2 localPosition) {
    return localPosition - AnchorReference(p, parentRect);
}

float CanvasScaleFactor(Vector2 screen, Vector2 reference, float matchWidthOrHeight) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) {
        return 1.0f;
    }
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes opposite ratios cancel: 2 and 0.5 at match 0.5 give 1, where a
    // plain average gives 1.25.
    const float w = std::log2(screen.x / reference.x);
    const float h = std::log2(screen.y / reference.y);
    return std::exp2(w + (h - w) * m);
}

float CanvasExpandFactor(Vector2 screen, Vector2 reference) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) {
        return 1.0f;
    }
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

}  // namespace engine
