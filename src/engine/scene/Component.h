// Components: the behaviour and data attached to a scene object.
//
// Lifecycle hooks (virtual; override the ones you need, the world skips the rest):
//   Awake()       creation handler: once, when the object is created in a world, or when it
//                 first becomes active if it was created inactive. Runs at once, even when the
//                 object is created inside another handler. Field values and instantiation
//                 data are already in place.
//   OnEnable()    each time the component becomes live (enabled and its object active).
//   Start()       first-activation handler: once, before the component's first Update, in
//                 the first frame's start step after it became live.
//   FixedUpdate() every fixed physics step (50 Hz), before the physics system steps.
//   Update()      per-frame handler of every live component.
//   LateUpdate()  after-frame handler: after this frame's Update handlers and task step.
//   OnDisable()   each time a live component stops being live (disabled, deactivated,
//                 destroyed).
//   OnDestroy()   destruction handler: once, at the end of the frame the object or component
//                 was destroyed in; only for components that got Awake.
// Inactive objects and disabled components get no FixedUpdate, Update or LateUpdate calls.
//
// Writing one:
//     class Spinner : public engine::Component {
//     public:
//         float degreesPerSecond = 90.0f;
//         static void DescribeFields(engine::FieldTable& t) {
//             t.Add("degreesPerSecond", &Spinner::degreesPerSecond);
//         }
//         void Update() override { transform().Rotate({0, degreesPerSecond * Clock::deltaTime(),
//         0}); }
//     };
//     engine::ComponentRegistry::Global().Add<Spinner>("Spinner");   // once at start-up
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Handle.h"
#include "engine/scene/Fields.h"
#include "engine/tasks/Tasks.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Component;

// The per-frame phases a component can take part in.
enum class Phase : std::uint8_t { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
inline constexpr int kPhaseCount = 3;

// What the engine knows of one component class: its name in assets, how to make one, its
// field table and which per-frame hooks it overrides.
// What a component's CheckFields found wrong: the JSON pointer below its "fields" ("/to" or
// "/transitions/2/to") and what was expected.
struct FieldProblem {
    std::string pointer;
    std::string message;
};

struct ComponentType {
    std::string name;
    Component* (*create)() = nullptr;
    FieldTable fields;
    // Rules between fields that a field table cannot state (a name that must be one of another
    // field's entries), run after a file's values are applied: `static void
    // CheckFields(const C&, std::vector<FieldProblem>&)`. Each problem is a load error.
    void (*checkFields)(const Component&, std::vector<FieldProblem>&) = nullptr;
    std::array<bool, kPhaseCount> inPhase{};
    bool hasStart = true;

    // The one descriptor of C (made on first use; named when registered).
    template <class C>
    static ComponentType& Of();
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *_object; }
    Transform& transform() const;
    World* world() const;
    // The world's system of type T (world()->Get<T>()), or nullptr outside a world or when the
    // world has none. Defined with World.
    template <class T>
    T* GetSystem() const;
    const ComponentType& type() const { return *_type; }

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, object active in the hierarchy and not being destroyed.
    bool isActiveAndEnabled() const { return _live && !isDestroying(); }
    // Destroy() was called on it or on its object; it goes away at the end of the frame.
    bool isDestroying() const;

    // Look-ups on the owning object (see SceneObject).
    template <class T>
    T* GetComponent() const;

    // Timed tasks and delayed calls owned by this component (see engine/tasks/Tasks.h).
    // Outside a world (a template's component) they do nothing and return a null id.
    TaskId StartTask(Task task, std::string name = {});
    void StopTask(TaskId id);
    void StopTasks(std::string_view name);
    void StopAllTasks();
    // Runs `call` once after `delay` game seconds; a name lets it be cancelled and queried.
    TaskId Invoke(std::string name, float delay, std::function<void()> call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();  // every task and delayed call of this component
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Lifecycle hooks (called by the world only; see the top of this file).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class World;
    friend class ObjectCopier;

    SceneObject* _object = nullptr;
    const ComponentType* _type = nullptr;
    std::array<std::int32_t, kPhaseCount> _listIndex{-1, -1, -1};
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _live = false;  // OnEnable ran and OnDisable has not
    bool _destroyQueued = false;
    bool _destroyed = false;  // OnDestroy ran
};

namespace detail {
// A hook counts as overridden unless &C::Hook still names Component's own function.
#define RS_DETAIL_OVERRIDES(C, Hook)                                                     \
    []() consteval {                                                                     \
        if constexpr (requires { &C::Hook; }) {                                          \
            return !std::is_same_v<decltype(&C::Hook), void (::engine::Component::*)()>; \
        } else {                                                                         \
            return true;                                                                 \
        }                                                                                \
    }                                                                                    \
    ()
}  // namespace detail

template <class C>
ComponentType& ComponentType::Of() {
    static_assert(std::is_base_of_v<Component, C>, "components derive from engine::Component");
    static ComponentType type = [] {
        ComponentType t;
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
            t.create = []() -> Component* { return new C(); };
        }
        if constexpr (detail::Described<C>) {
            C::DescribeFields(t.fields);
        }
        if constexpr (requires(const C& c, std::vector<FieldProblem>& p) {
                          C::CheckFields(c, p);
                      }) {
            t.checkFields = [](const Component& c, std::vector<FieldProblem>& p) {
                C::CheckFields(static_cast<const C&>(c), p);
            };
        }
        t.inPhase[static_cast<int>(Phase::FixedUpdate)] = RS_DETAIL_OVERRIDES(C, FixedUpdate);
        t.inPhase[static_cast<int>(Phase::Update)] = RS_DETAIL_OVERRIDES(C, Update);
        t.inPhase[static_cast<int>(Phase::LateUpdate)] = RS_DETAIL_OVERRIDES(C, LateUpdate);
        t.hasStart = RS_DETAIL_OVERRIDES(C, Start);
        return t;
    }();
    return type;
}

// Component types by the name templates use. Register every type a template may name once at
// start-up (explicit calls, not static initialisers: those vanish from static libraries).
class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    template <class C>
    ComponentType& Add(std::string name) {
        ComponentType& t = ComponentType::Of<C>();
        t.name = std::move(name);
        Add(t);
        return t;
    }
    void Add(ComponentType& type);
    const ComponentType* Find(std::string_view name) const;

private:
    std::vector<ComponentType*> _types;
};

}  // namespace engine
