// Controls: buttons, toggles, sliders and scroll views. Each reacts to the pointer through the
// handler interfaces of PointerEvents.h and reports through UiEvent listeners, which game code
// adds when its objects wake (onClick.AddListener([this] { ... })).
#pragma once

#include <string>

#include "engine/scene/Scene.h"
#include "engine/widgets/PointerEvents.h"

namespace engine {

class Graphic;
class RectTransform;

// Called by the widget system's layout pass, before the object's children are placed.
class UiLayoutHook {
public:
    virtual ~UiLayoutHook() = default;
    virtual void OnUiLayout() = 0;
};

// Base of the controls: interactable flag and a colour tint of the target graphic that
// follows hover, press and disabled states.
class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public UiLayoutHook {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // none: the object's own graphic
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    static void DescribeFields(FieldTable& t);

    // interactable, and no group above forbids it.
    bool IsInteractable() const;
    bool isPointerInside() const { return _hovered > 0; }
    bool isPressed() const { return _pressed > 0; }
    Graphic* graphic() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnUiLayout() override;
    void OnDisable() override;

private:
    int _hovered = 0;  // pointers over it
    int _pressed = 0;  // pointers holding it
};

class Button : public Selectable, public PointerClickHandler {
public:
    UiEvent<> onClick;

    static void DescribeFields(FieldTable& t) { Selectable::DescribeFields(t); }
    void OnPointerClick(const PointerEventData& e) override;
};

class Toggle : public Selectable, public PointerClickHandler {
public:
    bool isOn = false;
    Ref<Graphic> graphic;  // the check mark, enabled exactly while on
    UiEvent<bool> onValueChanged;

    static void DescribeFields(FieldTable& t);
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData& e) override;
    void OnUiLayout() override;
};

enum class SliderDirection : std::uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue, set by pressing or dragging anywhere on the slider.
// fillRect stretches from the start to the value; handleRect sits at the value.
class Slider : public Selectable, public DragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    float value = 0.0f;
    UiEvent<float> onValueChanged;

    static void DescribeFields(FieldTable& t);
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnUiLayout() override;

private:
    float Clamp(float v) const;
    void SetFromPointer(Vector2 screen);
};

// A scrolling window: dragging or the wheel moves `content` inside `viewport` (the object's
// own rectangle when none), kept within its bounds. Put a RectMask on the viewport to clip.
class ScrollRect : public Component, public DragHandler, public ScrollHandler, public UiLayoutHook {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 30.0f;  // canvas units per wheel step
    UiEvent<Vector2> onValueChanged;

    static void DescribeFields(FieldTable& t);
    // 0..1 per axis: (0, 0) shows the content's bottom-left, (0, 1) its top-left.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;
    void OnUiLayout() override;

private:
    RectTransform* View() const;
    void MoveBy(Vector2 delta);
    void Clamp();
    // The range of content offsets, in the viewport's space.
    void Bounds(Rect& view, Rect& contentBox) const;
};

}  // namespace engine

RS_ENUM_NAMES(engine::SliderDirection, {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2},
              {"TopToBottom", 3});
