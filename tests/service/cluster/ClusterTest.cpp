// Three nodes sharing one lobby through a real redis-server on a free loopback port. Every
// node and client is polled on the test's thread; only the directories talk to Redis on
// their own threads, as in the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "service/ServiceHarness.h"
#include "service/server/Directory.h"
#include "service/server/Server.h"

namespace service::test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the first executable match in PATH order, or an empty string when there is none, which
// callers take as "not installed". With "/a::/b" it tries /a, skips the empty entry and then tries
// /b.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/usr/sbin";
    // `<=` lets `start` equal the length, as after a trailing colon. substr() is still valid there
    // and gives an empty name, which is skipped before the break.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        // For the last entry `end` is npos, which as a length means the rest of the string.
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(p.c_str(), X_OK) == 0) {
            return p.string();
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

// Lets the kernel choose a port, reads the number and gives the port back. Nothing holds it after
// close(), so it should be put to use soon.
std::uint16_t FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the initializer, which asks for any free one; getsockname() then
    // tells which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// True when something listens on the loopback port. It shows that connections are accepted, not
// that Redis is the one answering.
bool Accepts(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A redis-server of the test's own, without persistence: a restart starts empty, as a lost
// and replaced Redis would.
class RedisProcess {
public:
    // The port is chosen once, here, so a Start() after Stop() comes back at the address the nodes
    // were given.
    explicit RedisProcess(std::string binary) : _binary(std::move(binary)), _port(FreeTcpPort()) {}
    ~RedisProcess() { Stop(); }
    // Forks and replaces the child with redis-server, then waits up to five seconds for its port
    // to accept. The child's exit is not watched, so a program that cannot run shows up as a
    // timeout.
    bool Start() {
        _pid = fork();
        // This branch runs in the child and must end in exec or _exit; otherwise a second copy of
        // the test program would go on from here.
        if (_pid == 0) {
            std::string port = std::to_string(_port);
            freopen("/dev/null", "w", stdout);
            execl(_binary.c_str(), _binary.c_str(), "--port", port.c_str(), "--bind", "127.0.0.1",
                  "--save", "", "--appendonly", "no", "--loglevel", "warning", nullptr);
            // Reached only if exec failed. _exit skips the exit handlers and stdio buffers
            // inherited from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            if (Accepts(_port)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() {
        // The guard matters: kill() with -1 signals every process the user may signal, and -1 is
        // what `_pid` holds before a start, after a stop and after a failed fork.
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            // Waits until the process is really gone, so that its port can be bound again by the
            // next Start() and no zombie is left.
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }
    // Runs redis-cli against this server; false when it is missing or fails.
    bool Cli(const std::vector<std::string>& args) const {
        std::string cli = FindProgram("redis-cli");
        if (cli.empty()) {
            return false;
        }
        pid_t pid = fork();
        if (pid == 0) {
            // Owns the strings that `argv` points into. It has to be complete before the pointers
            // are taken, because growing it could move them.
            std::vector<std::string> all = {cli, "-p", std::to_string(_port)};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // By reference: pointers into a copy would dangle after each round.
            for (std::string& a : all) {
                argv.push_back(a.data());
            }
            // execv finds the end of the arguments by this null.
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stdout);
            execv(cli.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal counts as failure, and so does the 127 from a failed exec.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::uint16_t port() const { return _port; }

private:
    std::string _binary;
    std::uint16_t _port;
    pid_t _pid = -1;
};

// Starts a Redis and three nodes for each test. Node i of `nodes` has the id "n" + (i + 1), so
// nodes[2] is "n3". All of them, and their clients, advance only inside Pump().
class Cluster : public ::testing::Test {
protected:
    // A test kills a node by resetting `server`. The entry stays in place, so the other nodes keep
    // their indexes.
    struct Node {
        std::unique_ptr<Server> server;
        std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log;
        std::uint16_t port = 0;
    };
    struct Peer {
        std::unique_ptr<Client> client;
        std::unique_ptr<Recorder> recorder;
        Client* operator->() const { return client.get(); }
    };

    void SetUp() override {
        std::string binary = FindProgram("redis-server");
        if (binary.empty()) {
            // Returns from SetUp() with `redis` and `nodes` still empty, and gtest then leaves out
            // the test body.
            GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): the "
                            "cluster tests need a real one";
        }
        redis = std::make_unique<RedisProcess>(binary);
        ASSERT_TRUE(redis->Start()) << "redis-server did not start on port " << redis->port();
        for (int i = 1; i <= 3; ++i) {
            std::string error;
            ASSERT_TRUE(StartNode("n" + std::to_string(i), error)) << error;
        }
        // Every node sees the other two before a test begins.
        ASSERT_TRUE(Pump([&] {
            for (const Node& n : nodes) {
                // The count includes the node itself, hence 3 and not 2.
                if (n.server && n.server->clusterStatus().nodes != 3) {
                    return false;
                }
            }
            return true;
        }));
    }

    // On failure `error` says why and `nodes` is left as it was, so a test can try a start that
    // must be refused. Needs `redis` to be set, since its port goes into the options.
    bool StartNode(const std::string& id, std::string& error) {
        Node n;
        n.log = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        n.log->set_pattern("%v");
        ServerOptions o;
        o.bind = "127.0.0.1";
        o.port = 0;
        o.roomListIntervalMs = 0;
        o.redis = "127.0.0.1:" + std::to_string(redis->port());
        o.nodeId = id;
        // The real port is not known until the server has bound, so this gives 0 as well; the
        // chosen one is read from the server below.
        o.publicAddress = "127.0.0.1:0";
        o.logger = std::make_shared<spdlog::logger>(id, n.log);
        n.server = Server::Start(o, error);
        if (!n.server) {
            return false;
        }
        n.port = n.server->port();
        nodes.push_back(std::move(n));
        return true;
    }

    // A welcomed client of node `node` (0-based).
    Peer& Connected(std::size_t node, const std::string& nickname, ClientOptions options = {}) {
        options.logger = std::make_shared<spdlog::logger>("client");
        Peer p{std::make_unique<Client>(options), std::make_unique<Recorder>()};
        p.client->AddListener(p.recorder.get());
        p.client->SetNickname(nickname);
        peers.push_back(std::move(p));
        Peer& back = peers.back();
        EXPECT_TRUE(back->Connect("127.0.0.1", nodes[node].port));
        // The client follows redirects only to nodes it was told of, so the full list is awaited
        // along with the welcome. The 3 is fixed: call this only while exactly three nodes are
        // alive.
        EXPECT_TRUE(Pump([&] { return back->isConnected() && back->nodes().size() == 3; }));
        return back;
    }

    // Connects to the given node and creates a room with one lobby-visible property. The node may
    // send the creation elsewhere, so a test that depends on the place checks the prefix of the
    // room's name.
    Peer& InRoom(std::size_t node, const std::string& nickname) {
        Peer& p = Connected(node, nickname);
        RoomOptions o;
        o.maxPlayers = 16;
        o.properties = {{"map", Value(std::string("Island"))}};
        o.lobbyKeys = {"map"};
        EXPECT_TRUE(p->CreateRoom(o));
        EXPECT_TRUE(Pump([&] { return p->inRoom(); }));
        return p;
    }

    // Polls every live node, then every client, then tests the condition. Clients of a killed node
    // are still serviced, which is how they come to notice their timeout.
    bool Pump(const std::function<bool()>& done, int ms = 3000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            for (Node& n : nodes) {
                if (n.server) {
                    n.server->Poll(1);
                }
            }
            for (Peer& p : peers) {
                p->Service();
            }
            if (done()) {
                return true;
            }
        }
        return false;
    }

    // Sorted, so lists compare equal whatever order the rooms arrived in. The expected vector must
    // be sorted too.
    static std::vector<std::string> Names(const Peer& p) {
        std::vector<std::string> names;
        for (const RoomInfo& r : p->roomList()) {
            names.push_back(r.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Looks in one node's log only, among its last 256 lines.
    bool Logged(const Node& n, const std::string& part) const {
        for (const auto& line : n.log->last_formatted()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared first and so destroyed last: the clients go, then the nodes, and Redis is still
    // there while the nodes shut down.
    std::unique_ptr<RedisProcess> redis;
    std::deque<Node> nodes;
    std::deque<Peer> peers;
};

TEST_F(Cluster, ClientsOfEveryNodeSeeOneRoomList) {
    // One room on each node: every node's lobby lists all three, with their lobby properties.
    std::vector<std::string> rooms;
    for (std::size_t i = 0; i < 3; ++i) {
        Peer& p = InRoom(i, "host" + std::to_string(i));
        ASSERT_TRUE(p->inRoom());
        // Room names begin with the id of the node that made them: for i = 0 the prefix is "n1-".
        EXPECT_TRUE(p->room().name.starts_with("n" + std::to_string(i + 1) + "-"))
            << p->room().name;
        rooms.push_back(p->room().name);
    }
    std::sort(rooms.begin(), rooms.end());
    std::vector<Peer*> lobby;
    for (std::size_t i = 0; i < 3; ++i) {
        Peer& p = Connected(i, "watcher" + std::to_string(i));
        ASSERT_TRUE(p->JoinLobby());
        lobby.push_back(&p);
    }
    for (Peer* p : lobby) {
        // Rooms of other nodes arrive through the directory and not directly, hence the longer
        // wait. Equality also rules out extra rooms.
        ASSERT_TRUE(Pump([&] { return Names(*p) == rooms; }, 5000));
        for (const RoomInfo& r : (*p)->roomList()) {
            EXPECT_EQ(r.playerCount, 1);
            ASSERT_EQ(r.properties.size(), 1U);
            EXPECT_EQ(r.properties[0].first, "map");
        }
    }
    // User ids are unique across the cluster: each carries its node's number.
    std::set<std::string> ids;
    for (const Peer& p : peers) {
        EXPECT_TRUE(IsServerUserId(p->userId())) << p->userId();
        // Keeps "u-" and the four characters after it. Six clients are connected, two on each
        // node, so sharing a prefix within a node and differing between nodes leaves 3.
        ids.insert(p->userId().substr(0, 6));
    }
    EXPECT_EQ(ids.size(), 3U);
}

TEST_F(Cluster, AJoinOfARoomOnAnotherNodeFollowsTheRedirectAndPlays) {
    Peer& host = InRoom(2, "Host");  // on node 3
    std::int16_t hostObject = host->Instantiate("Network/NetworkPlayer", {}, {}, {});
    ASSERT_NE(hostObject, 0);
    std::int32_t tick = 0;
    // `tick` is captured by reference and the client outlives this body. That works because
    // clients are serviced only by Pump(), which runs while `tick` exists.
    host->SetStateWriter(hostObject, [&](ValueList& v) { v.emplace_back(++tick); });

    Peer& guest = Connected(0, "Guest");  // on node 1
    ASSERT_TRUE(guest->JoinLobby());
    std::string name = host->room().name;
    ASSERT_TRUE(Pump([&] { return Names(guest) == std::vector{name}; }, 5000));
    ASSERT_TRUE(guest->JoinRoom(name));
    // Both sides are awaited: the guest can be inside before the host has heard of it.
    ASSERT_TRUE(Pump([&] { return guest->inRoom() && host->players().size() == 2; }));
    // The game saw a join, nothing of the hop between nodes.
    EXPECT_EQ(guest->room().name, name);
    EXPECT_EQ(guest->redirectsFollowed(), 1U);
    EXPECT_FALSE(guest.recorder->disconnected.has_value());
    // Directly next to each other: no "disconnected", "left" or second "master server" came
    // between the two while the client changed nodes.
    EXPECT_EQ(guest.recorder->IndexOf("joined"), guest.recorder->IndexOf("lobby") + 1);
    // Counted by the node that sent the client on; the players are counted by the node that holds
    // the room.
    EXPECT_EQ(nodes[0].server->clusterStatus().redirects, 1U);
    EXPECT_EQ(nodes[2].server->status().players, 2U);

    // A state stream and a command each way.
    std::int16_t guestObject = guest->Instantiate("Network/NetworkPlayer", {}, {}, {});
    ASSERT_NE(guestObject, 0);
    guest->SetStateWriter(guestObject, [](ValueList& v) { v.emplace_back(std::int32_t{7}); });
    auto statesOf = [](const Peer& p, std::int16_t id) {
        return std::count_if(p.recorder->states.begin(), p.recorder->states.end(),
                             [id](const auto& s) { return s.first == id; });
    };
    // Three states each way show a stream that keeps running on the new connection, not a single
    // message that got through.
    ASSERT_TRUE(
        Pump([&] { return statesOf(guest, hostObject) >= 3 && statesOf(host, guestObject) >= 3; }));
    ASSERT_TRUE(guest->Rpc(guestObject, "Fire", RpcTarget::Others));
    ASSERT_TRUE(host->Rpc(hostObject, "Hit", RpcTarget::Others));
    std::string toHost = "rpc Fire on " + std::to_string(guestObject) + " from " +
                         std::to_string(guest->actorNumber());
    std::string toGuest =
        "rpc Hit on " + std::to_string(hostObject) + " from " + std::to_string(host->actorNumber());
    EXPECT_TRUE(Pump([&] { return host.recorder->Has(toHost) && guest.recorder->Has(toGuest); }));
}

TEST_F(Cluster, ARoomTooNewForTheDirectoryIsJoinedOnItsNode) {
    // A friend joins by name right after the creation, before the next heartbeat could list
    // the room: the name says which node holds it. (Told RoomNotFound before.)
    Peer& guest = Connected(0, "Guest");
    Peer& host = InRoom(2, "Host");
    ASSERT_TRUE(guest->JoinRoom(host->room().name));
    // Also ends on the failure line, so a refused join fails at the next check and not after the
    // full wait.
    ASSERT_TRUE(Pump([&] { return guest->inRoom() || guest.recorder->Has("join failed 1"); }));
    ASSERT_TRUE(guest->inRoom());
    EXPECT_TRUE(Pump([&] { return host->players().size() == 2; }));
    // A name of no live node, or of this node, is still not found.
    for (const char* name : {"n7-room-1", "n1-room-99", "room-1"}) {
        // A new client for each name, since an earlier "join failed 1" in the same recorder would
        // satisfy the check at once.
        Peer& p = Connected(1, name);
        ASSERT_TRUE(p->JoinRoom(name));
        EXPECT_TRUE(Pump([&] { return p.recorder->Has("join failed 1"); })) << name;
    }
}

TEST_F(Cluster, ACreationGoesToTheLeastLoadedNode) {
    InRoom(0, "a");
    InRoom(0, "b");
    InRoom(1, "c");
    // Node 1 holds two rooms, node 2 one, node 3 none: a creation asked of node 1 is made on
    // node 3, once the directory shows the loads (the watcher's full list says it does).
    Peer& watcher = Connected(0, "watcher");
    ASSERT_TRUE(watcher->JoinLobby());
    // The loads reach node 1 by the same directory as the rooms, so creating before this point
    // could be decided on old counts.
    ASSERT_TRUE(Pump([&] { return watcher->roomList().size() == 3; }, 5000));
    ASSERT_TRUE(watcher->LeaveLobby());
    ASSERT_TRUE(watcher->CreateRoom({}));
    ASSERT_TRUE(Pump([&] { return watcher->inRoom(); }));
    EXPECT_TRUE(watcher->room().name.starts_with("n3-")) << watcher->room().name;
    EXPECT_TRUE(watcher.recorder->Has("created"));
    // One hop, straight from node 1 to node 3.
    EXPECT_EQ(watcher->redirectsFollowed(), 1U);
    // Just the new room: the three made before went to the other nodes.
    EXPECT_EQ(nodes[2].server->status().rooms, 1U);
}

TEST_F(Cluster, CreationsOnTwoBusyNodesAreNotSentBackAndForth) {
    // Both nodes make rooms faster than the directory shows them. Each saw its own count live
    // and the other's from the last heartbeat, found the other less loaded, and sent its
    // creations there: one node's to the other and back.
    std::vector<std::string> fromFirst, fromSecond;
    // InRoom() returns as soon as the client is inside, and nothing here waits for the directory,
    // so each creation may be decided on counts that are already old.
    for (int round = 0; round < 4; ++round) {
        fromFirst.push_back(InRoom(0, "a" + std::to_string(round))->room().name);
        fromSecond.push_back(InRoom(1, "b" + std::to_string(round))->room().name);
    }
    auto on = [](const std::vector<std::string>& names, const char* node) {
        return std::count_if(names.begin(), names.end(),
                             [&](const std::string& n) { return n.starts_with(node); });
    };
    // Traffic in one direction is allowed: rooms of the first list on n2 pass as long as none of
    // the second are on n1. Only both at once fail.
    EXPECT_FALSE(on(fromFirst, "n2-") > 0 && on(fromSecond, "n1-") > 0)
        << "sent both ways between nodes 1 and 2";
}

TEST_F(Cluster, AKilledNodesRoomsLeaveTheListWithinFiveSeconds) {
    ClientOptions quick;
    // Short enough that the player on the killed node gives up within the waits below.
    quick.timeoutMs = 2000;
    Peer& doomed = Connected(1, "doomed", quick);
    ASSERT_TRUE(doomed->CreateRoom({}));
    ASSERT_TRUE(Pump([&] { return doomed->inRoom(); }));
    Peer& survivor = InRoom(0, "survivor");
    Peer& lobby = Connected(2, "lobby");
    ASSERT_TRUE(lobby->JoinLobby());
    ASSERT_TRUE(Pump([&] { return lobby->roomList().size() == 2; }, 5000));

    nodes[1].server.reset();  // gone without a word, as a crash
    auto killed = Clock::now();
    // Waits a second longer than the limit checked next, so a removal that is slightly late is
    // reported with its measured time.
    ASSERT_TRUE(Pump([&] { return Names(lobby) == std::vector{survivor->room().name}; }, 6000));
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(5));
    EXPECT_TRUE(Pump([&] { return nodes[0].server->clusterStatus().nodes == 2; }, 2000));
    // The dead node's player is told why.
    ASSERT_TRUE(Pump([&] { return doomed.recorder->disconnected.has_value(); }, 4000));
    // Nothing is left to send a reason, so the client has to conclude this from the silence.
    EXPECT_EQ(*doomed.recorder->disconnected, DisconnectCause::Timeout);
}

TEST_F(Cluster, RoomsOutliveALostRedisAndTheDirectoryComesBackWhole) {
    Peer& a = InRoom(0, "a");
    Peer& b = InRoom(1, "b");
    Peer& c = InRoom(2, "c");
    // Shares a room with `a` on node 1, so that a command can be sent between two players while
    // Redis is down.
    Peer& mate = Connected(0, "mate");
    ASSERT_TRUE(mate->JoinRoom(a->room().name));
    ASSERT_TRUE(Pump([&] { return mate->inRoom() && a->players().size() == 2; }));
    std::int16_t id = a->Instantiate("Network/NetworkPlayer", {}, {}, {});
    Peer& lobby = Connected(2, "lobby");
    ASSERT_TRUE(lobby->JoinLobby());
    std::vector<std::string> all = {a->room().name, b->room().name, c->room().name};
    std::sort(all.begin(), all.end());
    ASSERT_TRUE(Pump([&] { return Names(lobby) == all; }, 5000));

    redis->Stop();
    // The lobby falls back to its own node's rooms; the rooms play on.
    ASSERT_TRUE(Pump([&] { return Names(lobby) == std::vector{c->room().name}; }, 5000));
    ASSERT_TRUE(a->Rpc(id, "During", RpcTarget::Others));
    EXPECT_TRUE(Pump([&] {
        return mate.recorder->Has("rpc During on " + std::to_string(id) + " from " +
                                  std::to_string(a->actorNumber()));
    }));
    // A pump and not a sleep: nodes and clients have to keep exchanging messages, or the
    // connections would time out for a reason that has nothing to do with Redis.
    Pump([] { return false; }, 8000);  // ten seconds without Redis in all
    EXPECT_FALSE(nodes[0].server->clusterStatus().redisReachable);
    for (const Peer* p : {&a, &b, &c, &mate}) {
        EXPECT_TRUE((*p)->inRoom());
        EXPECT_FALSE(p->recorder->disconnected.has_value());
    }

    // Comes back on the same port with no data, so the full list can return only if every node
    // publishes its rooms again.
    ASSERT_TRUE(redis->Start());
    auto back = Clock::now();
    ASSERT_TRUE(Pump([&] { return Names(lobby) == all; }, 6000));
    EXPECT_LT(Clock::now() - back, std::chrono::seconds(5));
    EXPECT_EQ(lobby->roomList().size(), 3U);
    for (const Node& n : nodes) {
        EXPECT_TRUE(n.server->clusterStatus().redisReachable);
        EXPECT_GE(n.server->clusterStatus().heartbeatAgeSeconds, 0);
        // The outage lasted more than eight seconds, so an age below 2 can only come from a
        // heartbeat made after the restart.
        EXPECT_LT(n.server->clusterStatus().heartbeatAgeSeconds, 2);
    }
}

TEST_F(Cluster, ANodeIdAlreadyAliveIsRefused) {
    std::string error;
    // The failed start adds nothing to `nodes`, so Pump() below still runs the first three and
    // then n4.
    EXPECT_FALSE(StartNode("n2", error));
    EXPECT_NE(error.find("node id \"n2\" is already alive"), std::string::npos) << error;
    // A new id joins the cluster.
    ASSERT_TRUE(StartNode("n4", error)) << error;
    EXPECT_TRUE(Pump([&] { return nodes[0].server->clusterStatus().nodes == 4; }));
}

TEST_F(Cluster, DirectoryEntriesThatDoNotParseAreSkippedAndLogged) {
    Peer& host = InRoom(1, "host");
    Peer& lobby = Connected(0, "lobby");
    ASSERT_TRUE(lobby->JoinLobby());
    // Once node 2 has published its room, a damaged node entry and a damaged room beside it.
    ASSERT_TRUE(Pump([&] { return Names(lobby) == std::vector{host->room().name}; }, 5000));
    // The two writes run in order and the second is left out if the first fails. Any failure of
    // redis-cli, not only its absence, skips the test.
    if (!redis->Cli({"SET", "rotorstorm:node:junk", "no address here"}) ||
        !redis->Cli({"HSET", "rotorstorm:rooms:n2", "n2-room-99", "\x01garbage"})) {
        GTEST_SKIP() << "redis-cli is missing: cannot write a damaged entry";
    }
    // Waits for the line about the damaged room; the one about the damaged node is then expected
    // to be there already.
    ASSERT_TRUE(Pump([&] { return Logged(nodes[0], "n2-room-99"); }, 3000));
    EXPECT_TRUE(Logged(nodes[0], "does not parse: rotorstorm:node:junk"));
    // The good entries still stand.
    EXPECT_TRUE(Pump([&] { return Names(lobby) == std::vector{host->room().name}; }, 3000));
    // The junk entry is not counted as a node.
    EXPECT_EQ(nodes[0].server->clusterStatus().nodes, 3U);
}

}  // namespace
}  // namespace service::test
