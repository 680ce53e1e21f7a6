// What happened in a world's match, for the floors above it to read: the match (characters and
// the hits they take, targets, the zone's damage, the aircraft, the run, the match controller)
// appends plain records; the HUD, the run's level manager and tests read them at their own pace,
// each with its own cursor. Nothing here calls anybody, so the match runs the same with no reader
// at all.
//
// The list is a ring of recent records numbered from 0: a reader that falls more than
// kCapacity records behind loses the oldest ones (each reader looks every frame, and a frame
// makes a few dozen at most). Slots are reused, so a steady match allocates nothing here.
//
//     MatchEvents::Of(*this).Add({.kind = MatchEventKind::HitMarker, .value = damage});
//     events.Read(_cursor, [&](const MatchEvent& e) { ... });
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/math/Math.h"

namespace engine {
class Component;
struct Sprite;
}  // namespace engine

namespace game {

enum class MatchEventKind : std::uint8_t {
    Kill,            // text killer's player id, other victim's; number the damage type
    ZoneDeath,       // text the victim's player id
    KillWritten,     // any kill this client wrote down, its own included: text killer's
                     // player id ("" unknown), other victim's; number the damage type
    HitMarker,       // value: the damage the local player's projectile dealt
    BulletDamage,    // the local player was hit; number the damage type
    ZoneDamage,      // the local player loses health outside the zone
    EnemyDestroyed,  // subject the victim, destroyed by the local player; number its type,
                     // flag: it is a character
    HealthBar,       // the local player's health bar: bar the change, value and otherValue
    ArmorBar,        // the local player's armour bar: bar the change, value and otherValue
    WeaponsChanged,  // the local player's arsenal changed (fired, reloaded, picked up)
    WeaponPicked,    // number the slot (1 gun, 2 rockets) of the local player's first weapon
    OutOfAmmo,       // the local player pulled the trigger on an empty arsenal
    ScreenMarker,    // subject wants a marker: text its name, colour, flag the icon,
                     // number != 0 its health bar
    CountdownEnded,  // the match clock's countdown is over
    LocalStarted,    // the local character is in and the match is on
    TrainingDone,    // the local player finished the training flight
    MatchEnded,      // the match ended for the local player: value the seconds to the results
    LocalDead,       // the local player's helicopter went down
    ToggleMap,       // the local player pressed the map key
    OpenMenu,        // the local player pressed the console's menu key
    RunOver,         // the run's last heart is gone and the death menu is due: subject the run
    Message,         // the message line: text in colour; flag: only when none is showing
    TakeUp,          // an item was taken: sprite its icon
    MedicKits,       // the local player's repair kits: number of them; flag: one was added
    LeaveMatch,      // the match cannot go on (the connection is lost): back to the lobby the
                     // in-match menu's way
};

// How a bar of the local player changes (value and otherValue are percents).
enum class BarOp : std::uint8_t {
    Set,              // SetPercent(value)
    Animate,          // ApplyNewPercent(value)
    Increase,         // ApplyIncrease(value, otherValue): from value by otherValue
    SetThenIncrease,  // SetPercent(value), then ApplyIncrease(otherValue)
};

struct MatchEvent {
    MatchEventKind kind = MatchEventKind::HitMarker;
    BarOp bar = BarOp::Set;
    bool flag = false;
    std::int32_t number = 0;
    float value = 0.0f;
    float otherValue = 0.0f;
    engine::Ref<engine::Component> subject{};
    std::string text{};
    std::string otherText{};
    engine::Color color{};
    std::shared_ptr<engine::Sprite> sprite{};
};

class MatchEvents {
public:
    static constexpr std::size_t kCapacity = 1024;

    // The current world's list.
    static MatchEvents& Current() { return engine::Context::Current().Ensure<MatchEvents>(); }
    // The list of the world `holder` belongs to (the current one for a detached holder).
    static MatchEvents& Of(const engine::Object& holder) {
        const engine::ObjectRegistry* r = holder.registry();
        engine::Context* c = r != nullptr ? r->context() : nullptr;
        return In(c != nullptr ? *c : engine::Context::Current());
    }
    static MatchEvents& In(engine::Context& world) { return world.Ensure<MatchEvents>(); }

    // Appends a record; a string of it is copied into a reused slot.
    void Add(const MatchEvent& e) {
        if (_ring.size() < kCapacity) {
            // Reserved whole at once: a reader's record stays put while its handler appends.
            if (_ring.capacity() < kCapacity) {
                _ring.reserve(kCapacity);
            }
            _ring.push_back(e);
        } else {
            _ring[static_cast<std::size_t>(_next % kCapacity)] = e;
        }
        ++_next;
    }
    // The number the next record gets: a reader starting now begins its cursor here.
    std::uint64_t end() const { return _next; }
    // Calls `f` for every record after `cursor` (oldest first) and moves the cursor past them.
    template <class F>
    void Read(std::uint64_t& cursor, F&& f) const {
        const std::uint64_t oldest = _next > _ring.size() ? _next - _ring.size() : 0;
        if (cursor < oldest) {
            cursor = oldest;
        }
        for (; cursor < _next; ++cursor) {
            f(_ring[static_cast<std::size_t>(cursor % kCapacity)]);
        }
    }

private:
    std::vector<MatchEvent> _ring;
    std::uint64_t _next = 0;
};

}  // namespace game
