// The server's figures as text: the status report for people and the Prometheus page.
#pragma once

#include <string>

#include "service/protocol/Messages.h"
#include "service/server/Server.h"

namespace service {

// "rooms 3\nplayers 12\n..." one figure a line.
std::string FormatStatus(const StatusReport& s);
// Prometheus text exposition format (version 0.0.4).
std::string FormatMetrics(const StatusReport& s);
// The cluster node's figures in the same format; empty for a server on its own.
std::string FormatClusterMetrics(const ClusterStatus& c);

}  // namespace service
