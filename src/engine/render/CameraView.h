// The geometry of a camera: where it is, how it projects, and the conversions between world,
// viewport and screen. Pure maths with no device behind it, so every query answers the same
// in a headless run as in a window.
//
// Screen points are pixels with the origin at the bottom-left corner, y up; their z is the
// distance in front of the camera along its forward axis. Viewport points are the same with
// x and y normalised to [0, 1] over the camera's viewport.
#pragma once

#include <array>

#include "engine/math/Math.h"

namespace engine {

struct CameraView {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;             // half the view's height in world units
    Rect viewport = {0.0f, 0.0f, 1.0f, 1.0f};  // normalised to the screen
    Vector2 screenSize = {1280.0f, 720.0f};    // pixels

    Rect pixelRect() const;
    float aspect() const;
    Vector3 forward() const { return rotation * Vector3::forward(); }

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // A point behind the camera gets a negative z; its x and y are mirrored, as the
    // projection makes them, and should not be used as a screen position.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // The ray from the near plane through a screen point, direction normalised.
    Ray ScreenPointToRay(const Vector2& screen) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;

    // Six planes facing inwards: left, right, bottom, top, near, far.
    std::array<Plane, 6> FrustumPlanes() const;
};

// True when a world-space box touches the frustum (conservative: may accept boxes just
// outside a corner).
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
// World-space bounds of a local box under a transform.
Bounds TransformBounds(const Matrix4x4& localToWorld, const Bounds& local);

}  // namespace engine
