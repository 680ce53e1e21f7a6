// The UI widget layer's public header.
//
//   RectTransform   screen rectangle: anchors, pivot, anchored position, size (RectTransform.h)
//   Canvas          a UI root drawn over the 3D view, scaled to 1280×720 (Canvas.h)
//   CanvasGroup     fades and blocks a subtree; RectMask clips one
//   Image, RawImage, Text   graphics (UiGraphics.h); Sprite and atlases (Sprite.h)
//   Button, Toggle, Slider, ScrollRect (Controls.h), Dropdown (Dropdown.h),
//   InputField (InputField.h)
//   pointer handler interfaces and UiEvent (PointerEvents.h); routing rules (PointerRouter.h)
//   WidgetSystem    layout, drawing and pointer routing each frame (WidgetSystem.h)
//   Font, TextLayout, RectLayout   the plain-data layers under them
//
// Conventions: canvas units are pixels of the 1280×720 reference screen; screen points are
// window pixels with the origin at the bottom-left, y up (as the input layer reports them);
// parts of a widget are found by child name ("text", "icon", "value", "bar") with
// SceneObject::FindChild; visible means the object is active and its canvas enabled.
#pragma once

#include "engine/widgets/Canvas.h"
#include "engine/widgets/Controls.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Font.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/PointerEvents.h"
#include "engine/widgets/PointerRouter.h"
#include "engine/widgets/RectLayout.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextLayout.h"
#include "engine/widgets/UiGraphics.h"
#include "engine/widgets/Utf8.h"
#include "engine/widgets/WidgetSystem.h"
