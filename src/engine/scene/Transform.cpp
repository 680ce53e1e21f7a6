/*
 * Stores placement as local values and derives world placement from them on demand. Setters write
 * the local fields and mark the subtree stale; the next world read recomputes the matrix and
 * rotation, bringing stale ancestors up to date first. World-space setters convert their input
 * into the parent's space and then go through the local setters. Re-parenting edits the child
 * lists and reports the new place in the tree to the world.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// Keeps a flattened parent from producing infinities: 6 / 2 gives 3, but 6 / 0 gives 0.
float SafeDiv(float a, float b) {
    return std::fabs(b) > 1e-12f ? a / b : 0.0f;
}
}  // namespace

void Transform::MarkChanged() {
    // A change moves the whole subtree: every world cache below is stale.
    _dirty = true;
    _hasChanged = true;
    // The walk does not stop at children that are already stale, because their _hasChanged may
    // have been cleared by its user since and must be set again.
    for (Transform* c : _children) {
        c->MarkChanged();
    }
}

void Transform::UpdateWorld() const {
    if (!_dirty) {
        return;
    }
    Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    if (_parent) {
        // Reading through the parent's getter refreshes it first, and so on up to the root. A
        // clean transform therefore has only clean ancestors. The local matrix stands on the
        // right, so it is applied to a point before the parent's.
        _localToWorld = _parent->localToWorldMatrix() * local;
        // Rotation is multiplied separately instead of being extracted from the matrix, where
        // scale is mixed in.
        _worldRotation = _parent->rotation() * _localRotation;
    } else {
        _localToWorld = local;
        _worldRotation = _localRotation;
    }
    _dirty = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return _localToWorld;
}

Vector3 Transform::position() const {
    UpdateWorld();
    return _localToWorld.GetPosition();
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return _worldRotation;
}

// Multiplies local scales component by component up to the root on each call, without a cache: a
// local 3 under a parent's 2 gives 6.
Vector3 Transform::lossyScale() const {
    Vector3 parentScale = _parent ? _parent->lossyScale() : Vector3::one();
    return Vector3::Scale(parentScale, _localScale);
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // One already of unit length is kept bit for bit: normalising again moves the last bits,
    // so a rotation read back from a dump would not be the one dumped.
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    _localRotation = std::fabs(length2 - 1.0f) < 1e-6f ? q : q.normalized();
    MarkChanged();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    _localPosition = p;
    _localRotation = q.normalized();
    MarkChanged();
}

void Transform::SetPosition(const Vector3& p) {
    // With an unrotated, unscaled parent at x = 10, a world x of 12 is stored as local x = 2.
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so the local part is the parent's inverse times the wanted
    // rotation.
    SetLocalRotation(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (_parent) {
        // Both values are converted and stored together, so the subtree is marked only once.
        SetLocalPositionAndRotation(_parent->InverseTransformPoint(p),
                                    Quaternion::Inverse(_parent->rotation()) * q);
    } else {
        SetLocalPositionAndRotation(p, q);
    }
}

void Transform::SetForward(const Vector3& direction) {
    SetRotation(Quaternion::LookRotation(direction));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return localToWorldMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    return localToWorldMatrix().MultiplyVector(v);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return worldToLocalMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return worldToLocalMatrix().MultiplyVector(v);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    // In Self space the delta is turned by the rotation but not scaled, so its length stays in
    // world units.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& euler, Space relativeTo) {
    Quaternion r = Quaternion::Euler(euler);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world branch multiplies
        // on the left to turn about the world's.
        SetLocalRotation(_localRotation * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion r = Quaternion::AngleAxis(angle, axis);
    // The offset from the pivot is turned and the orientation turns with it, so the distance to
    // the pivot is kept. Half a turn about the y axis through x = 5 takes an object from x = 7 to
    // x = 3.
    SetPositionAndRotation(point + r * (position() - point), r * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (d.sqrMagnitude() > 0.0f) {
        SetRotation(Quaternion::LookRotation(d, worldUp));
    }
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->_parent) {
        t = t->_parent;
    }
    return *t;
}

std::size_t Transform::siblingIndex() const {
    if (!_parent) {
        return 0;
    }
    auto& c = _parent->_children;
    return static_cast<std::size_t>(std::find(c.begin(), c.end(), this) - c.begin());
}

// The index counts positions after the object has been taken out. In A B C D, moving A to 2 leaves
// B C D and then gives B C A D. Larger values put it last, and a root is left as it is. Order does
// not affect placement, so nothing is marked changed.
void Transform::SetSiblingIndex(std::size_t index) {
    if (!_parent) {
        return;
    }
    auto& c = _parent->_children;
    c.erase(std::find(c.begin(), c.end(), this));
    index = std::min(index, c.size());
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(index), this);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

// Takes one name per step: "body/gun" first looks for "body" among the children, then for "gun"
// below it. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts and "." stay at the current level, so "body//gun" and "./body/gun" both work
        // like "body/gun".
        if (part.empty() || part == ".") {
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* c : t->_children) {
            if (c->_object->name() == part) {
                next = c;
                // The first sibling of that name wins and there is no backtracking: if it lacks
                // the next part, a later sibling with the same name is not tried.
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        t = next;
    }
    return const_cast<Transform*>(t);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

// Only cuts the links between child and parent. The cached world placement is not marked stale and
// the world is not told; SetParent does both itself.
void Transform::Unlink() {
    if (_parent) {
        auto& c = _parent->_children;
        c.erase(std::find(c.begin(), c.end(), this));
        _parent = nullptr;
    }
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) {
        return true;
    }
    // Refuses a cycle, which would make the walks up and down the tree endless. All refusals
    // happen before anything is modified.
    if (parent && parent->IsChildOf(*this)) {
        return false;
    }
    World* world = _object->world();
    if (parent && parent->_object->world() != world) {
        return false;
    }
    Vector3 pos;
    Quaternion rot;
    Vector3 scale;
    // The world placement has to be read while the old parent is still linked, since it is derived
    // through that parent.
    if (worldPositionStays) {
        pos = position();
        rot = rotation();
        scale = lossyScale();
    }
    if (world) {
        world->RemoveRoot(_object);
    }
    Unlink();
    if (parent) {
        _parent = parent;
        parent->_children.push_back(this);
    }
    if (worldPositionStays) {
        if (_parent) {
            Vector3 ps = _parent->lossyScale();
            // The fields are written directly, leaving one MarkChanged below to cover all three.
            _localPosition = _parent->InverseTransformPoint(pos);
            _localRotation = (Quaternion::Inverse(_parent->rotation()) * rot).normalized();
            // A world scale of 6 under a parent scale of 2 becomes local 3. An axis the parent has
            // scaled to zero gets 0.
            _localScale = {SafeDiv(scale.x, ps.x), SafeDiv(scale.y, ps.y), SafeDiv(scale.z, ps.z)};
        } else {
            _localPosition = pos;
            _localRotation = rot;
            _localScale = scale;
        }
    }
    // Needed even when the local values are kept, because they now read against a different
    // parent. It precedes the world calls so that code run from them finds no stale placement.
    MarkChanged();
    if (world) {
        if (!_parent) {
            world->AddRoot(_object->scene(), _object);
        } else {
            // The moved tree takes over the new parent's scene, while an object that becomes a
            // root stays in its own.
            world->AttachTree(_object, _parent->_object->scene());
        }
        // Active state depends on the parents, so it is worked out again once the new links and
        // scene are in place.
        world->ActivationChanged(_object);
    }
    return true;
}

}  // namespace engine
