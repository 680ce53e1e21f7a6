// A server running on a thread of its own: how a game hosts a room in its own process. The
// Server itself stays single-threaded; this only owns the thread that polls it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/server/Server.h"

namespace service {

class ServerThread {
public:
    // Binds on the caller's thread (so a taken port is reported at once), then serves.
    static std::unique_ptr<ServerThread> Start(const ServerOptions& options, std::string& error);
    ~ServerThread();  // Stop()
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    std::uint16_t port() const { return _port; }
    // The latest figures (refreshed about twice a second).
    StatusReport status() const;
    // Tells every client ServerShutdown and joins the thread; idempotent.
    void Stop();

private:
    explicit ServerThread(std::unique_ptr<Server> server);
    void Run();

    std::unique_ptr<Server> _server;
    std::uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _lock;
    StatusReport _status;
    std::thread _thread;
};

}  // namespace service
