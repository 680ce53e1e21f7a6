// ENet behind TransportHost. Peers carry their id in ENetPeer::data; ids are never reused
// within one host, so a late event for a gone peer can't reach a new one.
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "service/transport/Transport.h"

namespace service {
namespace {

// What a client host sends: its server refuses more anyway.
constexpr std::size_t kMaxClientPacketBytes = 256 * 1024;

// The first call initialises ENet and the result is kept: call_once makes concurrent first calls
// wait for it, and after a failure each later call returns false without trying again.
bool InitEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

class EnetHost final : public TransportHost {
public:
    explicit EnetHost(ENetHost* host) : _host(host) {}
    ~EnetHost() override {
        Commit();
        ReleasePacket();
        enet_host_destroy(_host);
    }
    EnetHost(const EnetHost&) = delete;
    EnetHost& operator=(const EnetHost&) = delete;

    // Returns 0 on failure. The id is valid at once, before the link is up: Adopt stores it in the
    // peer, and the later Connect event finds it there and reports the same id.
    PeerId Connect(const std::string& host, std::uint16_t port) override {
        ENetAddress address{};
        if (enet_address_set_host(&address, host.c_str()) != 0) {
            return 0;
        }
        address.port = port;
        ENetPeer* peer = enet_host_connect(_host, &address, 2, 0);
        if (peer == nullptr) {
            return 0;
        }
        return Adopt(peer);
    }

    // Hands out at most one event per call; false means none came in time or ENet failed. The
    // event's bytes point into the received packet, which the next call frees, so a caller must be
    // done with them or copy them by then.
    bool Service(TransportEvent& event, std::uint32_t timeoutMs) override {
        ReleasePacket();
        event = {};
        if (!_pending.empty()) {
            // Not past the tick's end, whatever the caller would wait.
            std::uint32_t due = MsUntilCommit();
            if (due == 0) {
                Commit();
            } else {
                // With a 10 ms bundle begun 4 ms ago and a caller willing to wait 50, ENet waits
                // 6. The call may then return false early, and the next one commits.
                timeoutMs = std::min(timeoutMs, due);
            }
        }
        // Events of peers already forgotten (dropped, or disconnected at once) are skipped.
        for (std::uint32_t wait = timeoutMs;; wait = 0) {
            ENetEvent e{};
            // Only the first pass waits; after a skipped event the loop just takes what is already
            // there, so skipped events can't stretch the caller's timeout.
            if (enet_host_service(_host, &e, wait) <= 0) {
                return false;
            }
            switch (e.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    event.type = TransportEvent::Type::Connect;
                    event.peer = Adopt(e.peer);
                    event.data = e.data;
                    return true;
                case ENET_EVENT_TYPE_DISCONNECT:
                    event.type = TransportEvent::Type::Disconnect;
                    event.peer = IdOf(e.peer);
                    event.data = e.data;
                    if (event.peer != 0) {
                        Forget(e.peer);
                        return true;
                    }
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    event.type = TransportEvent::Type::Receive;
                    event.peer = IdOf(e.peer);
                    if (event.peer == 0) {
                        enet_packet_destroy(e.packet);
                        break;
                    }
                    event.channel = e.channelID;
                    event.bytes = {e.packet->data, e.packet->dataLength};
                    _packet = e.packet;
                    return true;
                case ENET_EVENT_TYPE_NONE:
                    return false;
            }
            event = {};
        }
    }

    // Both limits start at 0, so this must run before the host is used. Only the incoming one goes
    // to ENet here; OutgoingLimit swaps in the other while packets are queued.
    void SetLimits(std::size_t incoming, std::size_t outgoing) {
        _incomingLimit = incoming;
        _outgoingLimit = outgoing;
        _host->maximumPacketSize = incoming;
    }

    bool Send(PeerId peer, std::uint8_t channel, std::span<const std::uint8_t> bytes) override {
        ENetPeer* p = Find(peer);
        if (p == nullptr) {
            return false;
        }
        if (_bundleMs > 0) {
            // Checked here because ENet would refuse the packet only at Commit, when there is no
            // caller left to tell. True from this branch means held, not yet taken by ENet.
            if (bytes.size() > _outgoingLimit) {
                return false;
            }
            Hold(MakePacket(channel, bytes), std::span(&peer, 1), channel);
            return true;
        }
        OutgoingLimit raise(*this);
        ENetPacket* packet = MakePacket(channel, bytes);
        if (enet_peer_send(p, channel, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    // Returns how many peers refused the message. Ids no longer known are skipped without
    // counting, except that an oversized message under bundling counts the whole list. One packet
    // serves all recipients, so the bytes are copied once.
    std::size_t SendToMany(std::span<const PeerId> peers, std::uint8_t channel,
                           std::span<const std::uint8_t> bytes) override {
        if (_bundleMs > 0) {
            if (bytes.size() > _outgoingLimit) {
                return peers.size();
            }
            Hold(MakePacket(channel, bytes), peers, channel);
            return 0;
        }
        OutgoingLimit raise(*this);
        ENetPacket* packet = nullptr;
        std::size_t refused = 0;
        for (PeerId id : peers) {
            ENetPeer* p = Find(id);
            if (p == nullptr) {
                continue;
            }
            if (packet == nullptr) {
                packet = MakePacket(channel, bytes);
            }
            if (enet_peer_send(p, channel, packet) != 0) {
                ++refused;
            }
        }
        // ENet frees a packet when its last peer has sent it; one that no peer took is ours.
        if (packet != nullptr && packet->referenceCount == 0) {
            enet_packet_destroy(packet);
        }
        return refused;
    }

    void Flush() override {
        if (!_pending.empty() && MsUntilCommit() == 0) {
            Commit();
        }
        enet_host_flush(_host);
    }

    void SetBundleInterval(std::uint32_t ms) override {
        // Held sends go to ENet before the mode changes; with the interval set to 0, a direct send
        // would otherwise overtake them.
        Commit();
        _bundleMs = ms;
    }

    void Disconnect(PeerId peer, std::uint32_t cause) override {
        Commit();  // what was sent before goes first
        if (ENetPeer* p = Find(peer)) {
            // ENet first delivers what is queued, so the id stays known meanwhile; Service forgets
            // it when the Disconnect event comes.
            enet_peer_disconnect_later(p, cause);
        }
    }

    void DisconnectNow(PeerId peer, std::uint32_t cause) override {
        if (ENetPeer* p = Find(peer)) {
            // ENet raises no event for this kind of disconnect, so the peer is forgotten here.
            // Held sends to it are skipped at Commit.
            enet_peer_disconnect_now(p, cause);
            Forget(p);
        }
    }

    void Drop(PeerId peer) override {
        if (ENetPeer* p = Find(peer)) {
            Forget(p);
            enet_peer_reset(p);
        }
    }

    void SetTimeout(PeerId peer, std::uint32_t timeoutMs) override {
        if (ENetPeer* p = Find(peer)) {
            // The 0 keeps ENet's default retry limit; equal minimum and maximum leave timeoutMs as
            // the deciding time. Pings go out about eight times within it, so a quiet but live
            // link has something to acknowledge: 10000 gives one every 1250 ms, while 200 would
            // give 25 and is raised to 50.
            enet_peer_timeout(p, 0, timeoutMs, timeoutMs);
            enet_peer_ping_interval(p, std::max<std::uint32_t>(50, timeoutMs / 8));
        }
    }

    std::uint32_t RoundTripTime(PeerId peer) const override {
        auto it = _peers.find(peer);
        return it == _peers.end() ? 0 : it->second->roundTripTime;
    }

    std::size_t QueuedBytes(PeerId peer) const override {
        const ENetPeer* p = Find(peer);
        if (p == nullptr) {
            return 0;
        }
        std::size_t total = 0;
        for (const ENetList* list : {&p->outgoingCommands, &p->sentReliableCommands}) {
            for (const ENetListNode* n = list->sentinel.next; n != &list->sentinel; n = n->next) {
                // The cast holds because the list node is the first member of ENetOutgoingCommand.
                // Only payload is counted, not headers, and sends still in _pending are not
                // included.
                total += reinterpret_cast<const ENetOutgoingCommand*>(n)->fragmentLength;
            }
        }
        return total;
    }

    std::uint32_t Address(PeerId peer) const override {
        const ENetPeer* p = Find(peer);
        return p == nullptr ? 0 : p->address.host;
    }

    std::uint16_t port() const override { return _host->address.port; }

    TransportStats stats() const override {
        return {_host->totalSentData, _host->totalReceivedData, _host->totalSentPackets,
                _host->totalReceivedPackets};
    }

private:
    // ENet has one packet limit for both directions; a server takes short packets from its
    // clients but sends long room lists and snapshots, so the limit is raised only while
    // this host queues its own.
    struct OutgoingLimit {
        explicit OutgoingLimit(EnetHost& h) : host(h) {
            host._host->maximumPacketSize = host._outgoingLimit;
        }
        ~OutgoingLimit() { host._host->maximumPacketSize = host._incomingLimit; }
        OutgoingLimit(const OutgoingLimit&) = delete;
        OutgoingLimit& operator=(const OutgoingLimit&) = delete;
        EnetHost& host;
    };

    struct Held {
        // An id, not an ENetPeer pointer: ENet reuses peer slots, and a stored pointer could lead
        // to whoever took the slot before Commit.
        PeerId peer;
        std::uint8_t channel;
        ENetPacket* packet;  // one reference of ours per entry keeps it alive
    };

    // Takes the packet over. Each entry adds a reference, so three recipients give a count of 3;
    // with an empty list it stays 0 and the packet is freed at once.
    void Hold(ENetPacket* packet, std::span<const PeerId> peers, std::uint8_t channel) {
        if (_pending.empty()) {
            // The first held send starts the tick; later ones don't extend it, so a steady stream
            // can't postpone the commit.
            _tickStart = enet_time_get();
        }
        for (PeerId id : peers) {
            ++packet->referenceCount;
            _pending.push_back({id, channel, packet});
        }
        if (packet->referenceCount == 0) {
            enet_packet_destroy(packet);
        }
    }

    std::uint32_t MsUntilCommit() const {
        // Unsigned subtraction stays right when the millisecond clock wraps. With a 20 ms bundle
        // started at 1000, time 1012 leaves 8 and time 1025 gives 0.
        std::uint32_t waited = enet_time_get() - _tickStart;
        return waited >= _bundleMs ? 0 : _bundleMs - waited;
    }

    // Hands the held sends to ENet in the order they were made (a peer that left meanwhile
    // is skipped).
    void Commit() {
        if (_pending.empty()) {
            return;
        }
        OutgoingLimit raise(*this);
        for (Held& h : _pending) {
            if (ENetPeer* p = Find(h.peer)) {
                // ENet adds its own references for what it accepts, so dropping ours afterwards
                // frees the packet only if no peer took it and no later entry shares it.
                enet_peer_send(p, h.channel, h.packet);
            }
            if (--h.packet->referenceCount == 0) {
                enet_packet_destroy(h.packet);
            }
        }
        _pending.clear();
    }

    static ENetPacket* MakePacket(std::uint8_t channel, std::span<const std::uint8_t> bytes) {
        // State streams are unreliable and sequenced (ENet's default for unreliable packets):
        // an older state arriving after a newer one is dropped.
        enet_uint32 flags = channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
        // ENet copies the bytes, so the caller's buffer may be reused at once.
        return enet_packet_create(bytes.data(), bytes.size(), flags);
    }

    // Gives a peer its id once; a second call returns the same one. Ids start at 1, leaving 0, the
    // null data pointer, to mean no id.
    PeerId Adopt(ENetPeer* peer) {
        PeerId id = IdOf(peer);
        if (id == 0) {
            id = ++_nextId;
            peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            _peers[id] = peer;
        }
        return id;
    }

    static PeerId IdOf(const ENetPeer* peer) {
        return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
    }

    ENetPeer* Find(PeerId id) const {
        auto it = _peers.find(id);
        return it == _peers.end() ? nullptr : it->second;
    }

    void Forget(ENetPeer* peer) {
        // The erase reads the id from data, so it must come before the clearing. ENet leaves data
        // alone when it reuses a slot; a leftover id would make Adopt give a new peer the old one.
        _peers.erase(IdOf(peer));
        peer->data = nullptr;
    }

    void ReleasePacket() {
        if (_packet != nullptr) {
            enet_packet_destroy(_packet);
            _packet = nullptr;
        }
    }

    ENetHost* _host;
    std::size_t _incomingLimit = 0;
    std::size_t _outgoingLimit = 0;
    std::uint32_t _bundleMs = 0;
    std::uint32_t _tickStart = 0;
    std::vector<Held> _pending;
    ENetPacket* _packet = nullptr;
    PeerId _nextId = 0;
    std::unordered_map<PeerId, ENetPeer*> _peers;
};

}  // namespace

std::unique_ptr<TransportHost> TransportHost::Listen(const std::string& address, std::uint16_t port,
                                                     std::size_t maxPeers,
                                                     std::size_t maxIncomingBytes,
                                                     std::size_t maxOutgoingBytes,
                                                     std::string& error) {
    if (!InitEnet()) {
        error = "ENet could not be initialised";
        return nullptr;
    }
    ENetAddress a{};
    if (address.empty() || address == "0.0.0.0") {
        a.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&a, address.c_str()) != 0 &&
               enet_address_set_host(&a, address.c_str()) != 0) {
        error = "cannot resolve bind address " + address;
        return nullptr;
    }
    a.port = port;
    ENetHost* host = enet_host_create(&a, maxPeers, 2, 0, 0);
    if (host == nullptr) {
        error = "cannot bind " + address + ":" + std::to_string(port);
        return nullptr;
    }
    // Both ends must use the same checksum, or each discards the other's datagrams; ListenShared
    // and Client set it too.
    host->checksum = enet_crc32;
    // Received data waiting for dispatch, per peer (ENet's default is 32 MB). One service
    // call takes up to 256 datagrams before it dispatches any, so a client's honest burst
    // must fit: at a few messages, ENet refused the rest unacknowledged and the sender's
    // retransmissions backed off for seconds.
    host->maximumWaitingData = 64 * maxIncomingBytes;
    if (port == 0) {
        // ENet keeps the requested address; read back the port the system chose.
        ENetAddress bound{};
        if (enet_socket_get_address(host->socket, &bound) == 0) {
            host->address.port = bound.port;
        }
    }
    auto h = std::make_unique<EnetHost>(host);
    h->SetLimits(maxIncomingBytes, maxOutgoingBytes);
    return h;
}

// Does Listen's work on a socket that others can share: each must set SO_REUSEPORT before binding
// the same port.
std::unique_ptr<TransportHost> TransportHost::ListenShared(const std::string& address,
                                                           std::uint16_t port, std::size_t maxPeers,
                                                           std::size_t maxIncomingBytes,
                                                           std::size_t maxOutgoingBytes,
                                                           std::string& error) {
    if (!InitEnet()) {
        error = "ENet could not be initialised";
        return nullptr;
    }
    ENetAddress a{};
    if (address.empty() || address == "0.0.0.0") {
        a.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&a, address.c_str()) != 0 &&
               enet_address_set_host(&a, address.c_str()) != 0) {
        error = "cannot resolve bind address " + address;
        return nullptr;
    }
    // ENet binds its own socket with no way to ask for SO_REUSEPORT first: it gets an
    // unbound one, replaced here by one bound with the option.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int yes = 1;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    // ENet keeps the host in network byte order, so it is copied as it is, while the port needs
    // htons.
    sin.sin_addr.s_addr = a.host;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        error = "cannot bind " + address + ":" + std::to_string(port) + " for several workers";
        return nullptr;
    }
    // A null address makes ENet create its socket without binding it. Until the swap below, fd is
    // ours to close on failure.
    ENetHost* host = enet_host_create(nullptr, maxPeers, 2, 0, 0);
    if (host == nullptr) {
        close(fd);
        error = "cannot create a host";
        return nullptr;
    }
    // Closed before it is replaced, or the descriptor would leak. From the swap on,
    // enet_host_destroy closes fd.
    enet_socket_destroy(host->socket);
    host->socket = fd;
    // ENet set these on the socket just destroyed, so they are set again; without non-blocking
    // mode a receive with nothing waiting would hang Service.
    enet_socket_set_option(fd, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(fd, ENET_SOCKOPT_RCVBUF, ENET_HOST_RECEIVE_BUFFER_SIZE);
    enet_socket_set_option(fd, ENET_SOCKOPT_SNDBUF, ENET_HOST_SEND_BUFFER_SIZE);
    socklen_t length = sizeof sin;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &length);
    host->address.host = sin.sin_addr.s_addr;
    host->address.port = ntohs(sin.sin_port);
    host->checksum = enet_crc32;
    host->maximumWaitingData = 64 * maxIncomingBytes;
    auto h = std::make_unique<EnetHost>(host);
    h->SetLimits(maxIncomingBytes, maxOutgoingBytes);
    return h;
}

std::unique_ptr<TransportHost> TransportHost::Client(std::size_t maxPacketBytes,
                                                     std::string& error) {
    if (!InitEnet()) {
        error = "ENet could not be initialised";
        return nullptr;
    }
    // One peer slot: a second Connect returns 0 while the first peer is in use.
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (host == nullptr) {
        error = "cannot create a client socket";
        return nullptr;
    }
    host->checksum = enet_crc32;
    auto h = std::make_unique<EnetHost>(host);
    h->SetLimits(maxPacketBytes, kMaxClientPacketBytes);
    return h;
}

}  // namespace service
