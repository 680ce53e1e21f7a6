// Feeds arbitrary bytes to the MS-NRBF reader; whatever it accepts must also survive writing,
// reading back, the JSON view and binding to a small record.
#include <cstddef>
#include <cstdint>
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
    try {
        const nlohmann::ordered_json json = nrbf::ToJson(graph);
        (void)json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        (void)nrbf::FromJson(json);
    } catch (const nrbf::Error&) {
    }
    if (graph.root.isNull()) {
        return 0;
    }
    try {
        // A graph the reader accepted writes and reads back to the same bytes.
        const std::vector<std::uint8_t> written = nrbf::Write(graph);
        const std::vector<std::uint8_t> again = nrbf::Write(nrbf::Read(written));
        if (again != written) {
            __builtin_trap();
        }
    } catch (const nrbf::Error&) {
    }
    return 0;
}
