/*
 * Hands out and recycles the slots behind object handles, keeping freed slots in a last-in,
 * first-out list threaded through nextFree.
 */
#include "engine/scene/Handle.h"

#include <limits>

namespace engine {

Object::Object() {
    std::uint32_t index = _freeHead;
    // Index 0 can mean an empty list because slot 0 is never handed out.
    if (index != 0) {
        _freeHead = _slots[index].nextFree;
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    detail::ObjectSlot& s = _slots[index];
    s.object = this;
    s.nextFree = 0;
    s.active = 0;
    _handle = {index, s.generation};
    ++_live;
}

Object::~Object() {
    detail::ObjectSlot& s = _slots[_handle.index];
    s.object = nullptr;
    // Generation 0 would make {i, 0} look like a stale null; skip it when wrapping.
    s.generation = s.generation == std::numeric_limits<std::uint32_t>::max() ? 1 : s.generation + 1;
    // If slot 5 is freed at generation 1, its next user gets {5, 2} and {5, 1} no longer resolves.
    s.nextFree = _freeHead;
    s.active = 0;
    _freeHead = _handle.index;
    --_live;
}

}  // namespace engine
