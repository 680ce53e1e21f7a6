/*
 * Connects a component to the world that holds its object: enable changes, tasks and delayed calls
 * all go through world(), and work is filed under the component's handle. The rest looks up
 * component types and fields by name with linear scans, and words a number range for messages.
 */
#include "engine/scene/Component.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

Component::~Component() = default;

// Needs an owning object; unlike world(), it does not test for one.
Transform& Component::transform() const {
    return _object->transform();
}

World* Component::world() const {
    return _object ? _object->world() : nullptr;
}

bool Component::isDestroying() const {
    return _destroyQueued || (_object && _object->isDestroying());
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    // Stored before the world is told, so Refresh runs with the new value in place. Outside a
    // world only the flag changes.
    _enabled = enabled;
    if (World* w = world()) {
        w->Refresh(this);
    }
}

TaskId Component::StartTask(Task task, std::string name) {
    World* w = world();
    return w ? w->tasks().Start(handle(), std::move(task), std::move(name)) : TaskId{};
}

void Component::StopTask(TaskId id) {
    if (World* w = world()) {
        w->tasks().Stop(id);
    }
}

void Component::StopTasks(std::string_view name) {
    if (World* w = world()) {
        w->tasks().Stop(handle(), name);
    }
}

void Component::StopAllTasks() {
    if (World* w = world()) {
        w->tasks().StopAll(handle());
    }
}

TaskId Component::Invoke(std::string name, float delay, std::function<void()> call) {
    World* w = world();
    return w ? w->tasks().Call(handle(), std::move(name), delay, std::move(call)) : TaskId{};
}

void Component::CancelInvoke(std::string_view name) {
    // Takes the same path as named tasks, so a task started under this name stops too.
    StopTasks(name);
}

void Component::CancelInvoke() {
    StopAllTasks();
}

bool Component::IsInvoking(std::string_view name) const {
    World* w = world();
    return w && w->tasks().IsPending(handle(), name);
}

bool Component::IsInvoking() const {
    World* w = world();
    return w && w->tasks().IsPending(handle());
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(ComponentType& type) {
    // Adding the same descriptor again changes nothing. A different one with an equal name takes
    // over the old slot, so the list does not grow.
    for (ComponentType*& t : _types) {
        if (t == &type) {
            return;
        }
        if (t->name == type.name) {
            spdlog::warn("component type \"{}\" registered twice; the later one wins", type.name);
            t = &type;
            return;
        }
    }
    _types.push_back(&type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (const ComponentType* t : _types) {
        if (t->name == name) {
            return t;
        }
    }
    return nullptr;
}

std::string FieldRange::Describe() const {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // An unbounded maximum is left out of the text. With both ends finite, min 0, max 5 and
    // aboveMin give "above 0 and not above 5".
    if (max == kInf) {
        return aboveMin ? fmt::format("above {}", min) : fmt::format("not below {}", min);
    }
    if (min == -kInf) {
        return fmt::format("not above {}", max);
    }
    return aboveMin ? fmt::format("above {} and not above {}", min, max)
                    : fmt::format("from {} to {}", min, max);
}

const FieldInfo* FieldTable::Find(std::string_view name) const {
    for (const FieldInfo& f : _fields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

namespace detail {
// Serves as FieldType::pick for Ref<SceneObject>, where the object found is already the target.
Object* PickObject(SceneObject& obj) {
    return &obj;
}
}  // namespace detail

}  // namespace engine
