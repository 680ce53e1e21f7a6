// Feeds arbitrary bytes to the MS-NRBF reader; whatever it accepts must write without error
// and read back to the same bytes, and its JSON view must build back into the same graph
// (the same JSON, and the same JSON again after writing and reading). Binding to a small
// record may fail, never crash.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "nrbf/Nrbf.h"

namespace {

struct Probe {
    static const nrbf::ClassDescription<Probe> description;
    std::optional<std::string> name;
    std::int32_t count = 0;
    float ratio = 0.0f;
    std::vector<Probe> children;
};

constexpr nrbf::Field<Probe> kFields[] = {
    nrbf::MakeField<Probe, &Probe::name>("fileName"),
    nrbf::MakeField<Probe, &Probe::count>("fileVersion"),
    nrbf::MakeField<Probe, &Probe::ratio>("soundVolume"),
    nrbf::MakeField<Probe, &Probe::children>("aircrafts"),
};

// The JSON with its object ids renumbered in order of appearance: writing numbers objects
// afresh, so ids may change on the way through the bytes while the graph stays the same.
void RenumberIds(nlohmann::ordered_json& j, std::map<std::int64_t, std::int64_t>& ids) {
    if (j.is_array()) {
        for (auto& e : j) {
            RenumberIds(e, ids);
        }
        return;
    }
    if (!j.is_object()) {
        return;
    }
    for (const char* key : {"$id", "$ref"}) {
        if (j.contains(key) && j[key].is_number_integer()) {
            const auto [it, added] =
                ids.emplace(j[key].get<std::int64_t>(), static_cast<std::int64_t>(ids.size() + 1));
            j[key] = it->second;
        }
    }
    for (auto& [key, value] : j.items()) {
        RenumberIds(value, ids);
    }
}

nlohmann::ordered_json Renumbered(nlohmann::ordered_json j) {
    std::map<std::int64_t, std::int64_t> ids;
    RenumberIds(j, ids);
    return j;
}

}  // namespace

const nrbf::ClassDescription<Probe> Probe::description{"User", kFields};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nrbf::ReadLimits limits;
    limits.maxValues = 1 << 16;
    nrbf::Graph graph;
    try {
        graph = nrbf::Read(std::span<const std::uint8_t>(data, size), limits);
    } catch (const nrbf::Error&) {
        return 0;
    }
    try {
        (void)nrbf::Bind<Probe>(graph);
    } catch (const nrbf::Error&) {
    }
    if (graph.root.isNull()) {
        return 0;
    }
    // A graph the reader accepted writes without error and reads back to the same bytes.
    std::vector<std::uint8_t> written;
    try {
        written = nrbf::Write(graph);
    } catch (const nrbf::Error&) {
        __builtin_trap();
    }
    try {
        if (nrbf::Write(nrbf::Read(written, limits)) != written) {
            __builtin_trap();
        }
    } catch (const nrbf::Error&) {
        __builtin_trap();  // what the writer made, the reader refuses
    }
    // The JSON view: a graph too deep to print is refused with an error; anything printed
    // builds back into a graph that prints the same and writes without error.
    nlohmann::ordered_json json;
    try {
        json = nrbf::ToJson(graph);
    } catch (const nrbf::Error&) {
        return 0;
    }
    (void)json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    try {
        const nrbf::Graph rebuilt = nrbf::FromJson(json);
        if (nrbf::ToJson(rebuilt) != json) {
            __builtin_trap();
        }
        const std::vector<std::uint8_t> bytes = nrbf::Write(rebuilt);
        if (Renumbered(nrbf::ToJson(nrbf::Read(bytes, limits))) != Renumbered(json)) {
            __builtin_trap();
        }
    } catch (const nrbf::Error&) {
        __builtin_trap();
    }
    return 0;
}
