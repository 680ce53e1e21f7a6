/*
 * Hands out and takes back the slots that handles resolve through. A registry claims a number in
 * the process-wide directory, gives each added object a slot and generation, and recycles freed
 * slots through a linked free list.
 */
#include "engine/core/Handle.h"

#include <spdlog/spdlog.h>

#include <cassert>
#include <cstdlib>
#include <limits>

namespace engine {

ObjectRegistry::ObjectRegistry() {
    static std::uint32_t made = 0;
    ++made;
    // The first registry starts its generations at 4097 and the second at 8193, so a reused number
    // doesn't restart at the same generation.
    _epoch = ((made << 12) | 1u);
    for (std::uint32_t i = 1; i < detail::kMaxRegistries; ++i) {
        if (detail::registries[i] == nullptr) {
            detail::registries[i] = this;
            _number = i;
            return;
        }
    }
    // 255 live worlds and databases at once is far beyond any real use; running on would
    // hand out handles that alias another registry's.
    spdlog::critical("more than {} object registries alive at once", detail::kMaxRegistries - 1);
    std::abort();
}

// Objects must go first: once the directory entry is null, their destructors find no registry and
// skip Remove.
ObjectRegistry::~ObjectRegistry() {
    assert(_live == 0 && "objects outlived their registry");
    detail::registries[_number] = nullptr;
}

void ObjectRegistry::Add(Object& object) {
    assert(object._handle.isNull());
    std::uint32_t slot = _freeHead;
    if (slot != 0) {
        _freeHead = _slots[slot].nextFree;
    } else {
        slot = static_cast<std::uint32_t>(_slots.size());
        if (slot > Handle::kSlotMask) {
            spdlog::critical("more than {} objects in one world", Handle::kSlotMask);
            std::abort();
        }
        _slots.emplace_back();
        _slots.back().generation = _epoch;
    }
    detail::ObjectSlot& s = _slots[slot];
    s.object = &object;
    s.nextFree = 0;
    s.active = 0;
    // Registry 2 with slot 5 gives index 33554437. A recycled slot keeps its advanced generation.
    object._handle = {(_number << Handle::kSlotBits) | slot, s.generation};
    ++_live;
}

// The freed slot becomes the head of the list, so the next Add reuses it first.
void ObjectRegistry::Remove(Object& object) {
    const std::uint32_t slot = object._handle.slot();
    detail::ObjectSlot& s = _slots[slot];
    s.object = nullptr;
    // Generation 0 would make {i, 0} look like a stale null; skip it when wrapping.
    s.generation = s.generation == std::numeric_limits<std::uint32_t>::max() ? 1 : s.generation + 1;
    s.nextFree = _freeHead;
    s.active = 0;
    _freeHead = slot;
    --_live;
    object._handle = {};
}

Object::~Object() {
    if (ObjectRegistry* r = registry()) {
        r->Remove(*this);
    }
}

}  // namespace engine
