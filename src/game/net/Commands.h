// Remote commands: calls by name on a networked object, with typed arguments, run on the
// clients they are sent to. Each component type lists its commands once, with the method
// each name runs; the method's parameter types are the command's typed decoder. A command
// whose name no component of the object knows, or whose arguments do not match the method's
// parameters (count or type), is dropped and logged, never run.
//
//     class Character : public NetworkBehaviour {
//         static void DescribeCommands(CommandTable& t) {
//             t.Add("CmdWriteKill", &Character::CmdWriteKill);
//         }
//         void CmdWriteKill(const CommandInfo& info, std::string killOwnerId,
//                           DamageType damageType);
//     };
//     RegisterNetworked<Character>(registry, "Character");   // once at start-up
//
// Every handler takes the command's CommandInfo first: the sender as the room service stamps
// it (offline, the local player), which handlers use to check who may send what.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/net/NetValue.h"

namespace game {

// A client in the room.
struct RoomPlayer {
    std::int32_t actorNumber = 0;  // 1.. ; 0 names nobody (the room)
    std::string userId;
    std::string nickName;
    bool operator==(const RoomPlayer&) const = default;
};

// Who a command is sent to.
struct CommandTarget {
    enum class Kind : std::uint8_t { All, MasterClient, Player };
    Kind kind = Kind::All;
    std::int32_t actorNumber = 0;  // for Player

    static CommandTarget All() { return {Kind::All, 0}; }
    static CommandTarget MasterClient() { return {Kind::MasterClient, 0}; }
    static CommandTarget Player(std::int32_t actorNumber) { return {Kind::Player, actorNumber}; }
};

// What a handler learns of a command besides its arguments.
struct CommandInfo {
    RoomPlayer sender;
    std::int32_t viewId = 0;
    double serverTime = 0.0;  // seconds, when the service received it
};

class CommandTable {
public:
    // Runs the command on `target` (a component of the table's type) when the arguments
    // decode; otherwise returns why they do not, and runs nothing.
    using Invoker = std::function<std::string(engine::Component& target, const CommandInfo& info,
                                              std::span<const NetValue> args)>;
    struct Entry {
        std::string name;
        std::string signature;  // "(string, float, int32)"
        Invoker invoke;
    };

    template <class B, class... A>
    void Add(std::string name, void (B::*method)(const CommandInfo&, A...)) {
        static_assert(std::is_base_of_v<engine::Component, B>);
        static_assert((NetType<std::remove_cvref_t<A>> && ...),
                      "command arguments are NetValue types or enumerations");
        Entry e;
        e.name = std::move(name);
        e.signature = Signature<std::remove_cvref_t<A>...>();
        e.invoke = [method](engine::Component& target, const CommandInfo& info,
                            std::span<const NetValue> args) -> std::string {
            auto* self = dynamic_cast<B*>(&target);
            if (self == nullptr) {
                return "not a receiver of this command";
            }
            return Call<B, std::remove_cvref_t<A>...>(*self, method, info, args,
                                                      std::index_sequence_for<A...>{});
        };
        Put(std::move(e));
    }

    const Entry* Find(std::string_view name) const;
    std::span<const Entry> entries() const { return _entries; }

private:
    void Put(Entry e);

    template <class... A>
    static std::string Signature() {
        std::string s = "(";
        ((s += std::string(s.size() > 1 ? ", " : "") + NetTypeNameOf<A>()), ...);
        return s + ")";
    }

    template <class B, class... A, class M, std::size_t... I>
    static std::string Call(B& self, M method, const CommandInfo& info,
                            std::span<const NetValue> args, std::index_sequence<I...>) {
        if (args.size() != sizeof...(A)) {
            return std::to_string(args.size()) + " arguments, expected " +
                   std::to_string(sizeof...(A)) + " " + Signature<A...>();
        }
        std::tuple<A...> values;
        (void)values;
        std::string error;
        // Decodes left to right and stops at the first mismatch.
        (void)((Take<A>(args[I], std::get<I>(values), I, error)) && ...);
        if (!error.empty()) {
            return error + " " + Signature<A...>();
        }
        (self.*method)(info, std::move(std::get<I>(values))...);
        return {};
    }

    template <class A>
    static bool Take(const NetValue& arg, A& out, std::size_t index, std::string& error) {
        const NetReadError e = ReadNetValue(arg, out);
        if (e != NetReadError::None) {
            error = "argument " + std::to_string(index) + " " +
                    DescribeReadError(e, arg, NetTypeNameOf<A>());
            return false;
        }
        return true;
    }

    std::vector<Entry> _entries;
};

// The command tables of the component types, by type. Filled once at start-up by the game's
// registration table (explicit calls, like the component registry).
class CommandRegistry {
public:
    static CommandRegistry& Global();

    // C::DescribeCommands(CommandTable&) lists C's commands (a derived type calls its base's
    // first). Adding a type again replaces its table.
    template <class C>
    void Add() {
        CommandTable table;
        C::DescribeCommands(table);
        Set(engine::ComponentType::Of<C>(), std::move(table));
    }
    void Set(const engine::ComponentType& type, CommandTable table);
    const CommandTable* Find(const engine::ComponentType& type) const;

private:
    std::vector<std::pair<const engine::ComponentType*, CommandTable>> _tables;
};

// Registers a component type by name and, when it lists commands, its command table: the
// one call the game's registration table makes for a networked type (each concrete type is
// registered on its own; a derived type without its own list takes its base's).
template <class C>
engine::ComponentType& RegisterNetworked(engine::ComponentRegistry& registry, std::string name) {
    engine::ComponentType& type = registry.Add<C>(std::move(name));
    if constexpr (requires(CommandTable & t) { C::DescribeCommands(t); }) {
        CommandRegistry::Global().Add<C>();
    }
    return type;
}

}  // namespace game
