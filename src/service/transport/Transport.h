// A thin layer over ENet: one host (a listening server or a client with one connection),
// peers named by small ids, two channels, and packets sent once to many peers. Nothing of
// ENet appears in this header. A host is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace service {

using PeerId = std::uint32_t;  // 0 is never a peer

struct TransportEvent {
    enum class Type { None, Connect, Disconnect, Receive };
    Type type = Type::None;
    PeerId peer = 0;
    std::uint32_t data = 0;  // the disconnect cause
    std::uint8_t channel = 0;
    std::span<const std::uint8_t> bytes;  // valid until the next Service() call
};

struct TransportStats {
    std::uint64_t bytesSent = 0;  // ENet datagram bytes, without UDP/IP headers
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0;  // UDP datagrams
    std::uint64_t packetsReceived = 0;
};

class TransportHost {
public:
    virtual ~TransportHost() = default;

    // A server host bound to address:port (port 0 picks a free one); null with a reason in
    // error when the address can't be bound. maxIncomingBytes bounds what a peer may send
    // (ENet refuses a longer packet before it allocates its reassembly), maxOutgoingBytes what
    // this host sends. Every datagram carries a CRC-32: a mutated one is dropped by ENet.
    static std::unique_ptr<TransportHost> Listen(const std::string& address, std::uint16_t port,
                                                 std::size_t maxPeers, std::size_t maxIncomingBytes,
                                                 std::size_t maxOutgoingBytes, std::string& error);
    // The same, on a socket with SO_REUSEPORT: several hosts share the port, and the kernel
    // keeps each client's datagrams on one of them.
    static std::unique_ptr<TransportHost> ListenShared(const std::string& address,
                                                       std::uint16_t port, std::size_t maxPeers,
                                                       std::size_t maxIncomingBytes,
                                                       std::size_t maxOutgoingBytes,
                                                       std::string& error);
    // A client host for one outgoing connection.
    static std::unique_ptr<TransportHost> Client(std::size_t maxPacketBytes, std::string& error);

    // Starts connecting; the Connect (or a Disconnect) event follows. 0 when the address can't
    // be resolved or no slot is free.
    virtual PeerId Connect(const std::string& host, std::uint16_t port) = 0;
    // Sends, flushes and waits up to timeoutMs for one event; false when none came.
    virtual bool Service(TransportEvent& event, std::uint32_t timeoutMs) = 0;
    // False when ENet refused the packet (too long, or the peer is not connected).
    virtual bool Send(PeerId peer, std::uint8_t channel, std::span<const std::uint8_t> bytes) = 0;
    // One packet shared by every peer of the list (reliable on the reliable channel). Returns
    // how many peers refused it.
    virtual std::size_t SendToMany(std::span<const PeerId> peers, std::uint8_t channel,
                                   std::span<const std::uint8_t> bytes) = 0;
    virtual void Flush() = 0;
    // Holds sends for up to ms before they go to ENet, so a peer's messages of one short
    // tick share datagrams (the kernel's cost is per datagram). 0: at once.
    virtual void SetBundleInterval(std::uint32_t ms) { (void)ms; }
    // Graceful: queued packets go first, then the peer is told the cause.
    virtual void Disconnect(PeerId peer, std::uint32_t cause) = 0;
    // At once, the peer is told the cause once without waiting for it (used at shutdown).
    virtual void DisconnectNow(PeerId peer, std::uint32_t cause) = 0;
    // Forgets the peer without telling it (the other side will time out).
    virtual void Drop(PeerId peer) = 0;
    // Timeout of a peer: no acknowledgement for this long ends the connection.
    virtual void SetTimeout(PeerId peer, std::uint32_t timeoutMs) = 0;
    virtual std::uint32_t RoundTripTime(PeerId peer) const = 0;
    // Bytes queued for the peer and not yet acknowledged (walks its queues: call it now and
    // then, not per message).
    virtual std::size_t QueuedBytes(PeerId peer) const = 0;
    // The peer's IPv4 address in network order, 0 when unknown.
    virtual std::uint32_t Address(PeerId peer) const = 0;
    virtual std::uint16_t port() const = 0;
    virtual TransportStats stats() const = 0;
};

}  // namespace service
