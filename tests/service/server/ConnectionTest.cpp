// Disconnect causes, timeouts, shutdown, the server in another process.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "service/ServiceHarness.h"
#include "service/client/Regions.h"
#include "service/server/ServerThread.h"

namespace service::test {
namespace {

using Connection = ServiceTest;

TEST_F(Connection, AClientOfAnotherVersionIsRefused) {
    ClientOptions o;
    o.protocolVersion = kProtocolVersion + 1;
    Peer& p = AddClient("Old", o);
    // Connect returns true although the server will refuse this client: it only starts the
    // attempt. The verdict comes later as a disconnect cause, which is why the test pumps until
    // there is one.
    ASSERT_TRUE(p->Connect("127.0.0.1", server->port()));
    ASSERT_TRUE(Pump([&] { return p.recorder->disconnected.has_value(); }));
    EXPECT_EQ(*p.recorder->disconnected, DisconnectCause::VersionMismatch);
    EXPECT_FALSE(p->isConnected());
}

TEST_F(Connection, AFullServerSaysSo) {
    ServerOptions o;
    o.maxConnections = 1;
    StartServer(o);
    // Ann must be fully connected before Bob tries, because she is the one who fills the single
    // slot.
    Peer& a = Connected("Ann");
    Peer& b = AddClient("Bob");
    ASSERT_TRUE(b->Connect("127.0.0.1", server->port()));
    ASSERT_TRUE(Pump([&] { return b.recorder->disconnected.has_value(); }));
    EXPECT_EQ(*b.recorder->disconnected, DisconnectCause::MaxConcurrentUsers);
    EXPECT_TRUE(a->isConnected());
}

TEST_F(Connection, ARoomLimitRefusesCreation) {
    ServerOptions o;
    o.maxRooms = 1;
    StartServer(o);
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    ASSERT_TRUE(a->CreateRoom({}));
    ASSERT_TRUE(Pump([&] { return a->inRoom(); }));
    // True here means that the request went out. The server applies the limit, so the refusal only
    // shows up in the recorder after pumping.
    ASSERT_TRUE(b->CreateRoom({}));
    ASSERT_TRUE(Pump([&] { return b.recorder->Has("create failed 4"); }));
    EXPECT_FALSE(b->inRoom());
}

TEST_F(Connection, ClientDisconnectIsClientRequestedAndFreesTheSlot) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    b->Disconnect();
    // Checked without a Pump in between: Disconnect() must report its cause to the listener before
    // it returns, not at some later Service().
    EXPECT_EQ(*b.recorder->disconnected, DisconnectCause::ClientRequested);
    ASSERT_TRUE(Pump([&] { return a->players().size() == 1; }));
    // Bob's number is read after he disconnected, so the client has to keep its actor number past
    // the end of the connection for this line to match.
    EXPECT_TRUE(a.recorder->Has("player left " + std::to_string(b.client->actorNumber())));
}

TEST_F(Connection, ShutdownTellsEveryClient) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    // The wait runs on this thread, so no client is serviced until Shutdown returns. The clients
    // find the notice afterwards, when Pump services them with the server already out of the loop.
    server->Shutdown(300);
    serving = false;
    ASSERT_TRUE(Pump([&] { return a.recorder->disconnected && b.recorder->disconnected; }));
    EXPECT_EQ(*a.recorder->disconnected, DisconnectCause::ServerShutdown);
    EXPECT_EQ(*b.recorder->disconnected, DisconnectCause::ServerShutdown);
}

TEST_F(Connection, ShutdownWaitsForTheAcknowledgementsAndCountsThem) {
    std::vector<Peer*> all;
    for (int i = 0; i < 60; ++i) {
        all.push_back(&Connected("P" + std::to_string(i)));
    }
    // Three clients share a room and the other 57 stay outside one, so the count below has to
    // cover both kinds.
    MakeRoom(*all[0], {all[1], all[2]});
    // The clients answer from a thread of their own while the server waits on this one.
    std::atomic<bool> done{false};
    // Until the join below, the clients belong to this thread alone. The main thread must not
    // touch them or their recorders in the meantime.
    std::thread clients([&] {
        while (!done) {
            for (Peer* p : all) {
                (*p)->Service();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::size_t acknowledged = server->Shutdown(3000);
    // The flag has to be set before the join, or the loop would never end and join() would block
    // for good. After the join the recorders can be read without a race.
    done = true;
    clients.join();
    serving = false;
    EXPECT_EQ(acknowledged, all.size());
    EXPECT_TRUE(Logged("60 of 60 connections acknowledged the shutdown"));
    for (Peer* p : all) {
        EXPECT_EQ(p->recorder->disconnected, DisconnectCause::ServerShutdown);
    }
}

TEST_F(Connection, ASilentServerTimesOut) {
    ClientOptions o;
    // The client's own limit is 300 ms and the Pump below allows 3000, so a slow machine has ten
    // times the needed time before the test fails.
    o.timeoutMs = 300;
    Peer& a = Connected("Ann", o);
    serving = false;  // the server stops answering
    ASSERT_TRUE(Pump([&] { return a.recorder->disconnected.has_value(); }, 3000));
    EXPECT_EQ(*a.recorder->disconnected, DisconnectCause::Timeout);
    EXPECT_EQ(a->state(), ClientState::Disconnected);
}

TEST_F(Connection, AVanishedClientIsRemovedFromItsRoom) {
    ServerOptions so;
    so.peerTimeoutMs = 300;
    StartServer(so);
    Peer& a = Connected("Ann");
    MakeRoom(a, {});
    RawClient& r = Raw();
    r.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return a->players().size() == 2; }));
    // Ann made the room and comes first in the list, so the raw client is at index 1. Its number
    // has to be saved now, because the entry is gone once the server drops it.
    std::int32_t gone = a->players()[1].actor;
    // This destroys the client that r refers to, so r must not be used from here on.
    raws.clear();  // gone without a word, as a crashed process
    ASSERT_TRUE(Pump([&] { return a->players().size() == 1; }, 3000));
    EXPECT_TRUE(a.recorder->Has("player left " + std::to_string(gone)));
}

TEST_F(Connection, AConnectionOutsideARoomTimesOutSooner) {
    ServerOptions so;
    // The two limits are far apart on purpose. The Pump below gives up after 3000 ms, so a
    // connection that goes in that time can only have met the 300 ms limit, not the 5000 ms one.
    so.peerTimeoutMs = 5000;
    so.lobbyPeerTimeoutMs = 300;
    StartServer(so);
    Peer& a = Connected("Ann");
    MakeRoom(a, {});
    RawClient& inRoom = Raw();
    inRoom.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return a->players().size() == 2; }));
    RawClient& outside = Raw();
    // Both raw clients stop reading at the same moment, so the one difference between them is that
    // the first is in a room.
    inRoom.reading = false;
    outside.reading = false;
    // Three connections shrink to two: Ann and the silent member remain, and the one outside a
    // room is gone.
    ASSERT_TRUE(Pump([&] { return server->status().connections == 2; }, 3000));
    EXPECT_EQ(a->players().size(), 2U) << "a room's member keeps the longer timeout";
}

TEST_F(Connection, ALeaversLastCommandsArriveBeforeItLeaves) {
    // Disconnect() dropped what was still queued: the leaver's last shots never landed.
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    std::int16_t id = b->Instantiate("Characters/Heli", {}, {}, {});
    ASSERT_TRUE(Pump([&] { return a->object(id) != nullptr; }));
    // No Pump runs between this call and Disconnect(), so the call is still waiting in Bob's
    // client when he leaves. That is the case this test is about.
    ASSERT_TRUE(b->Rpc(id, "CmdLastShot", RpcTarget::Others, {}));
    // Both expected lines are put together before Disconnect(), while Bob's actor number is
    // certainly still his.
    std::string left = "player left " + std::to_string(b->actorNumber());
    std::string shot =
        "rpc CmdLastShot on " + std::to_string(id) + " from " + std::to_string(b->actorNumber());
    b->Disconnect();
    EXPECT_EQ(*b.recorder->disconnected, DisconnectCause::ClientRequested);
    // Waiting for the departure first makes the next check strict: the shot must already be there
    // by then, not arrive some time later.
    ASSERT_TRUE(Pump([&] { return a.recorder->Has(left); }));
    ASSERT_TRUE(a.recorder->Has(shot));
    EXPECT_LT(a.recorder->IndexOf(shot), a.recorder->IndexOf(left));
}

TEST_F(Connection, TooManyConnectionsForENetAreLoweredWithAWarning) {
    ServerOptions so;
    so.maxConnections = 100000;
    StartServer(so);
    // An excessive limit does not stop the server from starting. It is cut to 4000 and the log
    // names both numbers, so an operator can see what happened.
    EXPECT_TRUE(Logged("maxConnections 100000 lowered to 4000"));
}

TEST_F(Connection, SeveralWorkersServeOneRoomAsOne) {
    ServerOptions o;
    // Eight clients on four workers mean that at least two clients must share a worker if each is
    // served by one, while the room has to behave as a single one for all eight.
    o.workers = 4;
    o.sendBundleMs = 4;  // as the program runs
    StartServer(o);
    std::vector<Peer*> all;
    for (int i = 0; i < 8; ++i) {
        all.push_back(&Connected("P" + std::to_string(i)));
    }
    Peer& a = *all[0];
    MakeRoom(a, {});
    // Starts at 1 because the first client made the room and is in it already.
    for (std::size_t i = 1; i < all.size(); ++i) {
        ASSERT_TRUE((*all[i])->JoinRoom(a->room().name));
    }
    auto everyone = [&](const std::function<bool(Peer&)>& f) {
        return std::all_of(all.begin(), all.end(), [&](Peer* p) { return f(*p); });
    };
    ASSERT_TRUE(Pump([&] { return everyone([](Peer& p) { return p->players().size() == 8; }); }));
    std::vector<std::int16_t> ids;
    for (Peer* p : all) {
        ids.push_back((*p)->Instantiate("Characters/Heli", {}, {}, {}));
        // The object writes its own id as its state, so a state delivered under the wrong object
        // is caught below. The id is captured by value because this variable ends with the loop
        // pass, while the writer is called later.
        std::int16_t id = ids.back();
        (*p)->SetStateWriter(id, [id](ValueList& out) { out.push_back(Value(std::int32_t{id})); });
    }
    // The calls below may only start once each client knows all eight objects, since a call names
    // its object by id.
    ASSERT_TRUE(Pump([&] {
        return everyone([&](Peer& p) {
            return std::all_of(ids.begin(), ids.end(),
                               [&](std::int16_t id) { return p->object(id) != nullptr; });
        });
    }));
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE((*all[i])->Rpc(ids[i], "CmdHi", RpcTarget::All, {}));
    }
    // RpcTarget::All includes the sender, so each client must see 8 calls. States come from the
    // other seven objects, and 7 * 2 = 14 of them is about two rounds. That is a total, not a
    // count for each object.
    ASSERT_TRUE(Pump([&] {
        return everyone([](Peer& p) { return p.recorder->rpcs.size() == 8; }) &&
               everyone([](Peer& p) { return p.recorder->states.size() >= 7 * 2; });
    }));
    for (Peer* p : all) {
        // The inner loop checks each pair of object and owner at each client, 8 * 8 = 64 lines in
        // all, so a call lost or given to the wrong sender by one worker shows up.
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::string line = "rpc CmdHi on " + std::to_string(ids[i]) + " from " +
                               std::to_string((*all[i])->actorNumber());
            EXPECT_TRUE(p->recorder->Has(line)) << line;
        }
        for (const auto& [id, values] : p->recorder->states) {
            ASSERT_EQ(values.size(), 1U);
            EXPECT_EQ(std::get<std::int32_t>(values[0]), id) << "each object's own state";
        }
    }
    all[3]->client->Disconnect();
    // The room's member list and the server's own count must both go from 8 to 7. Checking both
    // shows that the departure reached the room and the connection table.
    ASSERT_TRUE(
        Pump([&] { return a->players().size() == 7 && server->status().connections == 7; }));
}

TEST_F(Connection, AnUnknownRegionIsInvalidRegion) {
    std::string error;
    auto regions = Regions::Parse(
        R"({"regions": {"eu": "127.0.0.1:)" + std::to_string(server->port()) + R"("}})",
        "regions.json", error);
    ASSERT_TRUE(regions) << error;
    Peer& p = AddClient("Ann");
    EXPECT_FALSE(p->ConnectToRegion(*regions, "mars"));
    // The refusal is made on the client's side, but the test still services the client once before
    // it expects the listener to have the cause.
    p->Service();
    EXPECT_EQ(p.recorder->disconnected, DisconnectCause::InvalidRegion);
    // Clearing the first cause and using the same client again shows that a failed region does not
    // spoil it for a later attempt.
    p.recorder->disconnected.reset();
    ASSERT_TRUE(p->ConnectToRegion(*regions, "eu"));
    ASSERT_TRUE(Pump([&] { return p->isConnected(); }));
}

TEST(Regions, TheShippedFileAndBrokenOnes) {
    std::string error;
    auto shipped = Regions::Load(std::string(RS_SOURCE_DIR) + "/assets/config/regions.json", error);
    ASSERT_TRUE(shipped) << error;
    for (const char* code : {"eu", "us", "usw", "sa", "cae", "ru", "rue", "jp", "kr", "in"}) {
        const RegionAddress* a = shipped->Find(code);
        ASSERT_NE(a, nullptr) << code;
        EXPECT_EQ(a->host, "127.0.0.1");
        EXPECT_EQ(a->port, kDefaultPort);
    }
    struct Case {
        const char* text;
        const char* expect;
    };
    // "[]" is valid JSON but has no regions member, so it gets a different message from "{". Of
    // the address rows, "host" has no port, and 0 and 70000 fall outside the range 1 to 65535.
    for (const Case& c : std::vector<Case>{{"{", "regions.json: not valid JSON"},
                                           {"[]", "regions.json: /regions: expected"},
                                           {R"({"regions": {"eu": 5}})", "/regions/eu: expected"},
                                           {R"({"regions": {"eu": "host"}})", "/regions/eu"},
                                           {R"({"regions": {"eu": "h:0"}})", "/regions/eu"},
                                           {R"({"regions": {"eu": "h:70000"}})", "/regions/eu"}}) {
        EXPECT_FALSE(Regions::Parse(c.text, "regions.json", error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

// The server in a process of its own, as rotorstorm-server runs it.
TEST(ServerProcess, ClientsPlayThroughAServerInAnotherProcess) {
    // The child listens on port 0, so only the child learns which port the system picked. The pipe
    // carries that number to the parent.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        ServerOptions o;
        o.bind = "127.0.0.1";
        o.port = 0;
        o.logger = std::make_shared<spdlog::logger>("child");
        std::string error;
        auto s = Server::Start(o, error);
        // Port 0 doubles as the sign of a failed start; the parent catches it with ASSERT_NE after
        // the read.
        std::uint16_t port = s ? s->port() : 0;
        (void)!write(ready[1], &port, sizeof port);
        for (int i = 0; s && i < 1000; ++i) {  // at most ~10 s, the parent kills it sooner
            s->Poll(10);
        }
        // _exit ends the child at once, without the exit handlers and the rest of the test run
        // that it copied from the parent at the fork.
        _exit(0);
    }
    // The parent must close its copy of the write end. Otherwise read() would wait for ever if the
    // child died before it wrote, instead of returning 0 and failing the assertion.
    close(ready[1]);
    std::uint16_t port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ready[0]);
    ASSERT_NE(port, 0);

    auto quiet = std::make_shared<spdlog::logger>("client");
    ClientOptions co;
    co.logger = quiet;
    Client a(co), b(co);
    Recorder ra, rb;
    a.AddListener(&ra);
    b.AddListener(&rb);
    // One loop services both clients, since neither has a thread of its own. The server needs no
    // turn here, as the child polls itself.
    auto pump = [&](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            a.Service();
            b.Service();
            if (done()) {
                return true;
            }
            usleep(1000);
        }
        return false;
    };
    ASSERT_TRUE(a.Connect("127.0.0.1", port));
    ASSERT_TRUE(b.Connect("127.0.0.1", port));
    ASSERT_TRUE(pump([&] { return a.isConnected() && b.isConnected(); }));
    ASSERT_TRUE(a.CreateRoom({}));
    ASSERT_TRUE(pump([&] { return a.inRoom(); }));
    ASSERT_TRUE(b.JoinRoom(a.room().name));
    ASSERT_TRUE(pump([&] { return b.inRoom(); }));
    std::int16_t id = a.Instantiate("Network/NetworkPlayer", {}, {}, {});
    ASSERT_TRUE(pump([&] { return b.object(id) != nullptr; }));
    // The call goes to the master only. Client a made the room and is its master, so the call must
    // turn up in ra.
    ASSERT_TRUE(b.Rpc(id, "CmdCreateHeli", RpcTarget::MasterClient, {Value(std::string("Heli"))}));
    ASSERT_TRUE(pump([&] { return !ra.rpcs.empty(); }));
    EXPECT_EQ(ra.rpcs[0].second.sender, b.actorNumber());

    kill(child, SIGKILL);
    // The killed child has to be waited for, or it would stay behind as a zombie while the test
    // program runs.
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace
}  // namespace service::test

namespace service::test {
namespace {

// How the game hosts a room in its own process: the server on a thread, the game's client
// polled on the game's thread.
TEST(EmbeddedServer, AGameHostsARoomInItsOwnProcess) {
    ServerOptions o;
    o.bind = "127.0.0.1";
    // Port 0 lets the system choose a free port, so a server already running on this machine does
    // not get in the way; host->port() gives the real one.
    o.port = 0;
    o.logger = std::make_shared<spdlog::logger>("embedded");
    std::string error;
    auto host = ServerThread::Start(o, error);
    ASSERT_TRUE(host) << error;
    ClientOptions co;
    co.logger = std::make_shared<spdlog::logger>("client");
    Client c(co);
    Recorder r;
    c.AddListener(&r);
    // Only the client is serviced here. The server runs on the thread that ServerThread started,
    // so the two sides really do work at the same time.
    auto pump = [&](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            c.Service();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    ASSERT_TRUE(c.Connect("127.0.0.1", host->port()));
    ASSERT_TRUE(pump([&] { return c.isConnected(); }));
    ASSERT_TRUE(c.CreateRoom({}));
    // The one who makes a room is also its master, which is what a hosting player relies on.
    ASSERT_TRUE(pump([&] { return c.inRoom() && c.isMaster(); }));
    host->Stop();
    // Stop() ends the server, but the client learns of it only when it is serviced, so the test
    // has to go on pumping after the call.
    ASSERT_TRUE(pump([&] { return r.disconnected.has_value(); }));
    EXPECT_EQ(*r.disconnected, DisconnectCause::ServerShutdown);
}

}  // namespace
}  // namespace service::test
