// The library's boundary for other layers: every entry point that may meet bad bytes or a
// graph that does not fit, returning what went wrong instead of throwing it. Inside the
// library a fault is an nrbf::Error; it never leaves through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Binding.h"
#include "nrbf/Error.h"
#include "nrbf/Json.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"

namespace nrbf {

struct Fault {
    std::size_t offset = Error::npos;  // byte offset of the fault, npos when it has none
    std::string message;
};

namespace detail {
// Runs `body`, turning any error it raises into `fault`; false when one was raised.
template <class Body>
bool Guarded(Fault& fault, Body&& body) {
    try {
        body();
        return true;
    } catch (const Error& e) {
        fault = {e.offset(), e.what()};
    } catch (const std::exception& e) {
        fault = {Error::npos, e.what()};
    }
    return false;
}
}  // namespace detail

inline std::optional<ReadResult> TryReadWithSize(std::span<const std::uint8_t> bytes, Fault& fault,
                                                 const ReadLimits& limits = {}) {
    std::optional<ReadResult> out;
    detail::Guarded(fault, [&] { out = ReadWithSize(bytes, limits); });
    return out;
}

inline std::optional<Graph> TryRead(std::span<const std::uint8_t> bytes, Fault& fault,
                                    const ReadLimits& limits = {}) {
    std::optional<Graph> out;
    detail::Guarded(fault, [&] { out = Read(bytes, limits); });
    return out;
}

// The record in the bytes: true with `record` set, or true with it empty when the graph holds
// no object; false (and the fault) when the bytes are not a record of R.
template <Described R>
bool TryLoad(std::span<const std::uint8_t> bytes, std::optional<R>& record, Fault& fault,
             const ReadLimits& limits = {}, MemberCheck check = MemberCheck::Lenient) {
    return detail::Guarded(fault, [&] { record = Load<R>(bytes, limits, check); });
}

template <Described R>
bool TryBind(const Graph& graph, std::optional<R>& record, Fault& fault,
             MemberCheck check = MemberCheck::Lenient) {
    return detail::Guarded(fault, [&] { record = Bind<R>(graph, check); });
}

inline std::optional<Graph> TryFromJson(const nlohmann::ordered_json& json, Fault& fault,
                                        std::string_view defaultLibrary = {}) {
    std::optional<Graph> out;
    detail::Guarded(fault, [&] { out = FromJson(json, defaultLibrary); });
    return out;
}

inline std::optional<nlohmann::ordered_json> TryToJson(const Graph& graph, Fault& fault) {
    std::optional<nlohmann::ordered_json> out;
    detail::Guarded(fault, [&] { out = ToJson(graph); });
    return out;
}

inline bool TryWrite(const Graph& graph, std::vector<std::uint8_t>& bytes, Fault& fault) {
    return detail::Guarded(fault, [&] { bytes = Write(graph); });
}

}  // namespace nrbf
