// A live server on a free loopback port, clients of the real library, and a raw client that
// sends whatever bytes a test wants (forged, malformed). Everything runs on the test's thread:
// Pump() polls the server and every client until a condition holds or two seconds pass.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "service/client/Client.h"
#include "service/protocol/Messages.h"
#include "service/server/Server.h"
#include "service/transport/Transport.h"

namespace service::test {

// Records every callback as a line ("joined", "rpc Hello from 2 [..]") in arrival order.
struct Recorder : ClientListener {
    // State messages and room lists leave no line here; they go to `states` and `rooms`. A running
    // state stream therefore never separates two lines whose positions a test compares.
    std::vector<std::string> events;
    std::vector<NetworkObjectInfo> created;
    std::vector<std::pair<std::int16_t, ValueList>> states;
    std::vector<std::pair<std::string, MessageInfo>> rpcs;
    std::vector<RoomInfo> rooms;
    // Tells a list that arrived empty from no list at all, which `rooms` alone cannot.
    bool hasRooms = false;
    std::optional<DisconnectCause> disconnected;
    // Set by a test to answer a request from inside the callback, for instance with
    // TransferOwnership. Left empty, requests are only recorded.
    std::function<void(std::int16_t, const Player&)> onOwnershipRequest;

    // Compares whole lines: "rpc Hello" does not find "rpc Hello on 5 from 2".
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    // Position of the first match, or -1 when the line never came. Since -1 is also the position
    // just before 0, check with Has() that both lines exist where a missing one matters.
    std::ptrdiff_t IndexOf(const std::string& e) const {
        auto it = std::find(events.begin(), events.end(), e);
        return it == events.end() ? -1 : it - events.begin();
    }

    void OnConnectedToMaster() override { events.emplace_back("master server"); }
    void OnDisconnected(DisconnectCause c) override {
        disconnected = c;
        events.push_back("disconnected " + std::string(DisconnectCauseName(c)));
    }
    void OnJoinedLobby() override { events.emplace_back("lobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& r) override {
        rooms = r;
        hasRooms = true;
    }
    void OnCreatedRoom() override { events.emplace_back("created"); }
    void OnJoinedRoom() override { events.emplace_back("joined"); }
    // Keeps the numeric code and drops the text, so tests depend on "join failed 7" and not on the
    // wording of the message.
    void OnJoinRoomFailed(std::int16_t code, const std::string&) override {
        events.push_back("join failed " + std::to_string(code));
    }
    void OnCreateRoomFailed(std::int16_t code, const std::string&) override {
        events.push_back("create failed " + std::to_string(code));
    }
    void OnLeftRoom() override { events.emplace_back("left"); }
    void OnPlayerEnteredRoom(const Player& p) override {
        events.push_back("entered " + std::to_string(p.actor));
    }
    void OnPlayerLeftRoom(const Player& p) override {
        events.push_back("player left " + std::to_string(p.actor));
    }
    void OnMasterClientSwitched(const Player& p) override {
        events.push_back("master " + std::to_string(p.actor));
    }
    void OnPlayerNicknameChanged(const Player& p) override {
        events.push_back("nickname " + std::to_string(p.actor) + " " + p.nickname);
    }
    void OnRoomPropertiesUpdate(const Properties&) override { events.emplace_back("properties"); }
    void OnInstantiate(const NetworkObjectInfo& o) override {
        created.push_back(o);
        events.push_back("instantiate " + std::to_string(o.viewId));
    }
    void OnDestroy(std::int16_t id) override { events.push_back("destroy " + std::to_string(id)); }
    void OnState(std::int16_t id, const ValueList& v, const MessageInfo&) override {
        states.emplace_back(id, v);
    }
    void OnRpc(std::int16_t id, const std::string& name, const ValueList&,
               const MessageInfo& info) override {
        rpcs.emplace_back(name, info);
        // An rpc Hello on view 5 sent by actor 2 gives "rpc Hello on 5 from 2". The arguments are
        // not kept anywhere; name and message info are in `rpcs`.
        events.push_back("rpc " + name + " on " + std::to_string(id) + " from " +
                         std::to_string(info.sender));
    }
    void OnOwnershipRequest(std::int16_t id, const Player& p) override {
        events.push_back("request " + std::to_string(id) + " by " + std::to_string(p.actor));
        // Runs after the request is recorded, so lines caused by the answer come later in
        // `events`.
        if (onOwnershipRequest) {
            onOwnershipRequest(id, p);
        }
    }
    void OnOwnershipTransferred(std::int16_t id, std::int32_t, std::int32_t to) override {
        events.push_back("owner " + std::to_string(id) + " " + std::to_string(to));
    }
    void OnLoadLevel(const std::string& level) override { events.push_back("load " + level); }
};

// Speaks the protocol by hand: for forged and malformed messages.
class RawClient {
public:
    // Only starts the connection. `connected` turns true when a later Service() takes the Connect
    // event, so the caller has to pump before relying on it.
    explicit RawClient(std::uint16_t port) {
        std::string error;
        _host = TransportHost::Client(kMaxServerMessageBytes, error);
        _peer = _host->Connect("127.0.0.1", port);
    }
    // Takes the bytes as they are, with no encoding, so they need not form a valid message. The
    // flush sends them at once; with `reading` off, Service() returns before it touches the host
    // and would not push them out.
    void SendBytes(std::span<const std::uint8_t> bytes, std::uint8_t channel = kReliableChannel) {
        _host->Send(_peer, channel, bytes);
        _host->Flush();
    }
    void Send(const Message& m, std::uint8_t channel = kReliableChannel) {
        SendBytes(Encode(m), channel);
    }
    void Service() {
        if (!reading) {
            return;  // a slow reader: ENet neither reads nor acknowledges
        }
        TransportEvent ev;
        // A wait of 0 never blocks: one call takes the events already there and returns, which
        // keeps the shared test thread moving.
        while (_host->Service(ev, 0)) {
            if (ev.type == TransportEvent::Type::Connect) {
                connected = true;
            } else if (ev.type == TransportEvent::Type::Disconnect) {
                connected = false;
                cause = DisconnectCauseFromWire(ev.data);
            } else if (ev.type == TransportEvent::Type::Receive) {
                Message m;
                std::string error;
                // Bytes that do not decode are dropped without a trace, so Last() and CountOf()
                // see well-formed messages only.
                if (Decode(ev.bytes, m, error)) {
                    received.push_back(std::move(m));
                }
            }
        }
    }
    // Searches from the newest message back, so the latest T is found even when other kinds
    // followed it. The pointer refers into `received`: a later Service() can grow that vector and
    // leave it dangling, so read or copy the message before pumping again.
    template <class T>
    const T* Last() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (const T* p = std::get_if<T>(&*it)) {
                return p;
            }
        }
        return nullptr;
    }

    // Counts since the client was made, because nothing is removed from `received`. To count the
    // answers to one step, take the number before and after it.
    template <class T>
    std::size_t CountOf() const {
        return static_cast<std::size_t>(
            std::count_if(received.begin(), received.end(),
                          [](const Message& m) { return std::holds_alternative<T>(m); }));
    }

    bool reading = true;
    bool connected = false;
    std::optional<DisconnectCause> cause;
    std::vector<Message> received;

private:
    std::unique_ptr<TransportHost> _host;
    PeerId _peer = 0;
};

// Each test gets its own fixture, and with it a fresh server from SetUp(). A test that needs other
// options calls StartServer() again; the new server replaces the first and has another port, so
// clients have to be added afterwards.
class ServiceTest : public ::testing::Test {
protected:
    // Overwrites the address, port and logger in `options`; the rest is the test's choice. A
    // failed ASSERT returns from this function only, not from a test body that called it.
    void StartServer(ServerOptions options = {}) {
        logSink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        // Bare message text without time or level.
        logSink->set_pattern("%v");
        options.bind = "127.0.0.1";
        options.port = 0;
        options.logger = std::make_shared<spdlog::logger>("server", logSink);
        options.logger->set_level(spdlog::level::info);
        // The comparison is by value, so a test that asks for exactly the default interval also
        // gets 0.
        if (options.roomListIntervalMs == ServerOptions{}.roomListIntervalMs) {
            options.roomListIntervalMs = 0;  // unless a test asks for an interval
        }
        std::string error;
        server = Server::Start(options, error);
        ASSERT_TRUE(server) << error;
    }
    void SetUp() override { StartServer(); }

    // The client holds a plain pointer to the recorder. Both live on the heap, so that pointer
    // stays good when the Peer is moved into `peers`.
    struct Peer {
        std::unique_ptr<Client> client;
        std::unique_ptr<Recorder> recorder;
        Client* operator->() const { return client.get(); }
    };

    // Makes a client that is not yet connected. The reference stays valid while more clients are
    // added, because a deque does not move its elements on push_back.
    Peer& AddClient(const std::string& nickname = "pilot", ClientOptions options = {}) {
        // A logger without sinks writes nothing.
        auto quiet = std::make_shared<spdlog::logger>("client");
        options.logger = quiet;
        Peer p{std::make_unique<Client>(options), std::make_unique<Recorder>()};
        p.client->AddListener(p.recorder.get());
        p.client->SetNickname(nickname);
        peers.push_back(std::move(p));
        return peers.back();
    }

    // Connects a client and waits for the server's welcome.
    Peer& Connected(const std::string& nickname = "pilot", ClientOptions options = {}) {
        Peer& p = AddClient(nickname, options);
        // EXPECT and not ASSERT, since gtest's ASSERT needs a function returning void. After a
        // failure the test goes on with an unconnected client.
        EXPECT_TRUE(p->Connect("127.0.0.1", server->port()));
        EXPECT_TRUE(Pump([&] { return p->isConnected(); }));
        return p;
    }

    // With `hello` false the client is connected but has not introduced itself, for tests of what
    // the server does with messages that come first. The reference survives growth of `raws`,
    // which holds pointers.
    RawClient& Raw(bool hello = true) {
        raws.push_back(std::make_unique<RawClient>(server->port()));
        RawClient& r = *raws.back();
        EXPECT_TRUE(Pump([&] { return r.connected; }));
        if (hello) {
            r.Send(Hello{std::string(kApplicationId), kProtocolVersion, "raw"});
            EXPECT_TRUE(Pump([&] { return r.Last<Welcome>() != nullptr; }));
        }
        return r;
    }

    // Tests the condition after each full round, so at least one round runs even if it already
    // holds. False means the time ran out.
    bool Pump(const std::function<bool()>& done, int ms = 2000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            PumpOnce();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    void PumpOnce() {
        // Turning `serving` off leaves the server alive but silent while the clients go on
        // running; a reset server is skipped as well.
        if (server && serving) {
            server->Poll(1);
        }
        for (auto& p : peers) {
            p->Service();
        }
        for (auto& r : raws) {
            r->Service();
        }
    }
    // Runs for a while with no condition: for "nothing arrives" checks.
    void Settle(int ms = 150) {
        // The condition never holds, so this always uses the full time and the false result means
        // nothing.
        Pump([] { return false; }, ms);
    }

    // Finds a part of a line, but only among the last 256 the sink keeps.
    bool Logged(const std::string& part) const {
        for (const auto& line : logSink->last_formatted()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // A room created by `master` (with "map" and "mode" lobby-visible) and joined by others.
    void MakeRoom(Peer& master, std::initializer_list<Peer*> others) {
        RoomOptions o;
        o.maxPlayers = 16;
        // 200 does not fit in a signed byte, where it would read as -56, so a lost sign shows in
        // the value.
        o.properties = {{"map", Value(std::string("Island"))}, {"mode", Value(std::uint8_t{200})}};
        o.lobbyKeys = {"map", "mode"};
        ASSERT_TRUE(master->CreateRoom(o));
        ASSERT_TRUE(Pump([&] { return master->inRoom(); }));
        // One at a time: each is inside before the next one asks.
        for (Peer* p : others) {
            ASSERT_TRUE((*p)->JoinRoom(master->room().name));
            ASSERT_TRUE(Pump([&] { return (*p)->inRoom(); }));
        }
        // The master hears of a join separately from the joiner, so its own list is awaited: two
        // others make n = 3. The other players' lists are not waited for and may still be short.
        std::size_t n = others.size() + 1;
        ASSERT_TRUE(Pump([&] { return master->players().size() == n; }));
    }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> logSink;
    // Declared before `peers` and `raws`, so it is destroyed after them and the clients go first.
    std::unique_ptr<Server> server;
    bool serving = true;
    // Must stay a container that keeps references valid on push_back: tests hold several Peer& at
    // once.
    std::deque<Peer> peers;
    std::vector<std::unique_ptr<RawClient>> raws;
};

}  // namespace service::test
