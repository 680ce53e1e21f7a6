/*
 * Polls a Server on a thread of its own until Stop() raises a flag, then runs the shutdown on that
 * same thread. While it runs, other threads read only a copy of the status, kept under a lock. The
 * port is fixed before the thread starts and needs none.
 */
#include "service/server/ServerThread.h"

#include <chrono>

namespace service {

std::unique_ptr<ServerThread> ServerThread::Start(const ServerOptions& options,
                                                  std::string& error) {
    auto server = Server::Start(options, error);
    if (!server) {
        return nullptr;
    }
    std::unique_ptr<ServerThread> t(new ServerThread(std::move(server)));
    t->_thread = std::thread([p = t.get()] { p->Run(); });
    return t;
}

ServerThread::ServerThread(std::unique_ptr<Server> server)
    : _server(std::move(server)), _port(_server->port()), _status(_server->status()) {}

ServerThread::~ServerThread() {
    Stop();
}

void ServerThread::Run() {
    auto refreshed = std::chrono::steady_clock::now();
    while (!_stop) {
        _server->Poll(10);
        auto now = std::chrono::steady_clock::now();
        if (now - refreshed >= std::chrono::milliseconds(500)) {
            refreshed = now;
            // Taken before the lock, so readers of status() wait only for a copy.
            StatusReport s = _server->status();
            std::lock_guard lock(_lock);
            _status = s;
        }
    }
    // Short: the game's own client, on the thread that called Stop(), cannot answer meanwhile.
    _server->Shutdown(250);
}

StatusReport ServerThread::status() const {
    std::lock_guard lock(_lock);
    return _status;
}

void ServerThread::Stop() {
    // Seen once the current Poll() returns, so the join can also take up to the 250 ms shutdown.
    _stop = true;
    if (_thread.joinable()) {
        _thread.join();
    }
}

}  // namespace service
