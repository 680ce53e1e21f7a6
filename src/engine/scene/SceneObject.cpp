/*
 * Registers scene objects, owns and deletes their components and children, and looks children up
 * by name. Ownership runs down the tree, so deleting one object deletes its whole subtree. Changes
 * to the active flag or component list are passed to the world when there is one; a detached
 * object just stores them.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace engine {

SceneObject::SceneObject(ObjectRegistry& registry, std::string name) : _name(std::move(name)) {
    registry.Add(*this);
}

SceneObject::~SceneObject() {
    // Children first, then own components; handlers ran before (World) or never (detached).
    for (Transform* child : _transform._children) {
        // The destructor does not unlink itself, so the parent link is cut here, before the child
        // is deleted.
        child->_parent = nullptr;
        delete &child->object();
    }
    _transform._children.clear();
    for (Component* c : _components) {
        delete c;
    }
}

void SceneObject::DeleteDetached(SceneObject* root) {
    if (!root) {
        return;
    }
    // Without this a surviving parent would keep a dangling child pointer and delete it again
    // later.
    root->_transform.Unlink();
    delete root;
}

void SceneObject::SetLayer(int layer) {
    // The clamp keeps the shift in layerMask() within 32 bits: 40 becomes 31, -3 becomes 0.
    _layer = static_cast<std::uint8_t>(std::clamp(layer, 0, 31));
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    _activeSelf = active;
    if (_world) {
        _world->ActivationChanged(this);
    }
}

Component* SceneObject::AddComponent(const ComponentType& type) {
    if (!type.create) {
        return nullptr;
    }
    Component* c = type.create();
    Attach(c, type);
    return c;
}

void SceneObject::UpdateActiveFlags() {
    const bool active = _activeInHierarchy && !_destroyQueued;
    ObjectRegistry* r = registry();
    if (r == nullptr) {
        return;
    }
    r->SetOwnActive(handle(), active);
    // An object's components hold slots in its registry.
    for (Component* c : _components) {
        // A component queued for destruction goes inactive on its own, even while its object stays
        // active.
        r->SetOwnActive(c->handle(), active && !c->_destroyQueued);
    }
}

void SceneObject::Attach(Component* c, const ComponentType& type) {
    c->_object = this;
    c->_type = &type;
    if (ObjectRegistry* r = registry(); r && c->handle().isNull()) {
        r->Add(*c);
    }
    _components.push_back(c);
    c->SetActiveFlag(_activeInHierarchy && !_destroyQueued);
    if (_world) {
        // Comes last, so the world sees a component that already has its owner, type, list entry
        // and flag.
        _world->Refresh(c);
    }
}

SceneObject* SceneObject::ChildNamed(std::string_view name) const {
    // An empty path makes Transform::Find return its starting transform, so an empty name is
    // turned away first.
    Transform* t = name.empty() ? nullptr : _transform.Find(name);
    return t != nullptr ? &t->object() : nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view name) {
    if (_name == name) {
        return this;
    }
    for (Transform* child : _transform._children) {
        SceneObject& o = child->object();
        // Skips the child's whole subtree. The starting object itself is matched by name without
        // this test.
        if (!o.lookupActive()) {
            continue;
        }
        if (SceneObject* found = o.FindChild(name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace engine
