// Scene objects: a name, a layer, an active flag, a transform and components. A scene object
// owns its components and (through its transform) its children; a scene owns its root
// objects. Everything else refers to objects through handles (Ref<T>).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;
class World;

// Instantiation data: values attached to a created copy before its handlers run, read by its
// components (a networked creation carries the same array).
using InstanceValue =
    std::variant<bool, std::uint8_t, std::int16_t, std::int32_t, float, std::string>;
using InstanceData = std::vector<InstanceValue>;

class SceneObject final : public Object {
public:
    // A detached object (no world, no scene) with a handle in `registry`: the building block
    // of templates and copies. Inside a world, create objects with World::CreateObject or
    // World::Instantiate; a detached tree joins a world with World::Adopt.
    explicit SceneObject(ObjectRegistry& registry, std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int layer() const { return _layer; }
    void SetLayer(int layer);  // 0..31; other values are clamped
    std::uint32_t layerMask() const { return 1u << _layer; }

    bool activeSelf() const { return _activeSelf; }
    // Active itself and every parent active, inside a world (templates are never active).
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    SceneObject* parent() const {
        return _transform._parent ? &_transform._parent->object() : nullptr;
    }
    World* world() const { return _world; }
    Scene* scene() const { return _scene; }
    Ref<SceneObject> ref() const { return Ref<SceneObject>(this); }
    bool isDestroying() const { return _destroyQueued; }

    // Components. Adding one to an active object in a world runs its Awake at once.
    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto* c = new T();
        Attach(c, ComponentType::Of<T>());
        return c;
    }
    // By registered type; nullptr when the type cannot be made.
    Component* AddComponent(const ComponentType& type);
    std::span<Component* const> components() const { return _components; }

    template <class T>
    T* GetComponent() const {
        for (Component* c : _components) {
            if (auto* t = dynamic_cast<T*>(c)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (Component* c : _components) {
            if (auto* t = dynamic_cast<T*>(c)) {
                out.push_back(t);
            }
        }
    }
    // This object first, then its descendants depth first (pre-order); inactive objects are
    // skipped (with their subtrees) unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !lookupActive()) {
            return nullptr;
        }
        if (auto* t = GetComponent<T>()) {
            return t;
        }
        for (Transform* child : _transform._children) {
            if (auto* t = child->object().GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    // This object first, then its parents up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->parent()) {
            if (includeInactive || o->lookupActive()) {
                if (auto* t = o->GetComponent<T>()) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    // Every component of type T in this subtree, pre-order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }

    // The first object among this one and its active descendants, depth first (pre-order),
    // named exactly `name`; nullptr when there is none.
    SceneObject* FindChild(std::string_view name);
    // The direct child of that name, active or not (Transform::Find for the object).
    SceneObject* ChildNamed(std::string_view name) const;

    const InstanceData& instantiationData() const { return _instantiationData; }
    void SetInstantiationData(InstanceData data) { _instantiationData = std::move(data); }

    // Deletes a detached object and its subtree without running handlers (objects in a world
    // are destroyed with World::Destroy).
    static void DeleteDetached(SceneObject* root);

private:
    friend class Transform;
    friend class World;
    friend class Component;
    friend class ObjectCopier;

    void Attach(Component* c, const ComponentType& type);
    // Refreshes the task-owner flags of this object and its components.
    void UpdateActiveFlags();
    // Counts as active for look-ups: in a world, active in the hierarchy; in a detached tree,
    // active itself (callers walk down from an active node).
    bool lookupActive() const { return _world ? _activeInHierarchy : _activeSelf; }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !lookupActive()) {
            return;
        }
        GetComponents(out);
        for (Transform* child : _transform._children) {
            child->object().CollectInChildren(out, includeInactive);
        }
    }

    std::string _name;
    Transform _transform{this};
    std::vector<Component*> _components;
    World* _world = nullptr;
    Scene* _scene = nullptr;  // set on every object of a tree in a world
    InstanceData _instantiationData;
    std::uint8_t _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyQueued = false;
};

template <class T>
T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}

namespace detail {
template <class T>
Object* PickComponent(SceneObject& obj) {
    return obj.GetComponent<T>();
}
}  // namespace detail

}  // namespace engine
