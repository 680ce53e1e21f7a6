/*
 * Splits the work of one transport among several hosts, using the worker number carried in each
 * global peer id. A call for a peer runs on its host at once when Direct allows it; otherwise it
 * becomes an Op in that worker's outbox, which DrainOutbox later replays through Apply.
 * DrainOutbox, ServiceWorker and FlushWorker touch a host without this routing, so while threads
 * run they belong on that worker's own thread. The outbox lock and the atomic counters are what
 * other threads share with a worker.
 */
#include "service/transport/ShardedHost.h"

#include <chrono>

namespace service {
namespace {

// Starts at 0, so a thread that never calls SetCurrentWorker is treated as worker 0's thread by
// Direct.
thread_local std::size_t tCurrentWorker = 0;

}  // namespace

ShardedHost::ShardedHost(std::vector<std::unique_ptr<TransportHost>> hosts) {
    for (auto& h : hosts) {
        auto w = std::make_unique<Worker>();
        w->host = std::move(h);
        _workers.push_back(std::move(w));
    }
}

void ShardedHost::SetCurrentWorker(std::size_t worker) {
    tCurrentWorker = worker;
}

std::size_t ShardedHost::CurrentWorker() {
    return tCurrentWorker;
}

void ShardedHost::Post(std::size_t worker, Op op) {
    Worker& w = *_workers[worker];
    std::lock_guard lock(w.lock);
    w.outbox.push_back(std::move(op));
}

void ShardedHost::Apply(std::size_t worker, Op& op) {
    TransportHost& h = *_workers[worker]->host;
    switch (op.kind) {
        case OpKind::Send:
            h.SendToMany(op.peers, op.channel, *op.bytes);
            break;
        case OpKind::Disconnect:
            h.Disconnect(op.peers[0], op.data);
            break;
        case OpKind::DisconnectNow:
            h.DisconnectNow(op.peers[0], op.data);
            break;
        case OpKind::Drop:
            h.Drop(op.peers[0]);
            break;
        case OpKind::SetTimeout:
            h.SetTimeout(op.peers[0], op.data);
            break;
    }
}

void ShardedHost::DrainOutbox(std::size_t worker) {
    Worker& w = *_workers[worker];
    {
        std::lock_guard lock(w.lock);
        // The lock covers only the swap, so posting threads don't wait while the ops run against
        // the host. Ops run in the order they were posted: a Send queued before a Disconnect
        // reaches the host first. Clearing afterwards keeps the vector's capacity for the next
        // swap.
        w.draining.swap(w.outbox);
    }
    for (Op& op : w.draining) {
        Apply(worker, op);
    }
    w.draining.clear();
}

bool ShardedHost::ServiceWorker(std::size_t worker, TransportEvent& event,
                                std::uint32_t timeoutMs) {
    if (!_workers[worker]->host->Service(event, timeoutMs)) {
        return false;
    }
    // With 4 workers, local peer 5 of worker 2 becomes 5 * 4 + 2 = 22; WorkerOf and Local get back
    // 22 % 4 = 2 and 22 / 4 = 5.
    event.peer = Global(worker, event.peer);
    return true;
}

void ShardedHost::FlushWorker(std::size_t worker) {
    Worker& w = *_workers[worker];
    w.host->Flush();
    // The host's own counters are read here, on the thread that serves it, and published as
    // atomics; stats() sums these copies, so its totals are as fresh as each worker's last flush.
    TransportStats s = w.host->stats();
    w.bytesSent = s.bytesSent;
    w.bytesReceived = s.bytesReceived;
    w.packetsSent = s.packetsSent;
    w.packetsReceived = s.packetsReceived;
}

bool ShardedHost::Service(TransportEvent& event, std::uint32_t timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        for (std::size_t i = 0; i < _workers.size(); ++i) {
            std::size_t w = (_next + i) % _workers.size();
            DrainOutbox(w);
            if (ServiceWorker(w, event, 0)) {
                // The next call starts at the following worker, so a busy host can't keep the
                // others from their turn. The value may equal the worker count; the modulo above
                // wraps it.
                _next = w + 1;
                return true;
            }
            FlushWorker(w);
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool ShardedHost::Send(PeerId peer, std::uint8_t channel, std::span<const std::uint8_t> bytes) {
    std::size_t w = WorkerOf(peer);
    if (Direct(w)) {
        return _workers[w]->host->Send(Local(peer), channel, bytes);
    }
    Op op;
    op.peers = {Local(peer)};
    op.channel = channel;
    // The op outlives this call, so it needs its own copy of the caller's bytes.
    op.bytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    Post(w, std::move(op));
    return true;  // a refusal there is not known here
}

// Regroups the list by worker, turning global ids into local ones: with 2 workers, peers 2, 3 and
// 4 become {1, 2} for worker 0 and {1} for worker 1. The payload is copied at most once, for the
// first queued group, and later groups share it. The result counts refusals from direct sends
// only.
std::size_t ShardedHost::SendToMany(std::span<const PeerId> peers, std::uint8_t channel,
                                    std::span<const std::uint8_t> bytes) {
    std::size_t refused = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> shared;
    for (std::size_t w = 0; w < _workers.size(); ++w) {
        _scratch.clear();
        for (PeerId p : peers) {
            if (WorkerOf(p) == w) {
                _scratch.push_back(Local(p));
            }
        }
        if (_scratch.empty()) {
            continue;
        }
        if (Direct(w)) {
            refused += _workers[w]->host->SendToMany(_scratch, channel, bytes);
            continue;
        }
        if (!shared) {
            shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        }
        Op op;
        op.peers = _scratch;
        op.channel = channel;
        op.bytes = shared;
        Post(w, std::move(op));
    }
    return refused;
}

void ShardedHost::Flush() {
    // With threads on this does nothing, because draining and flushing touch hosts that other
    // threads are serving.
    if (!_threaded) {
        for (std::size_t w = 0; w < _workers.size(); ++w) {
            DrainOutbox(w);
            FlushWorker(w);
        }
    }
}

// Before the threads start.
void ShardedHost::SetBundleInterval(std::uint32_t ms) {
    for (auto& w : _workers) {
        w->host->SetBundleInterval(ms);
    }
}

void ShardedHost::Disconnect(PeerId peer, std::uint32_t cause) {
    std::size_t w = WorkerOf(peer);
    if (Direct(w)) {
        _workers[w]->host->Disconnect(Local(peer), cause);
        return;
    }
    Post(w, Op{OpKind::Disconnect, {Local(peer)}, 0, cause, nullptr});
}

void ShardedHost::DisconnectNow(PeerId peer, std::uint32_t cause) {
    std::size_t w = WorkerOf(peer);
    if (Direct(w)) {
        _workers[w]->host->DisconnectNow(Local(peer), cause);
        return;
    }
    Post(w, Op{OpKind::DisconnectNow, {Local(peer)}, 0, cause, nullptr});
}

void ShardedHost::Drop(PeerId peer) {
    std::size_t w = WorkerOf(peer);
    if (Direct(w)) {
        _workers[w]->host->Drop(Local(peer));
        return;
    }
    Post(w, Op{OpKind::Drop, {Local(peer)}, 0, 0, nullptr});
}

void ShardedHost::SetTimeout(PeerId peer, std::uint32_t timeoutMs) {
    std::size_t w = WorkerOf(peer);
    if (Direct(w)) {
        _workers[w]->host->SetTimeout(Local(peer), timeoutMs);
        return;
    }
    Post(w, Op{OpKind::SetTimeout, {Local(peer)}, 0, timeoutMs, nullptr});
}

// Read only on the peer's own worker; elsewhere its queues are another thread's.
std::uint32_t ShardedHost::RoundTripTime(PeerId peer) const {
    std::size_t w = WorkerOf(peer);
    return Direct(w) ? _workers[w]->host->RoundTripTime(Local(peer)) : 0;
}

// A 0 may also mean that the peer belongs to another worker, not that its queue is empty.
std::size_t ShardedHost::QueuedBytes(PeerId peer) const {
    std::size_t w = WorkerOf(peer);
    return Direct(w) ? _workers[w]->host->QueuedBytes(Local(peer)) : 0;
}

std::uint32_t ShardedHost::Address(PeerId peer) const {
    std::size_t w = WorkerOf(peer);
    return Direct(w) ? _workers[w]->host->Address(Local(peer)) : 0;
}

TransportStats ShardedHost::stats() const {
    TransportStats s;
    for (const auto& w : _workers) {
        s.bytesSent += w->bytesSent;
        s.bytesReceived += w->bytesReceived;
        s.packetsSent += w->packetsSent;
        s.packetsReceived += w->packetsReceived;
    }
    return s;
}

}  // namespace service
