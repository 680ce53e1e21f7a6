// The drag stick with its auto-run mode, the flight-speed throttle, and a diagnostic text of
// the touches. The stick and throttle write the Speed, Horizontal and Vertical keys.
#pragma once

#include "game/core/UIElement.h"

namespace game {

// On the knob; the knob's parent is the stick's area, which holds the run marks "runIcon"
// and "runArrow".
class Joystick : public engine::Component,
                 public engine::PointerDownHandler,
                 public engine::PointerUpHandler,
                 public engine::DragHandler {
public:
    static inline engine::Active<Joystick> active;

    engine::Ref<engine::Image> image;  // the knob's
    engine::Ref<engine::Image> runIcon;
    engine::Ref<engine::Image> runArrow;
    engine::Color autoRunColor{1.0f, 0.75f, 0.2f, 1.0f};

    static void DescribeFields(engine::FieldTable& t);

    bool visibility() const;
    void SetVisibility(bool value);
    float speed() const { return _speed; }
    engine::Vector3 direction() const { return _direction; }
    bool autoMoving() const;
    void SetAutoMoving(bool value);
    float maxMovementRange() const { return _maxMovementRange; }
    float minMovementRange() const { return _minMovementRange; }
    engine::Vector3 startPosition() const { return _startPosition; }

    // Speed and direction from a knob position (screen pixels), written into the keys.
    void UpdateVirtualAxes(engine::Vector3 value);
    void ShowAutoRun(bool value);
    void SetAutoRunColor(const engine::Color& color);
    // Full speed straight ahead until the stick is touched again.
    void AutoRunStart();
    void AutoRunStop();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;

private:
    engine::SceneObject* area() const;
    void MoveKnob(engine::Vector3 screenPoint);

    float _speed = 0.0f;
    float _maxMovementRange = 0.0f;
    float _minMovementRange = 0.0f;
    engine::Vector3 _direction;
    engine::Vector3 _startPosition;
    engine::Ref<engine::Image> _areaImage;
    engine::Ref<engine::RectTransform> _areaRect;
};

// The flight-speed control: full demand except when diving low, and the movement direction
// kept at the authored one.
class Throttle : public UIElement {
public:
    static inline engine::Active<Throttle> active;

    engine::Vector2 direction{0.0f, 1.0f};
    engine::Ref<engine::Slider> slider;
    float minSpeed = 0.0f;
    float maxSpeed = 1.0f;
    float startSpeed = 1.0f;

    static void DescribeFields(engine::FieldTable& t);

    float speed() const;
    // The speed demand: 0 once the match is completed, 0.5 while lower than half the map's
    // maximum height with the nose within 75° of straight down, otherwise 1.
    static float SpeedDemand(bool matchCompleted, float height, float maxHeight,
                             engine::Vector3 forward);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

// Keeps its object only on a touch device. On a desktop the on-screen controls go before they
// wake, so no key is bound to a button there and the keyboard and mouse drive every key.
class TouchOnly : public engine::Component {
public:
    void Awake() override;
};

// Lists the touches of the frame (the last one shown), or "- - -" without any.
class TouchTesting : public engine::Component {
public:
    engine::Ref<engine::Text> text;

    static void DescribeFields(engine::FieldTable& t) { t.Add("text", &TouchTesting::text); }
    void Awake() override;
    void Update() override;
};

}  // namespace game
