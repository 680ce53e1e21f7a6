/*
 * Runs the life of scene objects from adoption to deletion. New trees are linked into a scene
 * first, and then ActivationChanged settles their active flags and passes each component to
 * Refresh, which decides on Awake, OnEnable and OnDisable. Components reach the per-frame lists
 * through RunStarts, or straight from Refresh once started, and RunPhase walks those lists.
 * Destroy and the scene requests only queue work; ProcessDestroys and ProcessSceneLoads carry it
 * out, and both free object trees through TearDown. Handlers may re-enter almost any of this, so
 * loops work on snapshots, weak refs or indices, and state flags are set before the handler they
 * belong to is called.
 */
#include "engine/scene/World.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene/Copy.h"
#include "engine/time/Time.h"

namespace engine {

// --- scenes ------------------------------------------------------------------------------

SceneObject* Scene::FindRoot(std::string_view name) const {
    for (SceneObject* r : _roots) {
        if (r->name() == name) {
            return r;
        }
    }
    return nullptr;
}

namespace detail {
// The counter is shared by the whole process, not kept per world, so a type has the same slot in
// each world. A world that lacks some types therefore has null gaps in its _systems table.
std::size_t NextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}
}  // namespace detail

World::World() {
    // The registry gets its context and the scheduler its registry before any object can exist.
    // The persistent scene comes first in _scenes, and Clear later spares it, so _persistent stays
    // valid for the world's life.
    _objects.SetContext(&_context);
    _tasks.SetOwnerRegistry(&_objects);
    _scenes.push_back(std::unique_ptr<Scene>(new Scene(this, "DontDestroyOnLoad", -1, true)));
    _persistent = _scenes.back().get();
    _activeScene = &CreateScene("Untitled");
}

World::~World() {
    const Context::Scope scope(_context);
    // Objects go while the owned systems still exist, because their OnDisable and OnDestroy
    // handlers may call Get<T>().
    Clear();
    _scenes.clear();
    // Popped one at a time to get the reverse order of making; the standard does not fix the order
    // in which a vector destroys its elements.
    while (!_owned.empty()) {
        _owned.pop_back();
    }
}

void World::Clear() {
    const Context::Scope scope(_context);
    // While this is set Refresh returns at once, so an object created by a handler during the
    // teardown gets no Awake or OnEnable.
    _tearingDown = true;
    // Every scene, the persistent one last, through the destruction handlers.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& s : _scenes) {
            if (s->_persistent == (pass == 1)) {
                // The list is read afresh on each turn because TearDown removes the root from it
                // and handlers may add or remove others.
                while (!s->_roots.empty()) {
                    TearDown(s->_roots.back());
                }
            }
        }
    }
    // Queued work is dropped only after the handlers have run, so whatever they queued goes too.
    // _startQueue can stay: its refs to freed components read as null and RunStarts skips them.
    _tasks.Clear();
    _destroyQueue.clear();
    _delayedDestroys.clear();
    _pendingLoads.clear();
    _tearingDown = false;
    std::erase_if(_scenes, [](const auto& s) { return !s->_persistent; });
    // The previous active scene has just been freed, so the pointer must be replaced before
    // anything calls AddRoot without a scene.
    _activeScene = &CreateScene("Untitled");
}

std::vector<Scene*> World::scenes() const {
    std::vector<Scene*> out;
    for (const auto& s : _scenes) {
        out.push_back(s.get());
    }
    return out;
}

Scene* World::FindScene(std::string_view name) const {
    for (const auto& s : _scenes) {
        if (s->_name == name) {
            return s.get();
        }
    }
    return nullptr;
}

// The returned reference survives later growth of _scenes, since the vector holds pointers and the
// scenes themselves do not move. Iterators into _scenes may not survive the call. The new scene is
// not made active here.
Scene& World::CreateScene(std::string name, int buildIndex) {
    _scenes.push_back(std::unique_ptr<Scene>(new Scene(this, std::move(name), buildIndex, false)));
    return *_scenes.back();
}

void World::LoadScene(std::string_view name, SceneLoadMode mode) {
    _pendingLoads.push_back({std::string(name), -1, mode});
}

void World::LoadScene(int buildIndex, SceneLoadMode mode) {
    // The empty name tells ApplyLoad to ask the source for the name at this index; a load by name
    // carries index -1 and has the index looked up instead.
    _pendingLoads.push_back({{}, buildIndex, mode});
}

void World::UnloadScene(Scene& scene) {
    _pendingLoads.push_back({{}, -1, SceneLoadMode::Additive, &scene});
}

void World::UnloadNow(Scene& scene) {
    if (scene._persistent || scene._unloading) {
        return;
    }
    scene._unloading = true;
    // The scene stays listed, and possibly active, while its handlers run, so they can still reach
    // it. Its position in _scenes is looked up afterwards because handlers may have changed that
    // vector.
    while (!scene._roots.empty()) {
        TearDown(scene._roots.front());
    }
    auto it = std::find_if(_scenes.begin(), _scenes.end(),
                           [&](const auto& s) { return s.get() == &scene; });
    if (_activeScene == &scene) {
        _activeScene = nullptr;
    }
    _scenes.erase(it);
    // Some scene must always be active, as AddRoot and Link fall back on it. The first remaining
    // ordinary scene is taken: with the persistent scene, A and B listed and A unloaded while
    // active, B becomes active. If only the persistent scene is left, an empty one is made.
    if (!_activeScene) {
        for (auto& s : _scenes) {
            if (!s->_persistent) {
                _activeScene = s.get();
                break;
            }
        }
        if (!_activeScene) {
            _activeScene = &CreateScene("Untitled");
        }
    }
}

void World::ProcessSceneLoads() {
    const Context::Scope scope(_context);
    while (!_pendingLoads.empty()) {
        // Taking the batch out lets handlers queue further loads while it is applied. Those land
        // in the emptied member and are handled by the next turn of the outer loop, still within
        // this call.
        std::vector<PendingLoad> loads = std::move(_pendingLoads);
        _pendingLoads.clear();
        for (const PendingLoad& load : loads) {
            ApplyLoad(load);
        }
    }
}

void World::ApplyLoad(const PendingLoad& load) {
    if (load.unload) {
        for (auto& s : _scenes) {
            // The requested pointer is only compared with the listed scenes, not dereferenced,
            // since an earlier request may already have freed that scene.
            if (s.get() == load.unload) {
                UnloadNow(*s);
                break;
            }
        }
        return;
    }
    std::string name = load.name;
    int index = load.buildIndex;
    if (_sceneSource) {
        if (name.empty()) {
            name = _sceneSource->SceneNameAt(index);
        } else {
            index = _sceneSource->BuildIndexOf(name);
        }
    }
    // Returns before anything is unloaded, so a bad build index leaves the current scenes as they
    // are.
    if (name.empty()) {
        spdlog::warn("no scene at build index {}", index);
        return;
    }
    if (load.mode == SceneLoadMode::Single) {
        // Collected before the new scene is created, so it is not among those to unload, and
        // copied out because UnloadNow erases from _scenes.
        std::vector<Scene*> old;
        for (auto& s : _scenes) {
            if (!s->_persistent) {
                old.push_back(s.get());
            }
        }
        Scene& fresh = CreateScene(name, index);
        // Made active before the old scenes go: objects their handlers create without a parent
        // land in the new scene, and UnloadNow does not need to make a fallback scene. Building
        // waits until the old scenes are gone, so the new Awake handlers do not meet their
        // objects.
        _activeScene = &fresh;
        for (Scene* s : old) {
            UnloadNow(*s);
        }
        BuildAndAdopt(fresh);
        spdlog::info("scene \"{}\" loaded", name);
    } else {
        Scene& fresh = CreateScene(name, index);
        BuildAndAdopt(fresh);
        spdlog::info("scene \"{}\" loaded additively", name);
    }
}

void World::BuildAndAdopt(Scene& scene) {
    if (!_sceneSource) {
        spdlog::warn("scene \"{}\" has no source to load from", scene.name());
        return;
    }
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (_sceneSource->BuildScene(scene.name(), _objects, roots)) {
        AdoptAll(std::move(roots), scene);
    }
}

void World::AddRoot(Scene* scene, SceneObject* object) {
    if (!scene) {
        scene = _activeScene;
    }
    scene->_roots.push_back(object);
}

void World::RemoveRoot(SceneObject* object) {
    // Only roots are listed in a scene, so an object with a parent has nothing to remove.
    if (object->_transform._parent || !object->_scene) {
        return;
    }
    auto& roots = object->_scene->_roots;
    auto it = std::find(roots.begin(), roots.end(), object);
    if (it != roots.end()) {
        roots.erase(it);
    }
}

void World::KeepAcrossLoads(SceneObject* object) {
    if (!object || object->_world != this) {
        return;
    }
    SceneObject* root = &object->_transform.root().object();
    if (root->_scene == _persistent) {
        return;
    }
    // Must come before AttachTree, which overwrites the _scene that RemoveRoot uses to find the
    // old list.
    RemoveRoot(root);
    AttachTree(root, _persistent);
    AddRoot(_persistent, root);
}

// --- objects -----------------------------------------------------------------------------

void World::AttachTree(SceneObject* root, Scene* scene) {
    // Counts an object only on its first entry into a world. Moving a tree between scenes, as
    // KeepAcrossLoads does, comes through here again and must not count it twice.
    if (!root->_world) {
        ++_objectCount;
    }
    root->_world = this;
    root->_scene = scene;
    for (Transform* child : root->_transform._children) {
        AttachTree(&child->object(), scene);
    }
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    return Adopt(std::make_unique<SceneObject>(_objects, std::move(name)), parent);
}

std::unique_ptr<SceneObject> World::Rehome(std::unique_ptr<SceneObject> root) {
    // Trees already holding handles in this registry pass through unchanged. Others are copied,
    // because an object's handle belongs to the registry it was made in, and the original is then
    // deleted.
    if (!root || root->registry() == &_objects) {
        return root;
    }
    std::unique_ptr<SceneObject> copy = ObjectCopier::Copy(*root, _objects);
    copy->_instantiationData = std::move(root->_instantiationData);
    SceneObject::DeleteDetached(root.release());
    return copy;
}

SceneObject* World::Adopt(std::unique_ptr<SceneObject> root, Transform* parent, Scene* scene) {
    SceneObject* o = Rehome(std::move(root)).release();
    // Linking comes first so that the Awake handlers run by ActivationChanged find the parent,
    // scene and world in place. The root must not be null, as Link dereferences it.
    Link(o, parent, scene);
    ActivationChanged(o);
    return o;
}

void World::AdoptAll(std::vector<std::unique_ptr<SceneObject>> roots, Scene& scene) {
    // Held as refs because a handler of an earlier root may free a later one before its turn.
    std::vector<Ref<SceneObject>> linked;
    for (auto& r : roots) {
        SceneObject* o = Rehome(std::move(r)).release();
        Link(o, nullptr, &scene);
        linked.emplace_back(o);
    }
    for (const auto& r : linked) {
        if (SceneObject* o = r.get()) {
            ActivationChanged(o);
        }
    }
}

void World::Link(SceneObject* o, Transform* parent, Scene* scene) {
    // A parent that is detached or in another world is ignored and the object becomes a root. With
    // a valid parent the scene argument is ignored, since a tree always lives in its parent's
    // scene. No handlers run here.
    if (parent && parent->object().world() == this) {
        o->_transform._parent = parent;
        parent->_children.push_back(&o->_transform);
        AttachTree(o, parent->object().scene());
    } else {
        Scene* s = scene ? scene : _activeScene;
        AttachTree(o, s);
        AddRoot(s, o);
    }
    o->_transform.MarkChanged();
}

SceneObject* World::Instantiate(const SceneObject& original, Transform* parent, InstanceData data) {
    std::unique_ptr<SceneObject> copy = ObjectCopier::Copy(original, _objects);
    copy->_instantiationData = std::move(data);
    return Adopt(std::move(copy), parent);
}

SceneObject* World::Instantiate(const SceneObject& original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent, InstanceData data) {
    SceneObject* o = ObjectCopier::Copy(original, _objects).release();
    o->_instantiationData = std::move(data);
    // Adopt's two steps are spelled out here to fit the placement between them: world values need
    // the parent to be linked, and Awake must already see the final position.
    Link(o, parent, nullptr);
    o->_transform.SetPositionAndRotation(position, rotation);
    ActivationChanged(o);
    return o;
}

void World::Destroy(SceneObject* object, float delay) {
    if (!object || object->_world != this || object->_destroyQueued) {
        return;
    }
    if (delay > 0.0f) {
        // The object is not marked yet and runs normally until it is due. With the clock at 10 and
        // a delay of 2, it goes in the first ProcessDestroys at time 12 or later. A handle is
        // stored because the object may be freed sooner by other means.
        _delayedDestroys.push_back({object->handle(), Clock::time() + delay});
        return;
    }
    QueueDestroy(object);
    // Only the top of the subtree is queued. QueueDestroy has marked the descendants, so a later
    // Destroy on one of them returns early.
    _destroyQueue.push_back(object->handle());
}

void World::Destroy(Component* component, float delay) {
    if (!component || component->world() != this || component->isDestroying()) {
        return;
    }
    if (delay > 0.0f) {
        _delayedDestroys.push_back({component->handle(), Clock::time() + delay});
        return;
    }
    component->_destroyQueued = true;
    component->SetActiveFlag(false);
    Unlist(component);
    _destroyQueue.push_back(component->handle());
}

void World::QueueDestroy(SceneObject* object) {
    // From now on the subtree takes no more per-frame calls and its tasks stop; its handlers
    // run at the end of the frame.
    object->_destroyQueued = true;
    object->UpdateActiveFlags();
    for (Component* c : object->_components) {
        Unlist(c);
    }
    for (Transform* child : object->_transform._children) {
        QueueDestroy(&child->object());
    }
}

void World::ProcessDestroys() {
    const Context::Scope scope(_context);
    float now = Clock::time();
    if (!_delayedDestroys.empty()) {
        std::vector<DelayedDestroy> due;
        // Entries still waiting move to the front and due ones to the back, both in request order.
        // With times 5, 2, 7, 3 and now 4, the list keeps 5, 7 and 2, 3 are due. A time equal to
        // now counts as due.
        auto keep = std::stable_partition(_delayedDestroys.begin(), _delayedDestroys.end(),
                                          [&](const DelayedDestroy& d) { return d.time > now; });
        due.assign(keep, _delayedDestroys.end());
        _delayedDestroys.erase(keep, _delayedDestroys.end());
        for (const DelayedDestroy& d : due) {
            // A target that is already gone resolves to null, both casts then give null, and the
            // entry is skipped. Due targets go through Destroy into _destroyQueue, which is
            // drained below in the same call.
            Object* o = Object::Resolve(d.target);
            if (auto* so = dynamic_cast<SceneObject*>(o)) {
                Destroy(so);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                Destroy(c);
            }
        }
    }
    // Handlers may destroy more objects; these enter the emptied queue and are freed by a further
    // turn, before this call returns.
    while (!_destroyQueue.empty()) {
        std::vector<Handle> queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (Handle h : queue) {
            Object* o = Object::Resolve(h);
            if (auto* so = dynamic_cast<SceneObject*>(o)) {
                TearDown(so);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->_live) {
                    c->_live = false;
                    c->OnDisable();
                }
                // A component whose object was never active has had no Awake, so it gets no
                // OnDestroy either. The flag is set before the call so that the handler cannot be
                // run twice.
                if (c->_awoken && !c->_destroyed) {
                    c->_destroyed = true;
                    c->OnDestroy();
                }
                auto& list = c->_object->_components;
                list.erase(std::find(list.begin(), list.end(), c));
                Unlist(c);
                delete c;
            }
        }
    }
}

void World::TearDown(SceneObject* root) {
    const Context::Scope scope(_context);
    const Handle rootHandle = root->handle();
    // Clear and UnloadNow come here without having queued the object, so the marking is done for
    // them. Repeating it for a queued object does no harm, as Unlist skips components that are in
    // no list.
    QueueDestroy(root);
    // Handlers of the whole subtree first (parents before children), while it is intact.
    std::vector<SceneObject*> order;
    order.push_back(root);
    // The vector grows while it is walked, giving breadth-first order: for A with children B and
    // C, and D under B, it becomes A, B, C, D.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (Transform* child : order[i]->_transform._children) {
            order.push_back(&child->object());
        }
    }
    std::vector<Ref<SceneObject>> refs(order.begin(), order.end());
    for (const Ref<SceneObject>& r : refs) {
        SceneObject* o = r.get();
        if (!o) {
            continue;
        }
        // Walked by index because a handler may add components and reallocate the vector. All of
        // an object's OnDisable calls come before its first OnDestroy.
        for (std::size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i];
            if (c->_live) {
                c->_live = false;
                c->OnDisable();
            }
        }
        for (std::size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i];
            if (c->_awoken && !c->_destroyed) {
                c->_destroyed = true;
                c->OnDestroy();
            }
        }
    }
    // A handler may itself have brought about the deletion of this root, for example through
    // Clear, and then root must not be touched again.
    if (!Object::Resolve(rootHandle)) {
        return;
    }
    for (const Ref<SceneObject>& r : refs) {
        if (SceneObject* o = r.get()) {
            for (Component* c : o->_components) {
                // A component left in a phase list would be a dangling pointer there, and the next
                // RunPhase would call through it.
                Unlist(c);
            }
            if (o->_world == this) {
                --_objectCount;
            }
        }
    }
    RemoveRoot(root);
    root->_transform.Unlink();
    delete root;
}

// --- activation --------------------------------------------------------------------------

namespace {
// Sets the effective active state down the tree, parents first, and gathers the objects where it
// changed. The setter is passed in because _activeInHierarchy is private and this free function
// has no access, while a lambda written inside a World method does.
void CollectActivation(SceneObject* o, bool parentActive, std::vector<SceneObject*>& changed,
                       bool (*setActive)(SceneObject*, bool)) {
    bool now = o->activeSelf() && parentActive;
    if (setActive(o, now)) {
        changed.push_back(o);
    }
    for (Transform* child : o->transform().children()) {
        CollectActivation(&child->object(), now, changed, setActive);
    }
}
}  // namespace

void World::ActivationChanged(SceneObject* object) {
    const Context::Scope scope(_context);
    SceneObject* parent = object->parent();
    bool parentActive = parent ? parent->_activeInHierarchy : true;
    std::vector<SceneObject*> changed;
    // The flags of the whole subtree are settled before any handler runs, so a parent's OnEnable
    // already sees its children's new state.
    CollectActivation(object, parentActive, changed, [](SceneObject* o, bool active) {
        if (o->_activeInHierarchy == active) {
            return false;
        }
        o->_activeInHierarchy = active;
        o->UpdateActiveFlags();
        return true;
    });
    if (changed.empty()) {
        return;
    }
    std::vector<Ref<SceneObject>> refs(changed.begin(), changed.end());
    for (const Ref<SceneObject>& r : refs) {
        if (SceneObject* o = r.get()) {
            for (std::size_t i = 0; i < o->_components.size(); ++i) {
                Refresh(o->_components[i]);
            }
        }
    }
}

void World::Refresh(Component* c) {
    const Context::Scope scope(_context);
    SceneObject* o = c->_object;
    // Nothing is started on a component that is on its way out, and nothing at all while Clear
    // runs.
    if (c->_destroyed || c->isDestroying() || _tearingDown) {
        return;
    }
    // Awake depends only on the object being active, not on the component being enabled, and
    // happens once.
    if (o->_activeInHierarchy && !c->_awoken) {
        c->_awoken = true;
        c->Awake();
        if (c->isDestroying()) {
            return;
        }
    }
    // Worked out after Awake, since that handler may have disabled the component or deactivated
    // its object.
    bool want = c->_awoken && c->_enabled && o->_activeInHierarchy;
    if (want == c->_live) {
        return;
    }
    if (want) {
        // Set before OnEnable so that a nested Refresh finds the wanted state already reached and
        // does not call it again. The check afterwards covers an OnEnable that switched its own
        // component off.
        c->_live = true;
        c->OnEnable();
        if (c->_live && !c->isDestroying()) {
            if (c->_started) {
                Enlist(c);
            } else if (!c->_startQueued) {
                // Guards against double entries: a component switched off and on again before its
                // Start is still in the queue from the first time.
                c->_startQueued = true;
                _startQueue.emplace_back(c);
            }
        }
    } else {
        c->_live = false;
        Unlist(c);
        c->OnDisable();
    }
}

void World::Enlist(Component* c) {
    for (int p = 0; p < kPhaseCount; ++p) {
        // The index doubles as a membership mark, with a negative value meaning not listed, so a
        // second call adds nothing.
        if (c->_type->inPhase[static_cast<std::size_t>(p)] &&
            c->_listIndex[static_cast<std::size_t>(p)] < 0) {
            c->_listIndex[static_cast<std::size_t>(p)] =
                static_cast<std::int32_t>(_lists[p].size());
            _lists[p].push_back(c);
        }
    }
}

void World::Unlist(Component* c) {
    for (int p = 0; p < kPhaseCount; ++p) {
        std::int32_t& i = c->_listIndex[static_cast<std::size_t>(p)];
        if (i >= 0) {
            // The slot is blanked rather than erased so that the indices held by other components,
            // and any walk in progress, stay right. Compact closes the gaps later.
            _lists[p][static_cast<std::size_t>(i)] = nullptr;
            i = -1;
            _listDirty[p] = true;
        }
    }
}

void World::Compact(int phase) {
    // Moving entries during a walk would make it skip some, so the work is left to the Compact
    // call that RunPhase makes when its walk ends.
    if (!_listDirty[phase] || _walking[phase] > 0) {
        return;
    }
    auto& list = _lists[phase];
    std::size_t out = 0;
    // Closes gaps in place and keeps the order: from A, null, C the list becomes A, C and C's
    // index goes from 2 to 1. The write position never passes the read position.
    for (Component* c : list) {
        if (c) {
            c->_listIndex[static_cast<std::size_t>(phase)] = static_cast<std::int32_t>(out);
            list[out++] = c;
        }
    }
    list.resize(out);
    _listDirty[phase] = false;
}

// --- frame phases ------------------------------------------------------------------------

template <void (Component::*Hook)()>
void World::RunPhase(Phase phase) {
    const Context::Scope scope(_context);
    int p = static_cast<int>(phase);
    Compact(p);
    // A count rather than a flag, so that a hook running the same phase again does not let the
    // inner pass compact the list under the outer one.
    ++_walking[p];
    std::vector<Component*>& list = _lists[p];
    // The length is fixed up front, so components enlisted by a hook wait for the next pass.
    // Entries are read through the vector each time because such an addition may reallocate it.
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Component* c = list[i]) {
            (c->*Hook)();
        }
    }
    --_walking[p];
    Compact(p);
}

void World::RunFixedUpdate() {
    RunPhase<&Component::FixedUpdate>(Phase::FixedUpdate);
}

void World::RunUpdate() {
    RunPhase<&Component::Update>(Phase::Update);
}

void World::RunLateUpdate() {
    RunPhase<&Component::LateUpdate>(Phase::LateUpdate);
}

void World::RunStarts() {
    const Context::Scope scope(_context);
    std::size_t n = _startQueue.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = _startQueue[i].get();
        if (!c) {
            continue;
        }
        // Cleared even when the component is skipped below, so that one which is off at this
        // moment is queued again by Refresh when it is next enabled.
        c->_startQueued = false;
        if (!c->_live || c->_started || c->isDestroying()) {
            continue;
        }
        // Set before Start runs: if Start switches the component off and on, Refresh then enlists
        // it directly instead of queuing a second Start.
        c->_started = true;
        if (c->_type->hasStart) {
            c->Start();
        }
        if (c->_live && !c->isDestroying()) {
            // Reached also by types without a Start hook, since this step is what first puts a
            // component in the per-frame lists.
            Enlist(c);
        }
    }
    // Removes just the entries handled here. If 4 were queued and their Start handlers added 2,
    // those 2 remain for the next step.
    _startQueue.erase(_startQueue.begin(), _startQueue.begin() + static_cast<std::ptrdiff_t>(n));
}

void World::RunTasks() {
    // Makes World::Current() give this world to the code that the tasks run.
    const Context::Scope scope(_context);
    _tasks.Step();
}

}  // namespace engine
