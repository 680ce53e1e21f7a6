/*
 * Turns snapshots of the server's figures into text and keeps no state between calls. One function
 * fills a fixed template for people; the other two build Prometheus text by appending one block
 * per figure through a shared helper. The cluster text can follow the server's on one page, since
 * their metric names don't overlap.
 */
#include "service/server/Status.h"

#include <fmt/format.h>

namespace service {

// Placeholders take their arguments by position, so a new line in the template needs its argument
// at the same place in the list. Resident memory is shown in units of 1024 * 1024 bytes: 52428800
// becomes "50.0 MB".
std::string FormatStatus(const StatusReport& s) {
    return fmt::format(
        "rooms: {}\nplayers: {}\nconnections: {}\nmessages in/s: {:.1f}\nmessages out/s: {:.1f}\n"
        "bytes in/s: {:.0f}\nbytes out/s: {:.0f}\nrefused messages: {}\nuptime: {:.0f} s\n"
        "cpu: {:.2f} s\nrss: {:.1f} MB\n",
        s.rooms, s.players, s.connections, s.messagesInPerSecond, s.messagesOutPerSecond,
        s.bytesInPerSecond, s.bytesOutPerSecond, s.dropped, s.uptimeSeconds, s.cpuSeconds,
        static_cast<double>(s.rssBytes) / (1024.0 * 1024.0));
}

namespace {

// Appends one metric as three lines; {0} puts the same name in each. With name x, type gauge, help
// h and value 1.5 it adds "# HELP x h", "# TYPE x gauge" and "x 1.5". The help goes in unescaped,
// so it must hold no line break or backslash, and a name may come only once per page.
void Metric(std::string& out, const char* name, const char* type, const char* help, double v) {
    out += fmt::format("# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help, type, v);
}

}  // namespace

std::string FormatMetrics(const StatusReport& s) {
    std::string out;
    Metric(out, "rotorstorm_rooms", "gauge", "Rooms on the server.", s.rooms);
    Metric(out, "rotorstorm_players", "gauge", "Connections inside a room.", s.players);
    Metric(out, "rotorstorm_connections", "gauge", "Open connections.", s.connections);
    Metric(out, "rotorstorm_messages_in_per_second", "gauge",
           "Messages received per second over the last second.", s.messagesInPerSecond);
    Metric(out, "rotorstorm_messages_out_per_second", "gauge",
           "Messages sent per second over the last second (one per recipient).",
           s.messagesOutPerSecond);
    Metric(out, "rotorstorm_bytes_in_per_second", "gauge", "ENet bytes received per second.",
           s.bytesInPerSecond);
    Metric(out, "rotorstorm_bytes_out_per_second", "gauge", "ENet bytes sent per second.",
           s.bytesOutPerSecond);
    // Totals go through double, which is exact for whole numbers up to 2^53.
    Metric(out, "rotorstorm_messages_in_total", "counter", "Messages received.",
           static_cast<double>(s.messagesIn));
    Metric(out, "rotorstorm_messages_out_total", "counter", "Messages sent.",
           static_cast<double>(s.messagesOut));
    Metric(out, "rotorstorm_bytes_in_total", "counter", "ENet bytes received.",
           static_cast<double>(s.bytesIn));
    Metric(out, "rotorstorm_bytes_out_total", "counter", "ENet bytes sent.",
           static_cast<double>(s.bytesOut));
    Metric(out, "rotorstorm_refused_messages_total", "counter",
           "Messages dropped because they broke a rule.", static_cast<double>(s.dropped));
    Metric(out, "process_cpu_seconds_total", "counter", "CPU time of the server process.",
           s.cpuSeconds);
    Metric(out, "process_resident_memory_bytes", "gauge", "Resident memory of the server.",
           static_cast<double>(s.rssBytes));
    return out;
}

std::string FormatClusterMetrics(const ClusterStatus& c) {
    std::string out;
    // Not even a header is written for a server on its own, so a scraper sees no cluster metrics
    // rather than zeros.
    if (!c.enabled) {
        return out;
    }
    Metric(out, "rotorstorm_cluster_redis_up", "gauge",
           "1 while the node reaches the directory's Redis.", c.redisReachable ? 1 : 0);
    Metric(out, "rotorstorm_cluster_nodes", "gauge", "Live nodes in the directory.", c.nodes);
    Metric(out, "rotorstorm_cluster_redirects_total", "counter",
           "Joins and creations sent on to another node.", static_cast<double>(c.redirects));
    Metric(out, "rotorstorm_cluster_directory_writes_total", "counter",
           "Commands that wrote to the directory.", static_cast<double>(c.directoryWrites));
    Metric(out, "rotorstorm_cluster_directory_writes_per_second", "gauge",
           "Directory writes per second over the last ten seconds.", c.directoryWritesPerSecond);
    Metric(out, "rotorstorm_cluster_redis_round_trip_ms", "gauge",
           "Milliseconds of the last heartbeat's exchange with Redis.", c.redisRoundTripMs);
    Metric(out, "rotorstorm_cluster_heartbeat_age_seconds", "gauge",
           "Seconds since Redis took this node's last heartbeat (-1: never).",
           c.heartbeatAgeSeconds);
    return out;
}

}  // namespace service
