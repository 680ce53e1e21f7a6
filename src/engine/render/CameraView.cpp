/*
 * Converts points between world, viewport and screen space for one camera and supplies its
 * matrices, picking rays and culling planes. Viewport coordinates run from 0 to 1 across the
 * camera's rectangle and are the hub: the screen functions only rescale them through pixelRect. In
 * the point conversions z is the distance along the camera's forward axis, which is what lets a
 * projected point be turned back into a world point. Two free functions handle bounding boxes for
 * culling.
 */
#include "engine/render/CameraView.h"

#include <cmath>

namespace engine {

Rect CameraView::pixelRect() const {
    return {viewport.x * screenSize.x, viewport.y * screenSize.y, viewport.width * screenSize.x,
            viewport.height * screenSize.y};
}

float CameraView::aspect() const {
    const Rect r = pixelRect();
    // A rectangle without height yields 1, so the projection never divides by zero here.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 CameraView::cameraToWorldMatrix() const {
    return Matrix4x4::TRS(position, rotation, Vector3::one());
}

Matrix4x4 CameraView::worldToCameraMatrix() const {
    // The inverse of a rigid transform, without a general inversion.
    const Quaternion inv = Quaternion::Inverse(rotation.normalized());
    // The translation applies first, then the inverse rotation, undoing cameraToWorldMatrix in
    // reverse order.
    return Matrix4x4::Rotate(inv) * Matrix4x4::Translate(-position);
}

Matrix4x4 CameraView::projectionMatrix() const {
    if (orthographic) {
        // orthographicSize is half the visible height: size 5 at aspect 2 shows 20 by 10 units.
        const float h = orthographicSize;
        const float w = h * aspect();
        return Matrix4x4::Orthographic(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 CameraView::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(v, 1.0f);
    // Points level with the camera have w near zero in perspective; the tiny substitute avoids
    // dividing by zero.
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, v.z};
}

Vector3 CameraView::ViewportToScreenPoint(const Vector3& p) const {
    const Rect r = pixelRect();
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 CameraView::ScreenToViewportPoint(const Vector3& p) const {
    const Rect r = pixelRect();
    // An empty rectangle maps to 0 instead of dividing by zero.
    return {r.width != 0.0f ? (p.x - r.x) / r.width : 0.0f,
            r.height != 0.0f ? (p.y - r.y) / r.height : 0.0f, p.z};
}

Vector3 CameraView::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 CameraView::ViewportToWorldPoint(const Vector3& p) const {
    const float nx = p.x * 2.0f - 1.0f;
    const float ny = p.y * 2.0f - 1.0f;
    Vector3 local;
    if (orthographic) {
        local = {nx * orthographicSize * aspect(), ny * orthographicSize, p.z};
    } else {
        // Half the visible height grows with depth: a 90 degree field of view gives t = 1, so at
        // p.z = 10 the top edge is 10 units above the axis.
        const float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        local = {nx * p.z * t * aspect(), ny * p.z * t, p.z};
    }
    return position + rotation * local;
}

Vector3 CameraView::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray CameraView::ViewportPointToRay(const Vector2& p) const {
    const Vector3 a = ViewportToWorldPoint({p.x, p.y, nearClipPlane});
    // The second point is one unit deeper at the same viewport position. The rays therefore run
    // parallel in orthographic mode and spread out in perspective.
    const Vector3 b = ViewportToWorldPoint({p.x, p.y, nearClipPlane + 1.0f});
    return {a, b - a};
}

Ray CameraView::ScreenPointToRay(const Vector2& screen) const {
    const Vector3 v = ScreenToViewportPoint(Vector3(screen.x, screen.y, 0.0f));
    return ViewportPointToRay({v.x, v.y});
}

// Each plane is the last matrix row plus or minus another, from the clip condition -w <= x <= w
// and its y and z counterparts. The order is left, right, bottom, top, near, far, with normals
// pointing inwards, as TestPlanesAABB expects.
std::array<Plane, 6> CameraView::FrustumPlanes() const {
    const Matrix4x4 m = viewProjectionMatrix();
    const Vector4 r0 = m.GetRow(0);
    const Vector4 r1 = m.GetRow(1);
    const Vector4 r2 = m.GetRow(2);
    const Vector4 r3 = m.GetRow(3);
    auto make = [](const Vector4& p) {
        const Vector3 n = p.xyz();
        const float len = n.magnitude();
        return len > 0.0f ? Plane(n, p.w / len) : Plane(Vector3::up(), 0.0f);
    };
    return {make(r3 + r0), make(r3 - r0), make(r3 + r1),
            make(r3 - r1), make(r3 + r2), make(r3 - r2)};
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
    for (const Plane& p : planes) {
        const Vector3 n = p.normal;
        // reach is the box's half-size along the normal: extents (1, 2, 1) and normal (0.6, 0.8,
        // 0) give 2.2. The box is rejected only when wholly behind one plane, so one outside near
        // a frustum corner can still pass.
        const float reach = std::fabs(n.x) * bounds.extents.x + std::fabs(n.y) * bounds.extents.y +
                            std::fabs(n.z) * bounds.extents.z;
        if (p.GetDistanceToPoint(bounds.center) + reach < 0.0f) {
            return false;
        }
    }
    return true;
}

Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e;
    for (int row = 0; row < 3; ++row) {
        // Absolute values add up the farthest reach on each axis, so the result encloses the
        // transformed box: a quarter turn about y makes extents (1, 2, 3) into (3, 2, 1). Other
        // angles give a looser box.
        e[row] = std::fabs(m(row, 0)) * local.extents.x + std::fabs(m(row, 1)) * local.extents.y +
                 std::fabs(m(row, 2)) * local.extents.z;
    }
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

}  // namespace engine
