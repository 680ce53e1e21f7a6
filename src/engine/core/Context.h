// The part of a world that the floors below the scene keep: the clock's values, the random
// stream, the screen size, the slots of the `Active<T>` singletons and any per-world state a
// higher floor parks here (the game's match). A world owns one and makes it current around
// everything that runs its components' code, so `Clock::time()` or `X::active` answer for the
// world whose code is running; two worlds stepped in turn never see each other's values.
//
// Which context is current: the innermost entered Scope; outside every scope, the most
// recently made world that is still alive (a test holding one world needs no scope); with no
// world at all, the process's own context (unit tests of the clock, start-up code).
//
// Main thread only (each thread has its own current context).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class World;

// The game clock's values (see engine/time/Time.h for what each one means).
struct ClockState {
    float time = 0.0f;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float realtime = 0.0f;
    float timeScale = 1.0f;
    std::int64_t frameCount = 0;
};

namespace detail {
std::size_t NextContextSlot();
// A small number per state type: the index of its entry in every context's table.
template <class T>
std::size_t ContextSlot() {
    static const std::size_t slot = NextContextSlot();
    return slot;
}
}  // namespace detail

class Context {
public:
    // A world's context (world == nullptr: a free-standing one, e.g. the process's own). A
    // world's context starts with a copy of the process's clock, random stream and screen size
    // (start-up code may seed or open the window before any world exists); from then on the
    // two are separate.
    explicit Context(World* world = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    static Context& Current() {
        Context* c = _entered != nullptr ? _entered : _newest;
        return c != nullptr ? *c : Process();
    }
    // The context of the process itself, current when no world is alive.
    static Context& Process();

    // Makes a context current for the scope's lifetime (nests; restores the previous one).
    class Scope {
    public:
        explicit Scope(Context& context) : _previous(_entered) { _entered = &context; }
        ~Scope() { _entered = _previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Context* _previous;
    };

    World* world() const { return _world; }

    ClockState clock;
    std::mt19937_64 random;
    int screenWidth = 1280;
    int screenHeight = 720;

    // The handle an `Active<T>` holds in this context (slot numbers come from NextActiveSlot).
    Handle active(std::size_t slot) const {
        return slot < _active.size() ? _active[slot] : Handle{};
    }
    void SetActive(std::size_t slot, Handle h) {
        if (slot >= _active.size()) {
            _active.resize(slot + 1);
        }
        _active[slot] = h;
    }
    static std::size_t NextActiveSlot();

    // Per-context state of type T, made on first use and owned by the context.
    template <class T>
    T& Ensure() {
        const std::size_t slot = detail::ContextSlot<T>();
        if (slot < _states.size() && _states[slot] != nullptr) {
            return *static_cast<T*>(_states[slot].get());
        }
        return Replace<T>();
    }
    // A fresh T in place of the old one (the old one is dropped).
    template <class T>
    T& Replace() {
        const std::size_t slot = detail::ContextSlot<T>();
        if (slot >= _states.size()) {
            _states.resize(slot + 1);
        }
        auto fresh = std::make_shared<T>();
        T* raw = fresh.get();
        _states[slot] = std::move(fresh);
        return *raw;
    }

private:
    // Initial-exec: one load off the thread pointer instead of a call per read (the engine is
    // linked into its programs, never loaded later).
    static inline thread_local Context* _entered __attribute__((tls_model("initial-exec"))) =
        nullptr;
    // The newest live world's context (what answers outside every scope), or none.
    static inline thread_local Context* _newest __attribute__((tls_model("initial-exec"))) =
        nullptr;

    World* _world;
    std::vector<Handle> _active;
    std::vector<std::shared_ptr<void>> _states;
};

// The one instance of T that is "the active one" (the game's `X::active` names), one per world:
// each Active names a slot of every context, holding a handle, so a destroyed holder reads as
// missing, and a holder that goes clears it only if it is still the one held. Reads resolve in
// the current context; Set and Clear in the holder's own world.
//     static inline engine::Active<CameraController> active;
//     void Awake() override { active.Set(this); }
//     void OnDestroy() override { active.Clear(this); }
template <class T>
class Active {
public:
    Active() : _slot(Context::NextActiveSlot()) {}
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;

    T* get() const { return static_cast<T*>(Object::Resolve(Context::Current().active(_slot))); }
    T* operator->() const { return get(); }
    // Reads like the pointer it replaces: `if (X::active != nullptr)`, `X* x = X::active;`.
    operator T*() const { return get(); }  // NOLINT(google-explicit-constructor)

    void Set(const T* target) { ContextOf(target).SetActive(_slot, Ref<T>(target).handle()); }
    Active& operator=(const T* target) {
        Set(target);
        return *this;
    }
    // Clears only when `holder` is the one held (another may have taken over meanwhile).
    void Clear(const T* holder) {
        Context& c = ContextOf(holder);
        if (c.active(_slot) == (holder ? holder->handle() : Handle{})) {
            c.SetActive(_slot, {});
        }
    }
    void Reset() { Context::Current().SetActive(_slot, {}); }

private:
    static Context& ContextOf(const T* holder) {
        const ObjectRegistry* r = holder != nullptr ? holder->registry() : nullptr;
        Context* c = r != nullptr ? r->context() : nullptr;
        return c != nullptr ? *c : Context::Current();
    }
    std::size_t _slot;
};

}  // namespace engine
