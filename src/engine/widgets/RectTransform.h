// Screen rectangles: the placement of a UI object inside its parent's rectangle. Rotation and
// scale are the object's own transform's; the rectangle writes the transform's local x and y
// (its pivot in the parent's space), so every UI transform's world matrix maps its local
// units to screen pixels and transform().position is a screen point.
//
// Moving the transform directly (transform().SetPosition(screenPoint)) is allowed: the next
// layout takes the new place over into anchoredPosition.
#pragma once

#include "engine/scene/Scene.h"
#include "engine/widgets/RectLayout.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};

    static void DescribeFields(FieldTable& t);

    // The parent's rectangle component, if the parent has one.
    RectTransform* parentRect() const;
    // The rectangle in its own space (pivot at the origin), canvas units.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    float width() const { return rect().width; }
    float height() const { return rect().height; }
    void SetAnchoredPosition(Vector2 p);
    void SetSizeDelta(Vector2 s);
    // Changes sizeDelta so the rectangle gets this width or height under its anchors.
    void SetWidth(float w);
    void SetHeight(float h);
    void SetAnchors(Vector2 min, Vector2 max);
    // Stretches to fill the parent (anchors 0..1, no size delta, no offset).
    void Stretch();

    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetScreenCorners(Vector2 (&out)[4]) const;
    // The screen-space bounding box of the corners.
    Rect screenRect() const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // A screen point in the rectangle's own space (pivot at the origin).
    Vector2 ScreenToLocal(Vector2 screenPoint) const;
    Vector2 screenPosition() const;
    void SetScreenPosition(Vector2 screenPoint);

    // Writes the transform's local x and y from the placement (the layout pass does this for
    // every rectangle each frame; setters do it at once).
    void Apply();
    RectPlacement placement() const {
        return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta};
    }

private:
    Vector2 _written;
    bool _hasWritten = false;
};

}  // namespace engine
