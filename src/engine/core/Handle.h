// Safe references: a handle names one slot of one object registry plus the generation the
// slot had when the target was made. A slot's generation advances each time its target is
// freed, so a handle to a destroyed target resolves to nothing instead of dangling.
//
// Every world owns a registry (and the asset database one for its templates), so two worlds
// never share slots. The registry's number sits in the top bits of the handle's index; the
// process keeps only a small directory from that number to the registry.
//
// Hold handles (Ref<T>), not pointers, across frames and across co_await:
//     if (auto* heli = target.get()) heli->transform().SetPosition(p);
//
// Main thread only. Resolving costs two bounds checks and one compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace engine {

// Raw id of an engine object; {0, 0} is null and never names a live object.
struct Handle {
    std::uint32_t index = 0;  // registry number << kSlotBits | slot
    std::uint32_t generation = 0;

    static constexpr int kSlotBits = 24;
    static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

    constexpr bool isNull() const { return index == 0; }
    constexpr std::uint32_t slot() const { return index & kSlotMask; }
    constexpr std::uint32_t registry() const { return index >> kSlotBits; }
    friend constexpr bool operator==(Handle a, Handle b) = default;
    // Packs into one 64-bit value (generation high, index low), e.g. for hashing or the wire.
    constexpr std::uint64_t packed() const {
        return (static_cast<std::uint64_t>(generation) << 32) | index;
    }
    static constexpr Handle FromPacked(std::uint64_t v) {
        return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    }
};

class Context;
class Object;
class ObjectRegistry;

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree : 31 = 0;
    // Kept here, next to the pointer, so the task step checks owners without touching them.
    std::uint32_t active : 1 = 0;
};

// Registry number -> registry; number 0 is never used, so no live handle has index 0.
inline constexpr std::size_t kMaxRegistries = 256;
inline std::array<ObjectRegistry*, kMaxRegistries> registries{};
}  // namespace detail

// The slots of one world (or of the asset database's templates).
class ObjectRegistry {
public:
    ObjectRegistry();
    ~ObjectRegistry();
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // Gives the object a fresh handle in this registry (it must have none).
    void Add(Object& object);
    // Frees the object's slot; handles to it read as missing from now on.
    void Remove(Object& object);

    // Number of live objects in this registry (tests use it to prove nothing leaks).
    std::size_t liveCount() const { return _live; }
    std::uint32_t number() const { return _number; }
    // The context of the world this registry belongs to (none: the asset database's).
    Context* context() const { return _context; }
    void SetContext(Context* context) { _context = context; }

    static ObjectRegistry* Of(Handle h) {
        return detail::registries[h.registry()];  // registry() < 256 by construction
    }
    Object* Resolve(Handle h) const {
        const std::uint32_t slot = h.slot();
        if (slot == 0 || slot >= _slots.size()) {
            return nullptr;
        }
        const detail::ObjectSlot& s = _slots[slot];
        return s.generation == h.generation ? s.object : nullptr;
    }
    // The engine's record of "active in a world and not being destroyed" for a handle of this
    // registry (one look-up for an object and all its components).
    void SetActive(Handle h, bool active) {
        const std::uint32_t slot = h.slot();
        if (slot != 0 && slot < _slots.size() && _slots[slot].generation == h.generation) {
            _slots[slot].active = active ? 1 : 0;
        }
    }
    bool IsActive(Handle h) const {
        const std::uint32_t slot = h.slot();
        if (slot == 0 || slot >= _slots.size()) {
            return false;
        }
        const detail::ObjectSlot& s = _slots[slot];
        return s.generation == h.generation && s.active;
    }

private:
    friend class Object;
    friend class SceneObject;
    // For the live holder of the handle only (its slot is its own): no checks, one store.
    void SetOwnActive(Handle own, bool active) { _slots[own.slot()].active = active ? 1 : 0; }
    // Slot 0 stays empty so that a handle with slot 0 never resolves.
    std::vector<detail::ObjectSlot> _slots = std::vector<detail::ObjectSlot>(1);
    std::uint32_t _freeHead = 0;
    std::uint32_t _number = 0;
    // First generation of this registry's slots. Numbers of dead registries are reused; a
    // different starting generation keeps a handle kept from an old world (in a static, say)
    // from naming an object of the new one.
    std::uint32_t _epoch = 1;
    std::size_t _live = 0;
    Context* _context = nullptr;
};

// Base of everything a handle can name: scene objects and components. An object gets its
// handle when it joins a registry (a scene object when it is made, a component when it is
// attached to one) and loses it when it is freed.
class Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return _handle; }
    // The registry this object's handle belongs to, or nullptr before it joined one.
    ObjectRegistry* registry() const {
        return _handle.isNull() ? nullptr : ObjectRegistry::Of(_handle);
    }

    // The live object a handle names, or nullptr when it was destroyed (or is null).
    static Object* Resolve(Handle h) {
        const ObjectRegistry* r = ObjectRegistry::Of(h);
        return r ? r->Resolve(h) : nullptr;
    }
    // The handle names a live object that is active in a world and not being destroyed
    // (for components: their object is). What timed tasks check before each resume.
    static bool IsActive(Handle h) {
        const ObjectRegistry* r = ObjectRegistry::Of(h);
        return r && r->IsActive(h);
    }

private:
    Handle _handle;
    // Scratch link used while a tree is copied: original -> its copy. Cleared after each copy.
    Object* _copy = nullptr;

    // The engine keeps this equal to "active in a world and not being destroyed".
    void SetActiveFlag(bool active) {
        if (ObjectRegistry* r = registry()) {
            r->SetOwnActive(_handle, active);
        }
    }

    friend class ObjectRegistry;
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
