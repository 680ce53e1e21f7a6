// Drives the server's message handlers, not only the codec: the input is a script of
// transport events (connects, disconnects, packets from up to eight peers) fed to a real
// Server through a scripted host, with tight limits so rooms, blocks, budgets and rates are
// reached quickly. The server must never crash, and its books must balance: the status
// report never counts more players than connections.
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "service/server/Server.h"
#include "service/transport/Transport.h"

namespace {

using namespace service;

// Each record: op byte (low 2 bits: 0 connect, 1 disconnect, 2 reliable packet, 3 state
// packet; the next 3 bits: the peer), then for packets a length byte and that many bytes.
class ScriptedHost final : public TransportHost {
public:
    explicit ScriptedHost(std::span<const std::uint8_t> script) : _script(script) {}

    bool exhausted() const { return _at >= _script.size(); }

    PeerId Connect(const std::string&, std::uint16_t) override { return 0; }
    bool Service(TransportEvent& event, std::uint32_t) override {
        event = {};
        while (_at < _script.size()) {
            std::uint8_t op = _script[_at++];
            std::size_t slot = (op >> 2) & 7;
            switch (op & 3) {
                case 0:
                    if (_ids[slot] != 0) {
                        continue;
                    }
                    _ids[slot] = ++_next;  // ids are never reused, as ENet's host promises
                    event.type = TransportEvent::Type::Connect;
                    break;
                case 1:
                    if (_ids[slot] == 0) {
                        continue;
                    }
                    event.type = TransportEvent::Type::Disconnect;
                    event.peer = _ids[slot];
                    _ids[slot] = 0;
                    return true;
                default: {
                    if (_at >= _script.size()) {
                        return false;
                    }
                    std::size_t length = _script[_at++];
                    std::size_t n = std::min(length, _script.size() - _at);
                    _packet.assign(_script.begin() + static_cast<std::ptrdiff_t>(_at),
                                   _script.begin() + static_cast<std::ptrdiff_t>(_at + n));
                    _at += n;
                    if (_ids[slot] == 0) {
                        continue;
                    }
                    event.type = TransportEvent::Type::Receive;
                    event.channel = (op & 3) == 2 ? 0 : 1;
                    event.bytes = _packet;
                }
            }
            event.peer = _ids[slot];
            return true;
        }
        return false;
    }
    bool Send(PeerId peer, std::uint8_t, std::span<const std::uint8_t> bytes) override {
        if (bytes.empty() || bytes.size() > kMaxServerMessageBytes) {
            std::abort();  // the server built a message no client could take
        }
        return Live(peer);
    }
    std::size_t SendToMany(std::span<const PeerId> peers, std::uint8_t channel,
                           std::span<const std::uint8_t> bytes) override {
        std::size_t refused = 0;
        for (PeerId p : peers) {
            refused += Send(p, channel, bytes) ? 0 : 1;
        }
        return refused;
    }
    void Flush() override {}
    void Disconnect(PeerId, std::uint32_t) override {}
    void DisconnectNow(PeerId peer, std::uint32_t) override { Forget(peer); }
    void Drop(PeerId peer) override { Forget(peer); }
    void SetTimeout(PeerId, std::uint32_t) override {}
    std::uint32_t RoundTripTime(PeerId) const override { return 1; }
    std::size_t QueuedBytes(PeerId) const override { return 0; }
    std::uint32_t Address(PeerId peer) const override { return peer & 1; }
    std::uint16_t port() const override { return 5055; }
    TransportStats stats() const override { return {}; }

private:
    bool Live(PeerId peer) const {
        return peer != 0 && std::find(std::begin(_ids), std::end(_ids), peer) != std::end(_ids);
    }
    // Forgotten at once: the script's later events for the slot are dropped until it
    // connects again, as ENet drops a reset peer's.
    void Forget(PeerId peer) {
        for (PeerId& id : _ids) {
            if (id == peer) {
                id = 0;
            }
        }
    }

    std::span<const std::uint8_t> _script;
    std::size_t _at = 0;
    PeerId _next = 0;
    PeerId _ids[8] = {};
    std::vector<std::uint8_t> _packet;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto quiet =
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    ServerOptions o;
    o.logger = quiet;
    o.maxRooms = 3;
    o.maxPlayersPerRoom = 4;
    o.maxConnections = 6;
    o.maxObjectsPerRoom = 300;
    o.maxViolations = 20;
    o.maxStoredBytes = 32 * 1024;
    o.maxPendingPerAddress = 3;
    o.roomListIntervalMs = 0;
    auto owned = std::make_unique<ScriptedHost>(std::span(data, size));
    ScriptedHost* host = owned.get();
    auto server = Server::Start(o, std::move(owned));
    for (int turn = 0; turn < 64 && !host->exhausted(); ++turn) {
        server->Poll(0);
        StatusReport s = server->status();
        if (s.players > s.connections || s.connections > 8) {
            std::abort();
        }
    }
    server->Poll(0);
    server->Shutdown(0);
    return 0;
}
