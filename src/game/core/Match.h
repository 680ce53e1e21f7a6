// The match of one world: its flags and mode, and the lists the subsystems keep of its
// objects (damageable objects, teams, items, spawn points, the key table), each subsystem's in
// a part of its own type so that this floor needs to know none of them. It lives in the
// world's context, so two worlds play two matches; Game::Initialize replaces it whole, which
// empties every list at once.
//
//     struct Lists { std::vector<engine::Ref<Item>> items; };
//     std::vector<engine::Ref<Item>>& Item::items() { return Match::Current().Part<Lists>().items;
//     }
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "game/core/GameMode.h"

namespace game {

namespace detail {
std::size_t NextMatchPart();
template <class T>
std::size_t MatchPart() {
    static const std::size_t slot = NextMatchPart();
    return slot;
}
}  // namespace detail

class Match {
public:
    // The current world's match (an empty one until the first Initialize).
    static Match& Current() { return engine::Context::Current().Ensure<Match>(); }
    // The match of the world `holder` belongs to (the current one for a detached holder).
    static Match& Of(const engine::Object& holder) {
        const engine::ObjectRegistry* r = holder.registry();
        engine::Context* c = r != nullptr ? r->context() : nullptr;
        return (c != nullptr ? *c : engine::Context::Current()).Ensure<Match>();
    }
    // A fresh match in place of the current world's one.
    static Match& Replace() { return engine::Context::Current().Replace<Match>(); }

    bool initialized = false;
    bool isUIReady = false;
    bool hasExited = false;
    GameMode gameMode = GameMode::None;
    std::string heliName;
    int heliSkinId = 0;

    // The subsystem's part of this match, made empty on first use.
    template <class T>
    T& Part() {
        const std::size_t slot = detail::MatchPart<T>();
        if (slot >= _parts.size()) {
            _parts.resize(slot + 1);
        }
        if (_parts[slot] == nullptr) {
            _parts[slot] = std::make_shared<T>();
        }
        return *static_cast<T*>(_parts[slot].get());
    }

private:
    std::vector<std::shared_ptr<void>> _parts;
};

}  // namespace game
