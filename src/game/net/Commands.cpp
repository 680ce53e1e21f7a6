/*
 * Keeps handlers in two levels of linear lists: a table for each component type, and in it an
 * entry for each command name. Adding a name or type that is already present overwrites it in
 * place, so neither list gains duplicates.
 */
#include "game/net/Commands.h"

#include <utility>

namespace game {

const CommandTable::Entry* CommandTable::Find(std::string_view name) const {
    for (const Entry& e : _entries) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

void CommandTable::Put(Entry e) {
    for (Entry& existing : _entries) {
        if (existing.name == e.name) {
            existing = std::move(e);  // a derived type's handler replaces its base's
            return;
        }
    }
    _entries.push_back(std::move(e));
}

CommandRegistry& CommandRegistry::Global() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::Set(const engine::ComponentType& type, CommandTable table) {
    for (auto& [t, existing] : _tables) {
        // Types are matched by address, not by name, so a ComponentType must stay at one address
        // while it is registered.
        if (t == &type) {
            existing = std::move(table);
            return;
        }
    }
    _tables.emplace_back(&type, std::move(table));
}

const CommandTable* CommandRegistry::Find(const engine::ComponentType& type) const {
    for (const auto& [t, table] : _tables) {
        if (t == &type) {
            return &table;
        }
    }
    return nullptr;
}

}  // namespace game
