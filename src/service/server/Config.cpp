/*
 * Reads the server's settings from a JSON object whose keys map to fields of ServerConfig.
 * LoadServerConfig reads the file and passes its text to ParseServerConfig, which checks each
 * key's type and range before storing it. Settings that are absent keep the values the caller
 * passed in, so defaults belong in config before the call. The first bad setting ends the parse
 * with an error naming the source and the key, and config is then left unchanged.
 */
#include "service/server/Config.h"

#include <fmt/format.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "service/client/Regions.h"
#include "service/server/Directory.h"

namespace service {
namespace {

// Same bounds as the command line's options.
constexpr std::uint64_t kMaxPlayers = 255;
constexpr std::uint64_t kMaxConnections = 4000;

}  // namespace

bool ParseServerConfig(std::string_view text, const std::string& name, ServerConfig& config,
                       std::string& error) {
    // The arguments turn exceptions off and allow comments in the file, so malformed text comes
    // back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        error = name + ": expected a JSON object";
        return false;
    }
    // Changes go to a copy that replaces config after the last key has passed, so a failure
    // halfway leaves no mix of old and new settings.
    ServerConfig c = config;
    ServerOptions& o = c.options;
    for (auto item = doc.begin(); item != doc.end(); ++item) {
        const std::string& key = item.key();
        const nlohmann::json& v = item.value();
        // Writes the error when the check fails and hands the result back, so a branch can test
        // and report in one step.
        auto need = [&](bool ok, const std::string& what) {
            if (!ok) {
                error = fmt::format("{}: /{}: expected {}", name, key, what);
            }
            return ok;
        };
        // Takes whole numbers from 1 to max; negatives, fractions and 0 fail. The range is checked
        // before the narrowing cast, so max must fit the field's type.
        auto count = [&](auto& field, std::uint64_t max) {
            bool ok = v.is_number_unsigned() && v.get<std::uint64_t>() > 0 &&
                      v.get<std::uint64_t>() <= max;
            if (need(ok, max == std::numeric_limits<std::uint32_t>::max()
                             ? std::string("a positive number")
                             : fmt::format("a number from 1 to {}", max))) {
                field =
                    static_cast<std::remove_reference_t<decltype(field)>>(v.get<std::uint64_t>());
                return true;
            }
            return false;
        };
        // With a min of 0 the value still has to be above 0; the bursts pass 1, so 0.5 is refused
        // there but accepted as a rate.
        auto rate = [&](double& field, double min) {
            bool ok = v.is_number() && v.get<double>() > 0 && v.get<double>() >= min;
            if (need(ok, min > 0 ? fmt::format("a number of at least {}", min)
                                 : std::string("a positive number"))) {
                field = v.get<double>();
            }
            return ok;
        };
        constexpr std::uint64_t kAny = std::numeric_limits<std::uint32_t>::max();
        bool ok = true;
        if (key == "port" || key == "metricsPort") {
            // Port 0 passes here, which is why this doesn't go through count. The type test comes
            // first because get would throw on a value of another type.
            ok = need(v.is_number_unsigned() && v.get<std::uint64_t>() <= 65535, "a port number");
            if (ok && key == "port") {
                o.port = v.get<std::uint16_t>();
            } else if (ok) {
                c.metricsPort = v.get<int>();
            }
        } else if (key == "bind") {
            ok = need(v.is_string(), "an address");
            if (ok) {
                o.bind = v.get<std::string>();
            }
        } else if (key == "redis" || key == "publicAddress") {
            // ParseAddress serves as a check here; the text itself is what gets stored.
            ok = need(v.is_string() && ParseAddress(v.get<std::string>()), "HOST:PORT");
            if (ok) {
                (key == "redis" ? o.redis : o.publicAddress) = v.get<std::string>();
            }
        } else if (key == "nodeId") {
            ok = need(v.is_string() && IsValidNodeId(v.get<std::string>()),
                      "1 to 32 letters, digits, '-' or '_'");
            if (ok) {
                o.nodeId = v.get<std::string>();
            }
        } else if (key == "statusToken") {
            ok = need(v.is_string(), "a string");
            if (ok) {
                o.statusToken = v.get<std::string>();
            }
        } else if (key == "maxRooms") {
            ok = count(o.maxRooms, kAny);
        } else if (key == "maxPlayers") {
            ok = count(o.maxPlayersPerRoom, kMaxPlayers);
        } else if (key == "maxConnections") {
            ok = count(o.maxConnections, kMaxConnections);
        } else if (key == "maxObjectsPerRoom") {
            ok = count(o.maxObjectsPerRoom, kAny);
        } else if (key == "sendBundleMs") {
            // 0 is a valid setting here, which count would refuse.
            ok = v.is_number_unsigned() && v.get<std::uint64_t>() <= 50;
            if (need(ok, "a number from 0 to 50")) {
                o.sendBundleMs = v.get<std::uint32_t>();
            }
        } else if (key == "workers") {
            ok = count(o.workers, 64);
        } else if (key == "maxPendingPerAddress") {
            ok = count(o.maxPendingPerAddress, kAny);
        } else if (key == "maxStoredMegabytes") {
            // Counted in megabytes and stored in bytes: 64 becomes 67108864. The cap of 1024 *
            // 1024 megabytes bounds the product at 2^40.
            std::size_t mb = 0;
            ok = count(mb, 1024 * 1024);
            o.maxStoredBytes = ok ? mb * 1024 * 1024 : o.maxStoredBytes;
        } else if (key == "peerTimeoutMs") {
            ok = count(o.peerTimeoutMs, 600000);
        } else if (key == "lobbyPeerTimeoutMs") {
            ok = count(o.lobbyPeerTimeoutMs, 600000);
        } else if (key == "helloTimeoutMs") {
            ok = count(o.helloTimeoutMs, 600000);
        } else if (key == "shutdownWaitMs") {
            ok = count(c.shutdownWaitMs, 600000);
        } else if (key == "maxMessagesPerSecond") {
            ok = rate(o.maxMessagesPerSecond, 0);
        } else if (key == "maxMessageBurst") {
            ok = rate(o.maxMessageBurst, 1);
        } else if (key == "maxPropertyChangesPerSecond") {
            ok = rate(o.maxPropertyChangesPerSecond, 0);
        } else if (key == "maxPropertyChangeBurst") {
            ok = rate(o.maxPropertyChangeBurst, 1);
        } else {
            // An unknown key is an error, so a misspelled setting is reported instead of quietly
            // leaving the old value in force.
            error = fmt::format("{}: /{}: unknown setting", name, key);
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    config = std::move(c);
    return true;
}

// The path doubles as the name in error messages. An empty file opens but then fails in the parser
// as not being a JSON object.
bool LoadServerConfig(const std::string& path, ServerConfig& config, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseServerConfig(text.str(), path, config, error);
}

}  // namespace service
