// The server's settings file (rotorstorm-server --config): a JSON object of settings, checked
// as strictly as the command line checks the same settings.
#pragma once

#include <string>
#include <string_view>

#include "service/server/Server.h"

namespace service {

struct ServerConfig {
    ServerOptions options;
    int metricsPort = 0;  // 0: no metrics page
    std::uint32_t shutdownWaitMs = 5000;
};

// Reads the settings of `text` into config (keeping what the text does not name). On a fault
// returns false with "name: /key: what was expected" in error and leaves config as it was.
bool ParseServerConfig(std::string_view text, const std::string& name, ServerConfig& config,
                       std::string& error);
bool LoadServerConfig(const std::string& path, ServerConfig& config, std::string& error);

}  // namespace service
