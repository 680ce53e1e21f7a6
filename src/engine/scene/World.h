// The world: every live scene object of the loaded scenes, their per-frame lists, the timed
// tasks, deferred destruction and scene loading. A frame loop (engine/app) drives it through
// the Run* phase operations in the documented order; tests may call them directly.
//
// Lists being walked are locked: components that become live during a walk are appended
// after the walk's end and first run next frame; components that stop being live are blanked
// and skipped; the lists are compacted after the walk. Objects created in a handler get their
// Awake at once and their Start in the next frame's start step, before their first Update.
//
// Destruction is deferred: Destroy() marks the object (its components stop getting per-frame
// calls and its tasks stop at once), and at the end of the frame ProcessDestroys() runs
// OnDestroy on the subtree (parents before children, each once) and frees it; handles to it
// then read as missing. Until then handles still resolve.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Context.h"
#include "engine/scene/SceneObject.h"
#include "engine/tasks/Tasks.h"

namespace engine {

class World;

enum class SceneLoadMode : std::uint8_t { Single, Additive };

// Where a world's scenes come from (the asset database implements it). The world only queues
// loads; between frames it asks the source for the scene's detached object trees, built with
// handles in the world's registry, and adopts them.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // The scene's name for a build index, or "" (and reported) when there is none.
    virtual std::string SceneNameAt(int buildIndex) = 0;
    // The build index of a scene name, or -1.
    virtual int BuildIndexOf(std::string_view name) = 0;
    // The scene's root objects; false when the file is missing or broken (reported by the
    // source; nothing is built then).
    virtual bool BuildScene(std::string_view name, ObjectRegistry& registry,
                            std::vector<std::unique_ptr<SceneObject>>& roots) = 0;
};

namespace detail {
std::size_t NextSystemSlot();
// A small number per system type: the index of its entry in every world's table.
template <class T>
std::size_t SystemSlot() {
    static const std::size_t slot = NextSystemSlot();
    return slot;
}
}  // namespace detail

// A loaded scene: a name, its build index (-1 if none) and its root objects.
class Scene {
public:
    const std::string& name() const { return _name; }
    int buildIndex() const { return _buildIndex; }
    World& world() const { return *_world; }
    std::span<SceneObject* const> roots() const { return _roots; }
    // The root object of this scene with that name, or nullptr.
    SceneObject* FindRoot(std::string_view name) const;
    // The scene that holds objects kept across scene loads.
    bool isPersistent() const { return _persistent; }

private:
    friend class World;
    friend class Transform;
    Scene(World* world, std::string name, int buildIndex, bool persistent)
        : _name(std::move(name)), _buildIndex(buildIndex), _world(world), _persistent(persistent) {}

    std::string _name;
    int _buildIndex;
    World* _world;
    bool _persistent;
    bool _unloading = false;
    std::vector<SceneObject*> _roots;
};

class World {
public:
    // The context of everything in it: components reach their world through their object,
    // and the world's systems through Get<T>(). A world starts with one empty scene named
    // "Untitled".
    World();
    // Destroys every object, running their OnDestroy handlers, then the systems it owns (in
    // reverse order of their making).
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- context ---------------------------------------------------------------------------
    // The world whose code is running (see engine/core/Context.h for which one that is), or
    // nullptr when no world is alive.
    static World* Current() { return Context::Current().world(); }
    // Makes this world current for the scope's lifetime: what a test stepping two worlds in
    // turn, or code that reaches into one world from outside its frame, wraps its calls in.
    class Scope {
    public:
        explicit Scope(World& world) : _scope(world._context) {}

    private:
        Context::Scope _scope;
    };
    // The clock, random stream, screen size, singletons and per-world states of this world.
    Context& context() { return _context; }

    // --- systems ---------------------------------------------------------------------------
    // The world's system of type T (physics, input, widgets, a registry of renderers, ...),
    // or nullptr when it has none. One array index: a few nanoseconds.
    template <class T>
    T* Get() const {
        const std::size_t slot = detail::SystemSlot<T>();
        return slot < _systems.size() ? static_cast<T*>(_systems[slot]) : nullptr;
    }
    // Makes T part of this world without owning it (the runtime's systems); nullptr removes.
    template <class T>
    void Set(T* system) {
        const std::size_t slot = detail::SystemSlot<T>();
        if (slot >= _systems.size()) {
            _systems.resize(slot + 1, nullptr);
        }
        _systems[slot] = system;
    }
    // The world's T, made (and owned by the world) on first use: registries that components
    // join when they become active.
    template <class T>
    T& Ensure() {
        if (T* t = Get<T>()) {
            return *t;
        }
        auto owned = std::make_shared<T>();
        T* raw = owned.get();
        _owned.push_back(std::move(owned));
        Set<T>(raw);
        return *raw;
    }

    // The slots of this world's handles.
    ObjectRegistry& objects() { return _objects; }

    // --- objects ---------------------------------------------------------------------------
    // A new active object in the active scene, or under `parent`.
    SceneObject* CreateObject(std::string name = "Object", Transform* parent = nullptr);
    // A copy of `original` (a template root or any live object): fresh objects of the same
    // types, stored fields copied, references inside the copied tree pointing into the copy
    // and references outside left as they are. `data` is attached before any handler runs.
    // Position and rotation are world values; without them the copy keeps the original's
    // local placement under its new parent.
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                             InstanceData data = {});
    SceneObject* Instantiate(const SceneObject& original, const Vector3& position,
                             const Quaternion& rotation, Transform* parent = nullptr,
                             InstanceData data = {});
    // Takes a detached tree into the world (under parent, or as a root of the active scene)
    // and runs its creation handlers. A tree made in another registry is copied into this
    // one (handles into the old tree then read as missing).
    SceneObject* Adopt(std::unique_ptr<SceneObject> root, Transform* parent = nullptr,
                       Scene* scene = nullptr);
    // Takes several roots into a scene at once: all are linked before any handler runs (so a
    // scene's Awake handlers see the whole scene).
    void AdoptAll(std::vector<std::unique_ptr<SceneObject>> roots, Scene& scene);

    // Deferred destruction, optionally after `delay` game seconds.
    void Destroy(SceneObject* object, float delay = 0.0f);
    void Destroy(Component* component, float delay = 0.0f);
    // Destroys every object of every scene now, through their handlers (as the world's end
    // does), leaving the world empty with one "Untitled" scene; systems stay.
    void Clear();
    // Keeps the object's root across scene loads (moves it into the persistent scene).
    void KeepAcrossLoads(SceneObject* object);

    // Every live component of type T in all loaded scenes, in scene and tree order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& s : _scenes) {
            for (SceneObject* r : s->_roots) {
                for (T* t : r->GetComponentsInChildren<T>(includeInactive)) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& s : _scenes) {
            for (SceneObject* r : s->_roots) {
                if (T* t = r->GetComponentInChildren<T>(includeInactive)) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    // --- scenes ----------------------------------------------------------------------------
    Scene& activeScene() const { return *_activeScene; }
    void SetActiveScene(Scene& scene) { _activeScene = &scene; }
    Scene& persistentScene() const { return *_persistent; }
    std::vector<Scene*> scenes() const;
    Scene* FindScene(std::string_view name) const;
    // A new empty scene (tests, run-time built levels).
    Scene& CreateScene(std::string name, int buildIndex = -1);
    // Loads take effect between frames (ProcessSceneLoads). Single unloads every scene but the
    // persistent one first and makes the new scene active; Additive keeps the others.
    void LoadScene(std::string_view name, SceneLoadMode mode = SceneLoadMode::Single);
    void LoadScene(int buildIndex, SceneLoadMode mode = SceneLoadMode::Single);
    // Destroys the scene's objects through their handlers and drops the scene, between
    // frames like a load (requests are applied in order).
    void UnloadScene(Scene& scene);
    bool hasPendingSceneLoad() const { return !_pendingLoads.empty(); }

    // Where scene loads come from; none: every load is reported as missing and skipped.
    SceneSource* sceneSource() const { return _sceneSource; }
    void SetSceneSource(SceneSource* source) { _sceneSource = source; }

    TaskScheduler& tasks() { return _tasks; }

    // --- frame phases, in frame order ------------------------------------------------------
    void RunFixedUpdate();     // FixedUpdate of live components (per fixed step)
    void RunStarts();          // Start of components that became live since the last step
    void RunUpdate();          // Update of live components
    void RunTasks();           // the task step
    void RunLateUpdate();      // LateUpdate of live components
    void ProcessDestroys();    // due delayed destroys, then the destruction queue
    void ProcessSceneLoads();  // pending scene loads, in request order

    std::size_t objectCount() const { return _objectCount; }
    std::size_t phaseListSize(Phase p) const { return _lists[static_cast<int>(p)].size(); }

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    struct DelayedDestroy {
        Handle target;
        float time;
    };
    struct PendingLoad {
        std::string name;
        int buildIndex;
        SceneLoadMode mode;
        Scene* unload = nullptr;  // an unload request instead of a load
    };

    template <void (Component::*Hook)()>
    void RunPhase(Phase phase);
    void Refresh(Component* c);
    void Enlist(Component* c);
    void Unlist(Component* c);
    void Compact(int phase);
    void ActivationChanged(SceneObject* object);
    void AttachTree(SceneObject* root, Scene* scene);
    void Link(SceneObject* object, Transform* parent, Scene* scene);
    void UnloadNow(Scene& scene);
    void ComponentAdded(Component* c);
    void QueueDestroy(SceneObject* object);
    void TearDown(SceneObject* object);
    void AddRoot(Scene* scene, SceneObject* object);
    void RemoveRoot(SceneObject* object);
    void ApplyLoad(const PendingLoad& load);

    void BuildAndAdopt(Scene& scene);
    std::unique_ptr<SceneObject> Rehome(std::unique_ptr<SceneObject> root);

    Context _context{this};   // made before and gone after everything that reads it
    ObjectRegistry _objects;  // first made, last gone: every object below holds a slot here
    std::vector<void*> _systems;
    std::vector<std::shared_ptr<void>> _owned;
    SceneSource* _sceneSource = nullptr;
    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _activeScene = nullptr;
    Scene* _persistent = nullptr;
    std::vector<Component*> _lists[kPhaseCount];
    int _walking[kPhaseCount] = {0, 0, 0};
    bool _listDirty[kPhaseCount] = {false, false, false};
    std::vector<Ref<Component>> _startQueue;
    std::vector<Handle> _destroyQueue;  // objects and components
    std::vector<DelayedDestroy> _delayedDestroys;
    std::vector<PendingLoad> _pendingLoads;
    TaskScheduler _tasks;
    std::size_t _objectCount = 0;
    bool _tearingDown = false;
};

template <class T>
T* Component::GetSystem() const {
    const World* w = world();
    return w != nullptr ? w->Get<T>() : nullptr;
}

}  // namespace engine
