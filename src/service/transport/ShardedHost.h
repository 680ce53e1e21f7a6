// Several server hosts on one UDP port (SO_REUSEPORT: the kernel keeps each client on one
// socket), each serviced by its own thread, behind one TransportHost. The server's rules run
// on whichever worker thread received the message; a send to a peer of another worker is
// queued in that worker's outbox and handed to ENet by its own thread, since an ENet host is
// not safe to touch from two threads. Peer ids carry their worker: id % workers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "service/transport/Transport.h"

namespace service {

class ShardedHost final : public TransportHost {
public:
    explicit ShardedHost(std::vector<std::unique_ptr<TransportHost>> hosts);

    std::size_t workers() const { return _workers.size(); }
    // The worker this thread serves (set by the worker loop); sends to its peers go direct.
    static void SetCurrentWorker(std::size_t worker);
    static std::size_t CurrentWorker();
    // While threads serve the hosts, every call is routed; without them (before they start,
    // after they stopped) this thread may touch every host.
    void SetThreaded(bool threaded) { _threaded = threaded; }

    // The worker's own turn: hands its outbox to ENet, then takes one event (ids made global).
    void DrainOutbox(std::size_t worker);
    bool ServiceWorker(std::size_t worker, TransportEvent& event, std::uint32_t timeoutMs);
    void FlushWorker(std::size_t worker);

    PeerId Connect(const std::string&, std::uint16_t) override { return 0; }
    // Unthreaded only: every host in turn.
    bool Service(TransportEvent& event, std::uint32_t timeoutMs) override;
    bool Send(PeerId peer, std::uint8_t channel, std::span<const std::uint8_t> bytes) override;
    std::size_t SendToMany(std::span<const PeerId> peers, std::uint8_t channel,
                           std::span<const std::uint8_t> bytes) override;
    void Flush() override;
    void SetBundleInterval(std::uint32_t ms) override;
    void Disconnect(PeerId peer, std::uint32_t cause) override;
    void DisconnectNow(PeerId peer, std::uint32_t cause) override;
    void Drop(PeerId peer) override;
    void SetTimeout(PeerId peer, std::uint32_t timeoutMs) override;
    std::uint32_t RoundTripTime(PeerId peer) const override;
    std::size_t QueuedBytes(PeerId peer) const override;
    std::uint32_t Address(PeerId peer) const override;
    std::uint16_t port() const override { return _workers[0]->host->port(); }
    TransportStats stats() const override;

private:
    enum class OpKind { Send, Disconnect, DisconnectNow, Drop, SetTimeout };
    struct Op {
        OpKind kind = OpKind::Send;
        std::vector<PeerId> peers;  // the worker's own ids
        std::uint8_t channel = 0;
        std::uint32_t data = 0;  // cause or timeout
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    struct Worker {
        std::unique_ptr<TransportHost> host;
        std::mutex lock;
        std::vector<Op> outbox;
        std::vector<Op> draining;
        std::atomic<std::uint64_t> bytesSent{0}, bytesReceived{0}, packetsSent{0},
            packetsReceived{0};
    };

    std::size_t WorkerOf(PeerId peer) const { return peer % _workers.size(); }
    PeerId Local(PeerId peer) const { return peer / _workers.size(); }
    PeerId Global(std::size_t worker, PeerId local) const {
        return local * static_cast<PeerId>(_workers.size()) + static_cast<PeerId>(worker);
    }
    bool Direct(std::size_t worker) const { return !_threaded || worker == CurrentWorker(); }
    void Post(std::size_t worker, Op op);
    void Apply(std::size_t worker, Op& op);

    std::vector<std::unique_ptr<Worker>> _workers;
    std::atomic<bool> _threaded{false};
    std::size_t _next = 0;  // unthreaded Service's turn
    std::vector<PeerId> _scratch;
};

}  // namespace service
