// The third-person camera rig of a match: follows a target, turns by finger drags or mouse
// motion, holds its camera behind and above the target (pulled in by scenery), and answers the
// game's view questions (screen position, distances, whether a point is in view).
//
// The rig is the object with this component; its camera is the first camera among the rig's
// children, carrying the CameraShake and CameraRecoil that act on the camera's local rotation.
// The frame runs after all per-frame handlers (LateUpdate): field of view, follow, collision,
// rotation input, then the aim assist and the screen markers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/flight/RotationMode.h"

namespace engine {
class Camera;
class Dropdown;
class RectTransform;
class Skybox;
}  // namespace engine

namespace game {

class CameraRecoil;
class CameraShake;
class InputRoute;
class UIElement;

class CameraController : public engine::Component {
public:
    // Each map carries a camera of its own that sets its sky and view distance: the active
    // rig takes both over and the map's camera goes away (once the HUD is ready).
    static void TakeOverMapCamera();

    // The live rig of the match scene.
    static inline engine::Active<CameraController> active;

    // --- authored settings ---
    float cameraFOV = 60.0f;  // wanted vertical field of view, degrees
    // The camera's offset in the rig's space is (margin, height, -distance).
    float cameraMargin = 0.0f;
    float cameraHeight = 0.0f;
    float cameraDistance = 0.0f;
    engine::ObjectRef target;
    // A viewer camera: keeps its heading when it starts following and, on desktop, turns only
    // while the left mouse button is held.
    bool isStatic = false;
    bool detectCollisions = false;
    bool smoothFollow = false;
    float followHeight = 0.0f;
    float followSpeed = 0.0f;
    float lerpSpeed = 0.0f;
    // Pitch bounds, degrees (negative pitch looks up).
    float rotationUpLimit = 0.0f;
    float rotationDownLimit = 0.0f;
    // Touch sensitivities per rotation mode; replaced by the player's settings.
    float rotationSpeedNormal = 0.0f;
    float rotationSpeedZoom = 0.0f;
    float rotationSpeedFree = 0.0f;
    // On-screen controls on which a touch or click must not start a rotation.
    std::vector<engine::Ref<engine::Dropdown>> activeDropdowns;
    std::vector<engine::Ref<engine::RectTransform>> activeControls;
    // Panels that, while visible, hold the whole screen (the settings panel): no rotation
    // starts anywhere then, not only over their own rectangle.
    std::vector<engine::Ref<UIElement>> activePanels;

    // Runs once per frame after the rig has placed its camera (the aim assist sets it).
    std::function<void()> afterPlaced;
    // Then the HUD's screen markers follow the placed view (the marker panel sets it).
    std::function<void(const engine::CameraView&)> afterPlacedView;

    // --- parts found when created ---
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Skybox> skybox;
    engine::Ref<CameraShake> shake;
    engine::Ref<CameraRecoil> recoil;

    static void DescribeFields(engine::FieldTable& t);

    RotationMode rotationMode() const { return _rotationMode; }
    void SetRotationMode(RotationMode mode) { _rotationMode = mode; }
    // While locked, player input does not turn the rig.
    bool rotationLocked() const { return _rotationLocked; }
    void SetRotationLocked(bool locked) { _rotationLocked = locked; }

    void Follow(engine::SceneObject* newTarget);
    void UpdateCameraLocation();
    void SetFOV(float value);
    float fieldOfView() const;
    void ResetAngles();
    // Turns the rig toward looking along direction (normalised interpolation, factor
    // smoothed frame time × speed).
    void LookAt(const engine::Vector3& direction, float speed);
    engine::Vector3 GetDirection() const;
    engine::Vector3 GetLookDirection(const engine::Vector3& direction) const;
    engine::Vector3 GetDirectionXZ() const;
    engine::Vector3 GetLookDirectionXZ(const engine::Vector3& direction) const;
    // Takes the three sensitivities from the player's settings, when a record exists.
    void ApplySettings();
    // Becomes (or stops being) the camera that Settings::Apply refreshes.
    void ListenToSettings(bool on);
    // Whether a rotation may not start at this screen point (a menu or an on-screen control
    // is in the way).
    bool CheckActiveControls(const engine::Vector2& point) const;

    // The camera's geometry as the renderer and the view queries use it.
    engine::CameraView view() const;

    // --- view queries on the live rig ---
    static engine::Vector3 CameraPosition();
    static engine::Vector3 CameraDirection();
    static engine::Vector3 WorldToScreenPoint(const engine::Vector3& v);
    static float DistanceToRoot(const engine::Vector3& v);
    static float DistanceToCamera(const engine::Vector3& v);
    // Within maxDistance of the camera and inside the cone around its forward whose half-angle
    // is the full vertical field of view.
    static bool InViewArea(const engine::Vector3& v, float maxDistance);
    static bool InViewArea(const engine::Transform& t, float maxDistance);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void FindParts();
    void CollisionStep();
    void ApplyRotation(float x, float y);
    void TouchRotation(const InputRoute& input);
    void MouseRotation(const InputRoute& input);
    void StaticMouseRotation(const InputRoute& input);
    float SensitivityOf(RotationMode mode) const;
    void Anchor(const engine::Vector2& point);

    RotationMode _rotationMode = RotationMode::Normal;
    bool _rotationLocked = false;
    std::int32_t _fingerId = -1;
    float _xAngle = 0.0f;
    float _yAngle = 0.0f;
    float _xAngleTemp = 0.0f;
    float _yAngleTemp = 0.0f;
    float _rotationSpeed = 0.0f;
    engine::Vector3 _firstTouchPoint;
    engine::Vector3 _collisionPoint;
    engine::Vector3 _localCamPosition;
    bool _useLerp = false;
    bool _mouseDown = false;
};

}  // namespace game
