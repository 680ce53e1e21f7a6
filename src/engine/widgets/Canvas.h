// Canvases, group faders and rectangle masks.
//
// A canvas is the root of a UI tree drawn as a screen-space overlay after the 3D cameras. Its
// rectangle covers the screen: in ScaleWithScreenSize mode it is the reference resolution
// (1280×720 by default) stretched to the screen's aspect, so layouts authored for 1280×720
// keep their proportions at any size. Disabling the canvas component hides its tree and takes
// it out of pointer routing. Canvases draw in ascending sortOrder (ties in scene order); a
// canvas inside another one draws with it unless it sets overrideSorting (pop-ups).
#pragma once

#include "engine/scene/Scene.h"
#include "engine/widgets/RectLayout.h"

namespace engine {

class Canvas : public Component {
public:
    int sortOrder = 0;
    bool overrideSorting = false;  // nested canvases: draw at their own sortOrder
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;  // ConstantPixelSize

    static void DescribeFields(FieldTable& t);

    // Not nested in another canvas.
    bool isRootCanvas() const;
    // The root canvas above (itself when it is one).
    Canvas* rootCanvas();
    // Canvas units to pixels, as of the last layout.
    float scale();
    // The canvas of an object: its own, or else the one of the object's root.
    static Canvas* Of(const SceneObject& object);
    // The nearest canvas at or above an object.
    static Canvas* Above(const SceneObject& object);

    void OnEnable() override;
    void OnDisable() override;

    // The world's live canvases (enabled, active), in the order they became live.
    static const std::vector<Canvas*>& live(World& world);

private:
    friend class WidgetSystem;
    float _scale = 1.0f;
    std::uint64_t _order = 0;
};

// Fades and blocks a whole subtree: alpha multiplies every graphic below; blocksRaycasts false
// lets the pointer through; interactable false disables every control below.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void DescribeFields(FieldTable& t);
    // Whether controls under an object may react (every group above allows it).
    static bool AllowsInteraction(const SceneObject& object);
};

// Cuts the drawing and the pointer hits of its subtree to its rectangle (scroll views).
class RectMask : public Component {
public:
    static void DescribeFields(FieldTable& t) { (void)t; }
};

}  // namespace engine

RS_ENUM_NAMES(engine::CanvasScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1},
              {"Expand", 2});
