// Region codes ("eu", "us", ...) to server addresses, read from assets/config/regions.json.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace service {

struct RegionAddress {
    std::string host;
    std::uint16_t port = 0;
};

class Regions {
public:
    // {"regions": {"eu": "127.0.0.1:5055", ...}}. On a fault returns nullopt and sets error
    // to "FILE: /json/pointer: what was expected".
    static std::optional<Regions> Load(const std::string& path, std::string& error);
    static std::optional<Regions> Parse(const std::string& text, const std::string& file,
                                        std::string& error);

    const RegionAddress* Find(const std::string& code) const;
    const std::map<std::string, RegionAddress>& all() const { return _regions; }
    void Set(const std::string& code, RegionAddress address) {
        _regions[code] = std::move(address);
    }

private:
    std::map<std::string, RegionAddress> _regions;
};

// "host:port" (port 1..65535); nullopt when malformed.
std::optional<RegionAddress> ParseAddress(const std::string& text);

}  // namespace service
