// The placement of a scene object: local position, rotation and scale relative to its parent,
// the ordered children, and the world placement derived from them (cached, recomputed on
// demand after a change anywhere above).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class SceneObject;

enum class Space : std::uint8_t { Self, World };

class Transform {
public:
    SceneObject& object() const { return *_object; }

    // Hierarchy. Re-parenting keeps the world placement when worldPositionStays is true, or
    // keeps the local values (which then read against the new parent) when it is false.
    // A parent inside the object's own subtree, or in another world, is refused (false).
    Transform* parent() const { return _parent; }
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    std::size_t childCount() const { return _children.size(); }
    Transform* GetChild(std::size_t index) const {
        return index < _children.size() ? _children[index] : nullptr;
    }
    std::span<Transform* const> children() const { return _children; }
    std::size_t siblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    // Direct child by name, or a path of names ("body/gun"); inactive children included.
    Transform* Find(std::string_view path) const;

    // Local placement.
    const Vector3& localPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    const Vector3& localScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // World placement.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    // World scale, ignoring any skew that rotated, non-uniformly scaled parents make.
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    // Turns the object to look along `direction`, keeping world up as its up.
    void SetForward(const Vector3& direction);

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // Local -> world: points get scale, rotation and position; directions rotation only;
    // vectors rotation and scale.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 TransformVector(const Vector3& v) const;
    // World -> local.
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const {
        return Quaternion::Inverse(rotation()) * d;
    }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    // Rotates by Euler angles, about the local axes (Self) or the world axes (World).
    void Rotate(const Vector3& eulerAngles, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());

    // Set whenever this transform or one above it moved, turned or scaled; cleared by its
    // user (SetHasChanged(false)), never by the engine.
    bool hasChanged() const { return _hasChanged; }
    void SetHasChanged(bool v) { _hasChanged = v; }

private:
    friend class SceneObject;
    friend class World;
    friend class ObjectCopier;
    explicit Transform(SceneObject* object) : _object(object) {}

    void MarkChanged();
    void UpdateWorld() const;
    void Unlink();

    SceneObject* _object;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
    mutable Matrix4x4 _localToWorld;
    mutable Quaternion _worldRotation;
    mutable bool _dirty = true;
    bool _hasChanged = false;
};

}  // namespace engine
