/*
 * Implements the helpers for disconnect causes and property lists, and the registry that converts
 * the game's own types to and from CustomValue. The registry keeps two maps, type to code for
 * sending and code to entry for receiving, and Register fills both together. Read calls a
 * deserialiser only after Accepts has matched code and size.
 */
#include "service/protocol/Value.h"

#include <algorithm>

namespace service {

std::string_view DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::Timeout:
            return "Timeout";
        case DisconnectCause::InvalidRegion:
            return "InvalidRegion";
        case DisconnectCause::MaxConcurrentUsers:
            return "MaxConcurrentUsers";
        case DisconnectCause::ClientRequested:
            return "ClientRequested";
        case DisconnectCause::VersionMismatch:
            return "VersionMismatch";
        case DisconnectCause::ServerShutdown:
            return "ServerShutdown";
        case DisconnectCause::Other:
            return "Other";
    }
    return "Other";
}

DisconnectCause DisconnectCauseFromWire(std::uint32_t data) {
    // Relies on Other being the highest cause and on the values having no gaps: 4 becomes
    // VersionMismatch, 7 becomes Other. A cause numbered above Other would be lost here.
    if (data > static_cast<std::uint32_t>(DisconnectCause::Other)) {
        return DisconnectCause::Other;
    }
    return static_cast<DisconnectCause>(data);
}

// The result points into props, so a SetProperty that appends a key may leave it dangling.
const Value* FindProperty(const Properties& props, std::string_view key) {
    for (const auto& [k, v] : props) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

void SetProperty(Properties& props, std::string key, Value value) {
    for (auto& [k, v] : props) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    props.emplace_back(std::move(key), std::move(value));
}

bool CustomTypeRegistry::Register(std::uint8_t code, std::type_index type, std::size_t size,
                                  Serializer write, Deserializer read) {
    // Sizes 1 to 64 pass. A type may hold one code only, because sending looks the code up by
    // type.
    if (size == 0 || size > kMaxCustomBytes || _byCode.contains(code) || _byType.contains(type)) {
        return false;
    }
    _byCode.emplace(code, Entry{type, size, std::move(write), std::move(read)});
    _byType.emplace(type, code);
    return true;
}

std::optional<Value> CustomTypeRegistry::MakeAny(std::type_index type, const std::any& v) const {
    auto t = _byType.find(type);
    if (t == _byType.end()) {
        return std::nullopt;
    }
    // at() cannot miss, since Register adds to both maps or to neither.
    const Entry& e = _byCode.at(t->second);
    CustomValue cv;
    cv.code = t->second;
    cv.size = static_cast<std::uint8_t>(e.size);
    // The serialiser sees exactly the registered size; bytes it leaves unwritten stay zero.
    e.write(v, std::span<std::uint8_t>(cv.bytes.data(), e.size));
    return Value(cv);
}

std::any CustomTypeRegistry::Read(const Value& v) const {
    const auto* cv = std::get_if<CustomValue>(&v);
    // The empty any returned here makes Get answer nullopt.
    if (cv == nullptr || !Accepts(*cv)) {
        return {};
    }
    return _byCode.at(cv->code).read(cv->payload());
}

bool CustomTypeRegistry::Accepts(const CustomValue& v) const {
    auto e = _byCode.find(v.code);
    // The size must match exactly: for a type registered with 12 bytes, 11 or 13 are refused.
    return e != _byCode.end() && e->second.size == v.size;
}

bool CustomTypeRegistry::AcceptsAll(const ValueList& values) const {
    return std::ranges::all_of(values, [this](const Value& v) {
        const auto* cv = std::get_if<CustomValue>(&v);
        // Built-in values pass unchecked, and an empty list is accepted.
        return cv == nullptr || Accepts(*cv);
    });
}

std::optional<std::size_t> CustomTypeRegistry::SizeOf(std::uint8_t code) const {
    auto e = _byCode.find(code);
    if (e == _byCode.end()) {
        return std::nullopt;
    }
    return e->second.size;
}

}  // namespace service
