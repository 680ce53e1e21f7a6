/*
 * Turns a dragged stick and a throttle into values of the Speed, Horizontal and Vertical keys. The
 * stick measures how far its knob stands from the rest position: the length gives the speed and
 * the unit vector the direction. Start must record the rest position and range before a drag means
 * anything. Auto-run parks the knob at full forward, and drags and releases are then ignored until
 * a new press ends it. Stick and throttle write the same keys, so the later write in a frame
 * stands. Two small helpers print touches and switch off touch-only objects.
 */
#include "game/input/TouchControls.h"

#include <fmt/format.h>

#include "game/core/App.h"
#include "game/input/InputManager.h"
#include "game/input/InputRoute.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

// The dead zone is this share of the maximum range.
constexpr float kDeadZone = 0.125f;
// Measured from straight down, in degrees: 0 is a vertical dive and 90 is level flight.
constexpr float kDiveAngle = 75.0f;

// A key absent from the current key table is skipped without an error.
void SetKeyAxis(Key key, float value) {
    if (auto k = InputManager::GetKey(key)) {
        k->SetAxis(value);
    }
}

std::string_view PhaseName(engine::TouchPhase phase) {
    switch (phase) {
        case engine::TouchPhase::Began:
            return "Began";
        case engine::TouchPhase::Moved:
            return "Moved";
        case engine::TouchPhase::Stationary:
            return "Stationary";
        case engine::TouchPhase::Ended:
            return "Ended";
        case engine::TouchPhase::Canceled:
            return "Canceled";
    }
    return {};
}

std::string VectorText(Vector2 v) {
    return fmt::format("({:.1f}, {:.1f})", v.x, v.y);
}

}  // namespace

// --- Joystick --------------------------------------------------------------------------------

void Joystick::DescribeFields(engine::FieldTable& t) {
    t.Add("autoRunColor", &Joystick::autoRunColor);
}

// The function captures nothing and looks up the active stick on each call, so it follows a
// replacement stick and reports hidden when there is none.
void Joystick::Awake() {
    active.Set(this);
    image = GetComponent<engine::Image>();
    // The desktop update follows the stick's axes only while it is shown.
    InputManager::joystickVisible() = [] { return active != nullptr && active->visibility(); };
}

void Joystick::OnDestroy() {
    // A newer stick may have taken over before this one is destroyed; its registration and its
    // visibility function must then stay.
    if (active == this) {
        active.Reset();
        InputManager::joystickVisible() = nullptr;
    }
}

engine::SceneObject* Joystick::area() const {
    return object().parent();
}

// Has to run before the first drag: it stores the knob's untouched position, from which all later
// offsets are measured.
void Joystick::Start() {
    _startPosition = transform().position();
    if (engine::SceneObject* a = area()) {
        _areaImage = a->GetComponent<engine::Image>();
        _areaRect = a->GetComponent<engine::RectTransform>();
        if (engine::SceneObject* o = a->FindChild("runIcon")) {
            runIcon = o->GetComponent<engine::Image>();
        }
        if (engine::SceneObject* o = a->FindChild("runArrow")) {
            runArrow = o->GetComponent<engine::Image>();
        }
    }
    if (const engine::Image* mark = runIcon.get()) {
        // Half the distance from knob to run icon: an icon 200 pixels away gives a range of 100
        // and, at 0.125, a dead zone of 12.5. Without the icon the range stays 0, so the knob
        // cannot leave its place and the axes stay at zero.
        _maxMovementRange = Vector3::Distance(_startPosition, mark->transform().position()) * 0.5f;
    }
    _minMovementRange = _maxMovementRange * kDeadZone;
    ShowAutoRun(false);
}

bool Joystick::visibility() const {
    const engine::SceneObject* a = area();
    return a != nullptr && a->activeInHierarchy();
}

void Joystick::SetVisibility(bool value) {
    if (engine::SceneObject* a = area()) {
        a->SetActive(value);
    }
}

// The mode is kept in the AutoMoving key and not in the stick, so other code can switch it through
// the key table and the stick obeys.
bool Joystick::autoMoving() const {
    return InputManager::GetKeyActive(Key::AutoMoving);
}

void Joystick::SetAutoMoving(bool value) {
    if (auto k = InputManager::GetKey(Key::AutoMoving)) {
        k->SetActive(value);
    }
}

void Joystick::MoveKnob(Vector3 screenPoint) {
    transform().SetPosition(screenPoint);
}

void Joystick::OnDrag(const engine::PointerEventData& e) {
    if (autoMoving()) {
        return;
    }
    const Vector2 start(_startPosition.x, _startPosition.y);
    // A pointer 300 pixels away with a range of 100 puts the knob 100 pixels out in the same
    // direction, so the speed cannot pass 1 by dragging.
    const Vector2 offset = Vector2::ClampMagnitude(e.position - start, _maxMovementRange);
    MoveKnob(Vector3(start.x + offset.x, start.y + offset.y, _startPosition.z));
    // Elsewhere the drag moves only the picture; the keys are not written from here.
    if (App::isMobilePlatform()) {
        UpdateVirtualAxes(transform().position());
    }
}

void Joystick::OnPointerDown(const engine::PointerEventData& e) {
    (void)e;
    // Must be cleared at the press, since OnDrag and OnPointerUp do nothing while it is set. Knob
    // and axes keep their auto-run values until the first drag or the release.
    SetAutoMoving(false);
    ShowAutoRun(true);
    SetAutoRunColor(engine::Color::white());
}

void Joystick::OnPointerUp(const engine::PointerEventData& e) {
    (void)e;
    // Auto-run can be started while the finger is still down; this release must not pull the knob
    // back to the centre.
    if (autoMoving()) {
        return;
    }
    ShowAutoRun(false);
    MoveKnob(_startPosition);
    if (App::isMobilePlatform()) {
        UpdateVirtualAxes(transform().position());
    }
}

// With a range of 100, an offset of (30, 40) has length 50 and gives speed 0.5 and direction (0.6,
// 0.8). An offset of 10 lies inside the dead zone of 12.5 and gives zero for both. Speed is not
// rescaled past the dead zone, so it starts just above 0.125.
void Joystick::UpdateVirtualAxes(Vector3 value) {
    Vector3 d = value - _startPosition;
    d.z = 0.0f;
    const float length = d.magnitude();
    // The second test prevents a division by zero when Start found no run icon.
    if (length > _minMovementRange && _maxMovementRange > 0.0f) {
        _speed = length / _maxMovementRange;
        _direction = d.normalized();
    } else {
        _speed = 0.0f;
        _direction = Vector3::zero();
    }
    // Written in the dead zone as well, so that a centred stick clears the values of the last
    // drag.
    SetKeyAxis(Key::Speed, _speed);
    SetKeyAxis(Key::Horizontal, _direction.x);
    SetKeyAxis(Key::Vertical, _direction.y);
}

void Joystick::ShowAutoRun(bool value) {
    for (const auto* mark : {&runIcon, &runArrow}) {
        if (engine::Image* i = mark->get()) {
            i->object().SetActive(value);
        }
    }
}

void Joystick::SetAutoRunColor(const engine::Color& color) {
    for (const auto* g : {&runIcon, &runArrow, &image, &_areaImage}) {
        if (engine::Image* i = g->get()) {
            i->color = color;
        }
    }
}

// The knob is moved before the axes are computed, because they are read from its position: one
// full range upward gives speed 1 and direction (0, 1). Unlike a drag, this writes the keys on
// every platform.
void Joystick::AutoRunStart() {
    SetAutoMoving(true);
    ShowAutoRun(true);
    SetAutoRunColor(autoRunColor);
    MoveKnob(_startPosition + Vector3(0.0f, _maxMovementRange, 0.0f));
    UpdateVirtualAxes(transform().position());
}

void Joystick::AutoRunStop() {
    SetAutoMoving(false);
    ShowAutoRun(false);
    SetAutoRunColor(engine::Color::white());
    MoveKnob(_startPosition);
    // The knob is back at rest by now, so this writes zeros and ends the movement.
    UpdateVirtualAxes(transform().position());
}

// --- Throttle --------------------------------------------------------------------------------

void Throttle::DescribeFields(engine::FieldTable& t) {
    t.Add("direction", &Throttle::direction);
    t.Add("minSpeed", &Throttle::minSpeed);
    t.Add("maxSpeed", &Throttle::maxSpeed);
    t.Add("startSpeed", &Throttle::startSpeed);
}

void Throttle::Awake() {
    Initialize();
    active.Set(this);
    slider = object().GetComponentInChildren<engine::Slider>(true);
}

void Throttle::OnDestroy() {
    active.Clear(this);
}

float Throttle::speed() const {
    const engine::Slider* s = slider.get();
    return s != nullptr ? s->value : 0.0f;
}

float Throttle::SpeedDemand(bool matchCompleted, float height, float maxHeight, Vector3 forward) {
    if (matchCompleted) {
        return 0.0f;
    }
    // With a maximum height of 400, a height of 150 and a nose 60° from straight down give 0.5; at
    // height 200 or above the demand is 1 whatever the nose does.
    const bool low = height < maxHeight * 0.5f;
    const bool diving = Vector3::Angle(Vector3::down(), forward) < kDiveAngle;
    return low && diving ? 0.5f : 1.0f;
}

void Throttle::Update() {
    // Placeholder, not the behaviour: the demand is SpeedDemand(the match is completed, the
    // local character's height and forward, the map area's maximum height), and the match
    // lifecycle, the local character and the map area are not built yet. Until they are, the
    // demand stays full; replace this line with the SpeedDemand call when they land.
    SetKeyAxis(Key::Speed, 1.0f);
    SetKeyAxis(Key::Horizontal, direction.x);
    SetKeyAxis(Key::Vertical, direction.y);
}

// --- TouchTesting ----------------------------------------------------------------------------

void TouchTesting::Awake() {
    // A text assigned through the field table wins; the object's own text is only the fallback.
    if (!text) {
        text = GetComponent<engine::Text>();
    }
}

void TouchTesting::Update() {
    engine::Text* t = text.get();
    if (t == nullptr) {
        return;
    }
    const InputRoute& input = InputRoute::Current();
    if (input.touchCount() == 0) {
        t->SetText("- - -");
        return;
    }
    std::string s;
    for (const engine::Touch& touch : input.touches()) {
        s = fmt::format("Id : {}\nStatus : {}\nDelta : {}\nPosition : {}", touch.fingerId,
                        PhaseName(touch.phase), VectorText(touch.deltaPosition),
                        VectorText(touch.position));
    }
    t->SetText(s);
}

void TouchOnly::Awake() {
    if (App::isConsolePlatform()) {
        object().SetActive(false);
    }
}

}  // namespace game
