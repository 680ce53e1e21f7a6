// Safe references: a handle is an index into one process-wide slot table plus the generation
// the slot had when the target was made. A slot's generation advances each time its target is
// freed, so a handle to a destroyed target resolves to nothing instead of dangling.
//
// Hold handles (Ref<T>), not pointers, across frames and across co_await:
//     if (auto* heli = target.get()) heli->transform().SetPosition(p);
//
// Main thread only. Resolving costs one bounds check and one compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace engine {

// Raw id of an engine object; {0, 0} is null and never names a live object.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool isNull() const { return index == 0; }
    friend constexpr bool operator==(Handle a, Handle b) = default;
    // Packs into one 64-bit value (generation high, index low), e.g. for hashing or the wire.
    constexpr std::uint64_t packed() const {
        return (static_cast<std::uint64_t>(generation) << 32) | index;
    }
    static constexpr Handle FromPacked(std::uint64_t v) {
        return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    }
};

class Object;
namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree : 31 = 0;
    // Kept here, next to the pointer, so the task step checks owners without touching them.
    std::uint32_t active : 1 = 0;
};
}  // namespace detail

// Base of everything a handle can name: scene objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return _handle; }

    // The live object a handle names, or nullptr when it was destroyed (or is null).
    static Object* Resolve(Handle h) {
        if (h.index == 0 || h.index >= _slots.size()) {
            return nullptr;
        }
        const detail::ObjectSlot& s = _slots[h.index];
        return s.generation == h.generation ? s.object : nullptr;
    }
    // The handle names a live object that is active in a world and not being destroyed
    // (for components: their object is). What timed tasks check before each resume.
    static bool IsActive(Handle h) {
        if (h.index == 0 || h.index >= _slots.size()) {
            return false;
        }
        const detail::ObjectSlot& s = _slots[h.index];
        return s.generation == h.generation && s.active;
    }
    // Number of live objects in the whole process (tests use it to prove nothing leaks).
    static std::size_t liveCount() { return _live; }

private:
    // Slot 0 stays empty so that the null handle never resolves.
    static inline std::vector<detail::ObjectSlot> _slots = std::vector<detail::ObjectSlot>(1);
    static inline std::uint32_t _freeHead = 0;
    static inline std::size_t _live = 0;

    Handle _handle;
    // Scratch link used while a tree is copied: original -> its copy. Cleared after each copy.
    Object* _copy = nullptr;

    // The engine keeps this equal to "active in a world and not being destroyed".
    void SetActiveFlag(bool active) { _slots[_handle.index].active = active ? 1 : 0; }

    friend class ObjectCopier;
    friend class World;
    friend class SceneObject;
};

// A typed handle: resolves to a T or to nothing. Copyable, comparable, zero-cost to store.
template <class T>
class Ref {
public:
    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Ref(const T* target) : _handle(target ? target->handle() : Handle{}) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : _handle(other.handle()) {}  // NOLINT(google-explicit-constructor)

    // A handle of unknown type: null unless it names a live T.
    static Ref FromHandle(Handle h) {
        Ref r;
        if (dynamic_cast<T*>(Object::Resolve(h)) != nullptr) {
            r._handle = h;
        }
        return r;
    }

    // The target, or nullptr once it was destroyed.
    T* get() const { return static_cast<T*>(Object::Resolve(_handle)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    Handle handle() const { return _handle; }
    // Never pointed anywhere (as opposed to pointing at something destroyed since).
    bool isNull() const { return _handle.isNull(); }
    void Reset() { _handle = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a._handle == b._handle; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    Handle _handle;
};

static_assert(sizeof(Ref<Object>) == sizeof(Handle) && std::is_standard_layout_v<Ref<Object>>,
              "the field tables treat every Ref<T> as one Handle");

class SceneObject;
using ObjectRef = Ref<SceneObject>;

}  // namespace engine

template <>
struct std::hash<engine::Handle> {
    std::size_t operator()(engine::Handle h) const noexcept {
        return std::hash<std::uint64_t>{}(h.packed());
    }
};
