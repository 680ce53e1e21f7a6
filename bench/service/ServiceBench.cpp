// The relay against raw ENet on the same machine in one run, and the decode of a state
// message. Relay: a sender streams 40-byte states into a room of our server, which stamps and
// relays them to the other member. Raw: a bare ENet host echoes the same packets back. Both use
// unreliable packets in windows of kWindow; items_per_second are messages delivered.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/protocol/Messages.h"
#include "service/server/Server.h"
#include "service/transport/Transport.h"

namespace {

using namespace service;
using Clock = std::chrono::steady_clock;
constexpr int kWindow = 32;

CustomValue LoadState() {
    CustomValue c;
    c.code = 200;
    c.size = 40;
    for (int i = 0; i < 40; ++i) {
        c.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    return c;
}

// A protocol peer on a bare transport host.
struct Peer {
    std::unique_ptr<TransportHost> host;
    PeerId peer = 0;
    std::vector<Message> inbox;
    int received = 0;  // packets on the state channel

    explicit Peer(std::uint16_t port) {
        std::string error;
        host = TransportHost::Client(kMaxServerMessageBytes, error);
        peer = host->Connect("127.0.0.1", port);
    }
    void Poll(std::uint32_t waitMs = 0) {
        TransportEvent ev;
        for (bool first = true; host->Service(ev, first ? waitMs : 0); first = false) {
            if (ev.type != TransportEvent::Type::Receive) {
                continue;
            }
            if (ev.channel == kStateChannel) {
                ++received;
                continue;
            }
            Message m;
            std::string error;
            if (Decode(ev.bytes, m, error)) {
                inbox.push_back(std::move(m));
            }
        }
    }
    template <class T>
    const T* Wait() {
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < deadline) {
            Poll(1);
            for (auto& m : inbox) {
                if (auto* p = std::get_if<T>(&m)) {
                    return p;
                }
            }
        }
        return nullptr;
    }
    void Send(const Message& m, std::uint8_t channel = kReliableChannel) {
        host->Send(peer, channel, Encode(m));
        host->Flush();
    }
};

// Sends windows of packets from `from` and waits until `to` has them (or 20 ms for a loss).
void Stream(benchmark::State& state, Peer& from, Peer& to, const std::vector<std::uint8_t>& packet,
            PeerId fromPeer) {
    std::int64_t delivered = 0;
    for (auto _ : state) {
        int goal = to.received + kWindow;
        for (int i = 0; i < kWindow; ++i) {
            from.host->Send(fromPeer, kStateChannel, packet);
        }
        from.host->Flush();
        auto deadline = Clock::now() + std::chrono::milliseconds(20);
        int start = to.received;
        for (int spin = 0; to.received < goal && Clock::now() < deadline; ++spin) {
            to.Poll(0);
            if (&from != &to && spin % 64 == 0) {
                from.Poll(0);  // acknowledgements and pings only
            }
        }
        delivered += to.received - start;
    }
    state.SetItemsProcessed(delivered);
    state.counters["lost"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kWindow - delivered));
}

void BM_RawEnetEcho(benchmark::State& state) {
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* echo = enet_host_create(&address, 4, 2, 0, 0);
    echo->checksum = enet_crc32;  // as the service's hosts: the same work per datagram
    ENetAddress bound{};
    enet_socket_get_address(echo->socket, &bound);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        ENetEvent e;
        while (!stop) {
            while (enet_host_service(echo, &e, 1) > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    // Straight back to the sender: the least a relay can do.
                    enet_peer_send(e.peer, e.channelID, e.packet);
                }
            }
        }
    });
    Peer client(bound.port);
    auto deadline = Clock::now() + std::chrono::seconds(2);
    TransportEvent ev;
    while (Clock::now() < deadline && !client.host->Service(ev, 1)) {
    }
    auto packet = Encode(State{0, {{1024, {Value(LoadState())}}}});
    Stream(state, client, client, packet, client.peer);
    stop = true;
    server.join();
    enet_host_destroy(echo);
}
BENCHMARK(BM_RawEnetEcho)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ServerRelay(benchmark::State& state) {
    ServerOptions options;
    options.bind = "127.0.0.1";
    options.port = 0;
    options.maxMessagesPerSecond = 1e9;  // the bench floods on purpose
    options.maxMessageBurst = 1e9;
    options.logger = std::make_shared<spdlog::logger>("bench");
    std::string error;
    auto server = Server::Start(options, error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop) {
            server->Poll(1);
        }
    });
    Peer sender(server->port()), receiver(server->port());
    for (Peer* p : {&sender, &receiver}) {
        p->Wait<Welcome>();  // connects (the Connect event) and nothing else yet
        p->Send(Hello{std::string(kApplicationId), kProtocolVersion, "bench"});
        p->Wait<Welcome>();
    }
    sender.Send(CreateRoom{2, true, true, {}, {}});
    const JoinedRoom* joined = sender.Wait<JoinedRoom>();
    if (joined == nullptr) {
        state.SkipWithError("no room");
        stop = true;
        loop.join();
        return;
    }
    std::int16_t view = joined->viewIdStart;
    receiver.Send(JoinRoom{joined->name});
    receiver.Wait<JoinedRoom>();
    sender.Send(Instantiate{view, "Load/Heli", {}, {}, false, {}, 0, 0, 0});
    receiver.Wait<Instantiate>();
    auto packet = Encode(State{0, {{view, {Value(LoadState())}}}});
    Stream(state, sender, receiver, packet, sender.peer);
    stop = true;
    loop.join();
}
BENCHMARK(BM_ServerRelay)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// What a client does with each of the 150 states a second it receives in a full room.
void BM_DecodeState(benchmark::State& state) {
    auto bytes = Encode(State{123456, {{1024, {Value(LoadState())}}}});
    Message m;  // reused, as the client and the server do
    std::string error;
    for (auto _ : state) {
        bool ok = Decode(bytes, m, error);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeState);

void BM_EncodeState(benchmark::State& state) {
    Message m = State{123456, {{1024, {Value(LoadState())}}}};
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        Encode(m, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeState);

}  // namespace
