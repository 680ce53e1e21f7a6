/*
 * Turns JSON text into a table from region code to host and port. Load reads a file and passes its
 * text to Parse, which runs ParseAddress on each entry; Find then looks codes up. One bad entry
 * rejects the whole table, with the reason in error.
 */
#include "service/client/Regions.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace service {

std::optional<RegionAddress> ParseAddress(const std::string& text) {
    // Splitting at the last colon lets the host contain colons: "::1:7777" gives "::1" and 7777.
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return std::nullopt;
    }
    unsigned port = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    // The number must reach the end of the text, so "80x" fails; 70000 parses but exceeds 16 bits.
    if (ec != std::errc{} || ptr != end || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return RegionAddress{text.substr(0, colon), static_cast<std::uint16_t>(port)};
}

std::optional<Regions> Regions::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

std::optional<Regions> Regions::Parse(const std::string& text, const std::string& file,
                                      std::string& error) {
    // Exceptions are off, so bad JSON returns a discarded value; the last argument permits
    // comments.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("regions") || !doc["regions"].is_object()) {
        error = file + ": /regions: expected an object of region codes";
        return std::nullopt;
    }
    Regions r;
    for (const auto& [code, value] : doc["regions"].items()) {
        std::optional<RegionAddress> a;
        if (value.is_string()) {
            a = ParseAddress(value.get<std::string>());
        }
        if (!a) {
            error = fmt::format("{}: /regions/{}: expected \"host:port\"", file, code);
            return std::nullopt;
        }
        r._regions[code] = *a;
    }
    return r;
}

// The result points into this object's map and must not outlive it; null means an unknown code.
const RegionAddress* Regions::Find(const std::string& code) const {
    auto it = _regions.find(code);
    return it == _regions.end() ? nullptr : &it->second;
}

}  // namespace service
