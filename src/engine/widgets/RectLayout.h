// The maths of screen rectangles, on plain values: where a rectangle sits inside its parent's
// from its anchors, pivot, anchored position and size, and how a canvas scales to its
// reference resolution. Units are canvas units; a canvas maps them to screen pixels.
#pragma once

#include <cstdint>

#include "engine/math/Math.h"

namespace engine {

struct RectPlacement {
    // Fractions of the parent's rectangle the corners are tied to ((0,0) bottom-left).
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    // The rectangle's own reference point, as a fraction of its size.
    Vector2 pivot{0.5f, 0.5f};
    // Offset of the pivot from the anchors' reference point.
    Vector2 anchoredPosition;
    // Size added to the anchors' span (the whole size when both anchors coincide).
    Vector2 sizeDelta{100.0f, 100.0f};
};

struct RectPlacementResult {
    Rect rect;              // in the rectangle's own space: the pivot at the origin
    Vector2 localPosition;  // the pivot in the parent's space (the parent's pivot at its origin)
};

// `parentRect` is the parent's rectangle in its own space.
RectPlacementResult PlaceRect(const RectPlacement& p, const Rect& parentRect);
// The anchored position that puts the pivot at `localPosition` of the parent's space.
Vector2 AnchoredPositionFor(const RectPlacement& p, const Rect& parentRect, Vector2 localPosition);

enum class CanvasScaleMode : std::uint8_t {
    ConstantPixelSize,  // one unit is one pixel times scaleFactor
    ScaleWithScreenSize,
    // The reference resolution scaled to fit inside the screen (the smaller of the two
    // ratios): nothing authored for it is cut off on a narrower (4:3) or wider (21:9) screen.
    Expand,
};

// Units-to-pixels factor of a canvas scaled to `reference`: match 0 follows the width, 1 the
// height, values between blend the two logarithmically (so 0.5 splits the difference of a
// wider or taller screen evenly).
float CanvasScaleFactor(Vector2 screen, Vector2 reference, float matchWidthOrHeight);
// Units-to-pixels factor of an Expand canvas: the reference fits inside the screen.
float CanvasExpandFactor(Vector2 screen, Vector2 reference);

}  // namespace engine
