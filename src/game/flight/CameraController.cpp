/*
 * Keeps a camera rig on its target and turns player input into the rig's heading. While there is a
 * target, LateUpdate eases the field of view, moves the rig, lets CollisionStep place the child
 * camera, applies touch or mouse rotation and then calls the two hooks. Input changes _xAngle and
 * _yAngle, and ApplyRotation eases the rig toward them, so code that turns the rig directly must
 * call ResetAngles or the next input swings it back. The static queries answer for the active rig
 * and have fallback values without one.
 */
#include "game/flight/CameraController.h"

#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Render.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/core/Geom.h"
#include "game/core/UIElement.h"
#include "game/flight/CameraRecoil.h"
#include "game/flight/CameraShake.h"
#include "game/input/InputRoute.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/LoadingScreens.h"

namespace game {

using engine::Clock;
using engine::Mathf;
using engine::Quaternion;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

void CameraController::DescribeFields(engine::FieldTable& t) {
    t.Add("cameraFOV", &CameraController::cameraFOV);
    t.Add("cameraMargin", &CameraController::cameraMargin);
    t.Add("cameraHeight", &CameraController::cameraHeight);
    t.Add("cameraDistance", &CameraController::cameraDistance);
    t.Add("target", &CameraController::target);
    t.Add("isStatic", &CameraController::isStatic);
    t.Add("detectCollisions", &CameraController::detectCollisions);
    t.Add("smoothFollow", &CameraController::smoothFollow);
    t.Add("followHeight", &CameraController::followHeight);
    t.Add("followSpeed", &CameraController::followSpeed);
    t.Add("lerpSpeed", &CameraController::lerpSpeed);
    t.Add("rotationUpLimit", &CameraController::rotationUpLimit);
    t.Add("rotationDownLimit", &CameraController::rotationDownLimit);
    t.Add("rotationSpeedNormal", &CameraController::rotationSpeedNormal);
    t.Add("rotationSpeedZoom", &CameraController::rotationSpeedZoom);
    t.Add("rotationSpeedFree", &CameraController::rotationSpeedFree);
    t.Add("activeDropdowns", &CameraController::activeDropdowns);
    t.Add("activeControls", &CameraController::activeControls);
    t.Add("activePanels", &CameraController::activePanels);
}

void CameraController::Awake() {
    active.Set(this);
    ListenToSettings(true);
    FindParts();
}

// Searches the rig's children in order and stops at the first one with a camera in its subtree.
// The skybox, shake and recoil are looked up on that camera's own object, so they stay unset when
// no camera is found.
void CameraController::FindParts() {
    cam = nullptr;
    for (engine::Transform* child : transform().children()) {
        if (auto* camera = child->object().GetComponentInChildren<engine::Camera>(true)) {
            cam = camera;
            break;
        }
    }
    if (engine::Camera* camera = cam.get()) {
        skybox = camera->GetComponent<engine::Skybox>();
        shake = camera->GetComponent<CameraShake>();
        recoil = camera->GetComponent<CameraRecoil>();
    }
}

void CameraController::Start() {
    if (engine::SceneObject* t = target.get()) {
        Follow(t);
    }
    ApplySettings();
}

void CameraController::OnDestroy() {
    ListenToSettings(false);
    active.Clear(this);
}

// Jumps to the target at once, without the smoothing of LateUpdate. Null just drops the target:
// the rig stays where it is and LateUpdate does nothing until a new one is set.
void CameraController::Follow(engine::SceneObject* newTarget) {
    target = newTarget;
    if (newTarget == nullptr) {
        return;
    }
    transform().SetPosition(newTarget->transform().position());
    if (!isStatic) {
        transform().SetForward(newTarget->transform().forward());
    }
    // Has to come after SetForward, since it reads the angles back from the rotation just given.
    ResetAngles();
    SetFOV(cameraFOV);
    UpdateCameraLocation();
}

// CollisionStep works from this stored offset, so a change to the margin, height or distance takes
// effect there only after another call.
void CameraController::UpdateCameraLocation() {
    _localCamPosition = Vector3(cameraMargin, cameraHeight, -cameraDistance);
}

void CameraController::SetFOV(float value) {
    if (engine::Camera* camera = cam.get()) {
        camera->fieldOfView = value;
    }
}

// Without a camera this reports the wanted value, so LateUpdate sees nothing to ease.
float CameraController::fieldOfView() const {
    const engine::Camera* camera = cam.get();
    return camera != nullptr ? camera->fieldOfView : cameraFOV;
}

// Takes the stored pitch and yaw from the rig's present rotation, so the next input continues from
// what is on screen. It also lets go of the tracked finger: a drag in progress stops turning the
// rig until a new touch begins.
void CameraController::ResetAngles() {
    _fingerId = -1;
    const Vector3 e = transform().eulerAngles();
    _xAngle = Geom::NormalizeAngle(e.x);
    _yAngle = Geom::NormalizeAngle(e.y);
}

void CameraController::LookAt(const Vector3& direction, float speed) {
    transform().SetRotation(Quaternion::Lerp(transform().rotation(),
                                             Quaternion::LookRotation(direction),
                                             Clock::smoothDeltaTime() * speed));
}

Vector3 CameraController::GetDirection() const {
    return transform().forward();
}

// Takes a direction in the rig's own space and returns it in world space.
Vector3 CameraController::GetLookDirection(const Vector3& direction) const {
    return transform().rotation() * direction;
}

Vector3 CameraController::GetDirectionXZ() const {
    Vector3 d = GetDirection();
    // The height is dropped before normalising, so looking up or down doesn't shorten the
    // horizontal direction.
    d.y = 0.0f;
    return d.normalized();
}

Vector3 CameraController::GetLookDirectionXZ(const Vector3& direction) const {
    Vector3 d = GetLookDirection(direction);
    d.y = 0.0f;
    return d.normalized();
}

bool CameraController::CheckActiveControls(const Vector2& point) const {
    // A showing dialog or loading animation covers the whole screen: a touch there is meant
    // for it, not for the camera.
    if (DialogBox::isShowing() || LoadingAnim::isShowing()) {
        return true;
    }
    // A visible panel or an open dropdown blocks every point of the screen; only the controls
    // further down are tested against the point itself.
    for (const auto& ref : activePanels) {
        if (const UIElement* panel = ref.get(); panel != nullptr && panel->visibility()) {
            return true;
        }
    }
    for (const auto& ref : activeDropdowns) {
        if (const engine::Dropdown* dropdown = ref.get();
            dropdown != nullptr && dropdown->isOpen()) {
            return true;
        }
    }
    for (const auto& ref : activeControls) {
        const engine::RectTransform* control = ref.get();
        // A control on a switched-off canvas is not on screen and blocks nothing.
        if (control != nullptr && UIControl::isActive(control->object()) &&
            control->ContainsScreenPoint(point)) {
            return true;
        }
    }
    return false;
}

engine::CameraView CameraController::view() const {
    if (const engine::Camera* camera = cam.get()) {
        return camera->view();
    }
    // Without a camera the view is that of the rig itself, with the wanted field of view.
    engine::CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = cameraFOV;
    v.screenSize = Vector2(static_cast<float>(engine::Screen::width()),
                           static_cast<float>(engine::Screen::height()));
    return v;
}

// --- the camera frame -------------------------------------------------------------------------

void CameraController::LateUpdate() {
    const engine::SceneObject* followed = target.get();
    if (followed == nullptr) {
        return;
    }
    const float dt = Clock::smoothDeltaTime();
    if (const float fov = fieldOfView(); fov != cameraFOV) {
        // Any other field of view set through SetFOV drifts back to cameraFOV. With a frame time
        // of 0.02 s the factor is 0.1, so 40 moves to 42 on the way to 60.
        SetFOV(Mathf::Lerp(fov, cameraFOV, dt * 5.0f));
    }

    const Vector3 p = followed->transform().position() + Vector3(0.0f, followHeight, 0.0f);
    transform().SetPosition(
        smoothFollow ? Vector3::Lerp(transform().position(), p, dt * followSpeed) : p);

    if (detectCollisions) {
        CollisionStep();
    }

    if (!_rotationLocked) {
        const InputRoute& input = InputRoute::Current();
        if (App::isMobilePlatform()) {
            TouchRotation(input);
        } else if (isStatic) {
            StaticMouseRotation(input);
        } else {
            const Game* game = Game::active;
            // When the game wants the cursor locked, mouse motion turns the rig only while it
            // really is locked; a freed cursor can move without swinging the view.
            if (game == nullptr || !game->lockCursor || input.cursorLocked()) {
                MouseRotation(input);
            }
        }
    }
    // The aim assist and the screen markers (floors above) follow the placed camera.
    if (afterPlaced) {
        afterPlaced();
    }
    // The view is taken after afterPlaced has run, so it includes whatever that hook did to the
    // camera.
    if (afterPlacedView) {
        afterPlacedView(view());
    }
}

// Places the camera at its offset from the rig, or in front of scenery that stands between the
// two. A zero _collisionPoint means there is no obstacle. The line is tested again only when the
// rig has changed; because rotation is applied later in the frame, a turn is tested in the next
// one.
void CameraController::CollisionStep() {
    engine::Camera* camera = cam.get();
    if (camera == nullptr) {
        return;
    }
    engine::Transform& rig = transform();
    const Vector3 wanted = rig.TransformPoint(_localCamPosition);
    if (rig.hasChanged()) {
        engine::RaycastHit hit;
        engine::PhysicsSystem* physics = GetSystem<engine::PhysicsSystem>();
        if (physics != nullptr &&
            physics->Linecast(rig.position(), wanted,
                              static_cast<engine::LayerMask>(CollisionMask::Camera), hit)) {
            _useLerp = true;
            // Half a unit along the surface normal keeps the camera off the surface it would
            // otherwise sit in.
            _collisionPoint = hit.point + hit.normal * 0.5f;
        } else {
            // Leaving an obstacle glides back out too, even when the camera had settled on it.
            if (_collisionPoint != Vector3::zero()) {
                _useLerp = true;
            }
            _collisionPoint = Vector3::zero();
        }
        rig.SetHasChanged(false);
    }
    const Vector3 goal = _collisionPoint != Vector3::zero() ? _collisionPoint : wanted;
    engine::Transform& placed = camera->transform();
    // Within 0.1 of the goal the glide ends and the camera is set exactly on it, then follows
    // rigidly until an obstacle appears or goes away.
    if (Vector3::Distance(placed.position(), goal) < 0.1f) {
        _useLerp = false;
    }
    placed.SetPosition(
        _useLerp ? Vector3::Lerp(placed.position(), goal, Clock::smoothDeltaTime() * 10.0f) : goal);
}

// --- turning the rig ----------------------------------------------------------------------------

void CameraController::ApplyRotation(float x, float y) {
    if (App::isMobilePlatform()) {
        // A drag across the full width turns 180 degrees at sensitivity 1, so 100 pixels on a
        // screen 1000 wide turn 18. Pitch uses 90 degrees per screen height, negative because
        // dragging up looks up.
        _yAngle =
            _yAngleTemp + x * 180.0f * _rotationSpeed / static_cast<float>(engine::Screen::width());
        _xAngle = _xAngleTemp +
                  y * -90.0f * _rotationSpeed / static_cast<float>(engine::Screen::height());
    } else {
        _yAngle += x * 4.5f;
        _xAngle -= y * 4.5f;
    }
    // The stored pitch itself is clamped, so pushing past a limit builds up nothing to be undone
    // on the way back. The up limit is the lower number and must not exceed the down limit.
    _xAngle = Mathf::Clamp(_xAngle, rotationUpLimit, rotationDownLimit);
    // The rig covers only part of the way each frame, so this has to keep being called, even
    // without new motion, for it to reach the angles.
    transform().SetRotation(Quaternion::Lerp(transform().rotation(),
                                             Quaternion::Euler(_xAngle, _yAngle, 0.0f),
                                             lerpSpeed * Clock::smoothDeltaTime()));
}

float CameraController::SensitivityOf(RotationMode mode) const {
    switch (mode) {
        case RotationMode::Zoom:
            return rotationSpeedZoom;
        case RotationMode::Free:
            return rotationSpeedFree;
        case RotationMode::Normal:
            break;
    }
    return rotationSpeedNormal;
}

// Records the angles and the touch point as a pair, from which ApplyRotation measures the drag.
// The angles must be current before the call.
void CameraController::Anchor(const Vector2& point) {
    _xAngleTemp = _xAngle;
    _yAngleTemp = _yAngle;
    _firstTouchPoint = Vector3(point.x, point.y, 0.0f);
}

// Follows one finger at a time. A touch is adopted only if it begins while no finger is tracked
// and clear of the controls; afterwards it may slide over them and still turn the rig.
void CameraController::TouchRotation(const InputRoute& input) {
    if (input.touchCount() == 0) {
        _fingerId = -1;
        return;
    }
    for (const engine::Touch& touch : input.touches()) {
        if (_fingerId == -1 && touch.phase == TouchPhase::Began &&
            !CheckActiveControls(touch.position)) {
            ResetAngles();
            Anchor(touch.position);
            // Must follow ResetAngles, which sets the finger back to -1.
            _fingerId = touch.fingerId;
            // The drag starts with the mode's sensitivity, so its first movement counts.
            _rotationSpeed = SensitivityOf(_rotationMode);
            return;
        }
        if (touch.fingerId != _fingerId) {
            continue;
        }
        // A resting finger is handled as well, so the rig goes on easing toward the dragged
        // angles.
        if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary) {
            const float speed = SensitivityOf(_rotationMode);
            if (speed != _rotationSpeed) {
                // The mode changed during the drag: carry on from here instead of jumping.
                _rotationSpeed = speed;
                // Without a new anchor the whole drag would be rescaled: 200 pixels on a screen
                // 1000 wide stand for 36 degrees at sensitivity 1 but 18 at 0.5, and the view
                // would swing back.
                Anchor(touch.position);
            }
            ApplyRotation(touch.position.x - _firstTouchPoint.x,
                          touch.position.y - _firstTouchPoint.y);
            return;
        }
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
            // Rereading the angles ends the easing where the rig stands when the finger lifts.
            ResetAngles();
            return;
        }
    }
}

void CameraController::MouseRotation(const InputRoute& input) {
    ApplyRotation(input.look().x, input.look().y);
}

// Only the press has to be clear of the controls; once it has been accepted, the drag may pass
// over them. The angles are reread at the press because the rig may have been turned by other
// means since the last drag.
void CameraController::StaticMouseRotation(const InputRoute& input) {
    if (input.ShortcutDown(Shortcut::Drag) && !CheckActiveControls(input.pointer())) {
        _mouseDown = true;
        ResetAngles();
    }
    // Checked after the press, so a press and release within one frame leave the drag off.
    if (input.ShortcutUp(Shortcut::Drag)) {
        _mouseDown = false;
        return;
    }
    if (_mouseDown) {
        MouseRotation(input);
    }
}

// --- view queries -------------------------------------------------------------------------------

Vector3 CameraController::CameraPosition() {
    return active != nullptr ? active->view().position : Vector3::zero();
}

Vector3 CameraController::CameraDirection() {
    return active != nullptr ? active->view().forward() : Vector3::forward();
}

Vector3 CameraController::WorldToScreenPoint(const Vector3& v) {
    return active != nullptr ? active->view().WorldToScreenPoint(v) : Vector3::zero();
}

// Measured from the rig, not from its camera, which sits at an offset; without a rig the answer is
// 0.
float CameraController::DistanceToRoot(const Vector3& v) {
    return active != nullptr ? Vector3::Distance(active->transform().position(), v) : 0.0f;
}

// Without a rig the distance is taken from the world origin, the fallback of CameraPosition.
float CameraController::DistanceToCamera(const Vector3& v) {
    return Vector3::Distance(CameraPosition(), v);
}

bool CameraController::InViewArea(const Vector3& v, float maxDistance) {
    if (active == nullptr) {
        return false;
    }
    const engine::CameraView camera = active->view();
    if (Vector3::Distance(camera.position, v) > maxDistance) {
        return false;
    }
    // The field of view is used as the half-angle: at 60 degrees a point 50 degrees off the centre
    // still counts, so this accepts points beyond the top and bottom edges of the picture.
    return Vector3::Angle(camera.forward(), v - camera.position) < camera.fieldOfView;
}

bool CameraController::InViewArea(const engine::Transform& t, float maxDistance) {
    return InViewArea(t.position(), maxDistance);
}

void CameraController::TakeOverMapCamera() {
    // Each map carries a camera of its own that sets its sky and view distance; the rig takes
    // both over and the map's camera goes away.
    CameraController* rig = active;
    if (rig == nullptr) {
        return;
    }
    engine::World* world = rig->world();
    if (world == nullptr) {
        return;
    }
    engine::Camera* rigCamera = rig->cam.get();
    for (engine::Camera* camera : engine::Camera::all(*world)) {
        // Skips the rig's own camera and disabled ones. The first camera left is taken over, and
        // the return at the end of the loop body limits each call to one.
        if (camera == rigCamera || !camera->isActiveAndEnabled()) {
            continue;
        }
        if (rigCamera != nullptr) {
            rigCamera->SetSky(camera->sky());
            rigCamera->farClipPlane = camera->farClipPlane;
            // Until it has something to follow, the rig shows the map's view.
            if (rig->target.get() == nullptr) {
                const engine::Transform& from = camera->transform();
                const engine::Quaternion q = from.rotation();
                const engine::Vector3 offset = rigCamera->transform().localPosition();
                // Solves for the rig position that puts its camera on the map camera's spot. With
                // no rotation, an offset of (0, 2, -5) and a map camera at (10, 8, 0), the rig
                // goes to (10, 6, 5).
                rig->transform().SetPositionAndRotation(from.position() - q * offset, q);
                // Clears the camera's own rotation so that it looks exactly along q, which the rig
                // now carries.
                rigCamera->transform().SetLocalRotation(engine::Quaternion::identity());
                rig->ResetAngles();
            }
        }
        if (engine::World* w = camera->world()) {
            w->Destroy(&camera->object());
        }
        return;
    }
}

}  // namespace game
