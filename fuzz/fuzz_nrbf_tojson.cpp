// Feeds arbitrary bytes through the reader to the JSON view, as rotorstorm-save dump does: a
// graph the view cannot show (too deep, a chain of references) is refused with nrbf::Error
// and nothing else; what it shows prints as text, parses again, and builds back into a graph
// that shows the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "nrbf/Nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nrbf::ReadLimits limits;
    limits.maxValues = 1 << 16;
    nrbf::Graph graph;
    try {
        graph = nrbf::Read(std::span<const std::uint8_t>(data, size), limits);
    } catch (const nrbf::Error&) {
        return 0;
    }
    nlohmann::ordered_json json;
    try {
        json = nrbf::ToJson(graph);
    } catch (const nrbf::Error&) {
        return 0;
    }
    const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        __builtin_trap();  // the dump is not JSON
    }
    try {
        if (nrbf::ToJson(nrbf::FromJson(parsed)) != parsed) {
            __builtin_trap();
        }
    } catch (const nrbf::Error&) {
        __builtin_trap();  // the dump does not build back
    }
    return 0;
}
