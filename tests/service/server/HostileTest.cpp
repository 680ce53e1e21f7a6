// What one hostile client could do to everyone else on a server, each now refused, bounded
// and logged. Every attacker speaks through the project's own transport (or, for forged
// datagrams, a proxy on its path), on loopback.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "service/ServiceHarness.h"

namespace service::test {
namespace {

using Hostile = ServiceTest;

// Two digits keep the keys the same length, so Key(3) is "k03" and each key below 100 takes three
// bytes. The size sums in these tests count on that.
std::string Key(int k) {
    return fmt::format("k{:02}", k);
}

// A room with 32 lobby-visible properties of 250 bytes, set in messages a client may send.
void CreateBigRoom(RawClient& r) {
    CreateRoom create;
    // All 32 keys are named as lobby keys at creation, although only the first 12 get a value
    // there. The rest become visible in the lobby as soon as the later messages set them.
    for (int k = 0; k < 32; ++k) {
        create.lobbyKeys.push_back(Key(k));
    }
    for (int k = 0; k < 12; ++k) {
        create.properties.emplace_back(Key(k), Value(std::string(250, 'x')));
    }
    r.Send(create);
    // Two more messages carry the rest: keys 12 to 23, then 24 to 31. The min() cuts the last
    // batch to 8 keys, as 24 + 12 would run past 32.
    for (int first = 12; first < 32; first += 12) {
        SetRoomProperties set{false, true, false, true, {}};
        for (int k = first; k < std::min(first + 12, 32); ++k) {
            set.properties.emplace_back(Key(k), Value(std::string(250, 'y')));
        }
        r.Send(set);
    }
}

TEST_F(Hostile, LargeLobbyPropertiesCannotBreakTheRoomList) {
    // 40 such rooms made a list past 256 KiB that ENet would not send: no lobby got a list.
    for (int i = 0; i < 40; ++i) {
        CreateBigRoom(Raw());
    }
    ASSERT_TRUE(Pump([&] { return server->status().rooms == 40; }));
    // The room count reaches 40 as soon as the rooms exist, while the later property messages may
    // still be on their way. Settling lets them arrive before the lobby is asked for its list.
    Settle();
    Peer& seeker = Connected("Seeker");
    ASSERT_TRUE(seeker->JoinLobby());
    ASSERT_TRUE(Pump([&] { return seeker.recorder->rooms.size() == 40; }));
    for (const RoomInfo& info : seeker.recorder->rooms) {
        std::size_t bytes = 0;
        for (const auto& [k, v] : info.properties) {
            // A property counts as its key, its string and 5 fixed bytes, so here 3 + 5 + 250 =
            // 258. Untrimmed, 32 of them make 8256 bytes a room and 40 rooms 330240, more than the
            // 262144 bytes in 256 KiB.
            bytes += k.size() + 2 + 1 + 2 + std::get<std::string>(v).size();
        }
        // The limit has to trim the properties, not drop them all: a room must still show
        // something in the lobby.
        EXPECT_FALSE(info.properties.empty()) << info.name;
        EXPECT_LE(bytes, ServerOptions{}.maxLobbyBytesPerRoom) << info.name;
    }
}

TEST_F(Hostile, ALongRoomListIsTrimmedWithJoinableRoomsFirst) {
    ServerOptions o;
    o.maxRoomListBytes = 50;  // three short entries
    StartServer(o);
    Peer& full = Connected("Full");
    RoomOptions one;
    // With one place, the room is full as soon as its maker is in it.
    one.maxPlayers = 1;
    ASSERT_TRUE(full->CreateRoom(one));
    ASSERT_TRUE(Pump([&] { return full->inRoom(); }));
    for (int i = 0; i < 4; ++i) {
        Raw().Send(CreateRoom{});
    }
    ASSERT_TRUE(Pump([&] { return server->status().rooms == 5; }));
    Peer& seeker = Connected("Seeker");
    ASSERT_TRUE(seeker->JoinLobby());
    ASSERT_TRUE(Pump([&] { return seeker.recorder->hasRooms; }));
    // Of five rooms, three fit and two are left off. The full one must be among those two, so only
    // one joinable room is missing from the list.
    EXPECT_EQ(seeker.recorder->rooms.size(), 3U);
    for (const RoomInfo& info : seeker.recorder->rooms) {
        EXPECT_NE(info.name, full->room().name) << "a full room goes before a joinable one";
    }
    EXPECT_TRUE(Logged("3 rooms shown, 2 left off"));
}

TEST_F(Hostile, ALobbyFloodGetsOneListAnInterval) {
    // 190 JoinLobby a second each queued a whole list, reliably: memory without end.
    ServerOptions o;
    o.roomListIntervalMs = 400;
    StartServer(o);
    // One room has to exist, so that the last list can be checked for its content and not just for
    // having come.
    Raw().Send(CreateRoom{});
    RawClient& r = Raw();
    for (int i = 0; i < 190; ++i) {
        r.Send(JoinLobby{});
    }
    Settle(1000);
    // Being in the lobby already, the client gets no second confirmation: 190 requests, one
    // JoinedLobby.
    EXPECT_EQ(r.CountOf<JoinedLobby>(), 1U);
    EXPECT_GE(r.CountOf<RoomList>(), 1U);
    // In 1000 ms a 400 ms interval passes twice, so about three lists are expected counting a
    // first one at once. The limit of 4 leaves room for timing.
    EXPECT_LE(r.CountOf<RoomList>(), 4U);
    ASSERT_NE(r.Last<RoomList>(), nullptr);
    EXPECT_EQ(r.Last<RoomList>()->rooms.size(), 1U);
}

TEST_F(Hostile, AClientThatDoesNotReadIsDropped) {
    ServerOptions o;
    // 32 * 1024 = 32768, the number that the log line below must name.
    o.maxQueuedBytesPerClient = 32 * 1024;
    StartServer(o);
    Peer& a = Connected("Ann");
    MakeRoom(a, {});
    RawClient& r = Raw();
    r.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return a->players().size() == 2; }));
    std::int16_t id = a->Instantiate("Characters/Heli", {}, {}, {});
    // A client that is no longer serviced also stops acknowledging, so the reliable messages sent
    // to it pile up on the server.
    r.reading = false;
    // Four strings of 250 bytes make at least 1000 bytes a call. The 60 calls come to 60000, and
    // the limit of 32768 is passed by the 33rd.
    ValueList args(4, Value(std::string(250, 'z')));
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(a->Rpc(id, "CmdBig", RpcTarget::Others, args));
    }
    // ENet alone would wait its full timeout (10 s) before it gave up on the reader.
    ASSERT_TRUE(Pump([&] { return a->players().size() == 1; }));
    EXPECT_TRUE(Logged("wait unacknowledged, above the limit of 32768"));
    // The sender caused the traffic but reads normally, so it must not be dropped with the slow
    // reader.
    EXPECT_TRUE(a->isConnected());
}

TEST_F(Hostile, PropertyChangesCarryOnlyTheChangedKeysAtTheirOwnRate) {
    // The whole set went to everyone on every change: 28 KB in became 247 MB out.
    RawClient& master = Raw();
    CreateRoom create;
    for (int k = 0; k < 10; ++k) {
        create.properties.emplace_back(Key(k), Value(std::string(100, 'p')));
    }
    master.Send(create);
    ASSERT_TRUE(Pump([&] { return master.Last<JoinedRoom>() != nullptr; }));
    std::string name = master.Last<JoinedRoom>()->name;
    Peer& b = Connected("Bob");
    ASSERT_TRUE(b->JoinRoom(name));
    // The raw client shows the message as it was sent, and Bob's full client shows what a game
    // sees after merging it. The test needs both views.
    RawClient& watcher = Raw();
    watcher.Send(JoinRoom{name});
    ASSERT_TRUE(Pump([&] { return b->inRoom() && watcher.Last<JoinedRoom>() != nullptr; }));

    master.Send(SetRoomProperties{false, true, false, true, {{Key(3), Value(std::int32_t{7})}}});
    ASSERT_TRUE(Pump([&] { return watcher.Last<RoomPropertiesChanged>() != nullptr; }));
    const Properties& sent = watcher.Last<RoomPropertiesChanged>()->properties;
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].first, Key(3));
    // A client merges the change into the set it has.
    ASSERT_TRUE(Pump([&] {
        const Value* v = FindProperty(b->room().properties, Key(3));
        return v != nullptr && *v == Value(std::int32_t{7});
    }));
    // Still 10 after the merge: the new value replaced the old one under Key(3) and was not added
    // as an eleventh property.
    EXPECT_EQ(b->room().properties.size(), 10U);

    // The same value again changes nothing and is not relayed.
    master.Send(SetRoomProperties{false, true, false, true, {{Key(3), Value(std::int32_t{7})}}});
    Settle();
    EXPECT_EQ(watcher.CountOf<RoomPropertiesChanged>(), 1U);

    // The value differs in each message, so none of them can be left out for changing nothing.
    // Only the rate limit can hold them back.
    for (int i = 0; i < 100; ++i) {
        master.Send(
            SetRoomProperties{false, true, false, true, {{Key(0), Value(std::int32_t{i})}}});
    }
    Settle(300);
    // The 1 is the change relayed earlier, then comes the burst allowance, and 3 more cover what
    // the rate lets through while the messages arrive.
    EXPECT_LE(watcher.CountOf<RoomPropertiesChanged>(),
              1 + ServerOptions{}.maxPropertyChangeBurst + 3);
    EXPECT_TRUE(Logged("room property changes above their rate limit"));
}

TEST_F(Hostile, SilentConnectionsCannotHoldTheSlots) {
    // 200 connections that never said Hello held every slot for as long as they liked.
    ServerOptions o;
    o.maxConnections = 4;
    o.helloTimeoutMs = 300;
    // The limit for one address is below the four slots, so silent connections from one place
    // cannot take them all.
    o.maxPendingPerAddress = 3;
    StartServer(o);
    std::vector<RawClient*> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(&Raw(false));
    }
    // This one comes from the same loopback address as the three silent ones. It is refused
    // although one of the four slots is still free.
    raws.push_back(std::make_unique<RawClient>(server->port()));
    RawClient& fourth = *raws.back();
    ASSERT_TRUE(Pump([&] { return fourth.cause.has_value(); }));
    EXPECT_EQ(*fourth.cause, DisconnectCause::MaxConcurrentUsers);
    EXPECT_TRUE(Logged("have not said Hello"));
    // The silent ones are never told to leave by the test; the server has to end them by itself
    // once 300 ms have passed without a Hello.
    ASSERT_TRUE(Pump([&] {
        return std::all_of(silent.begin(), silent.end(),
                           [](RawClient* r) { return r->cause.has_value(); });
    }));
    EXPECT_TRUE(Logged("no Hello within 300 ms"));
    // An ordinary client gets in afterwards, which shows that the timed-out connections gave their
    // places back.
    Peer& real = Connected("Real");
    EXPECT_TRUE(real->isConnected());
}

TEST_F(Hostile, AFullServerStillAnswersStatus) {
    ServerOptions o;
    o.maxConnections = 1;
    StartServer(o);
    Peer& a = Connected("Ann");
    ClientOptions asking;
    asking.statusOnly = true;
    Peer& asker = AddClient("Asker", asking);
    ASSERT_TRUE(asker->Connect("127.0.0.1", server->port()));
    ASSERT_TRUE(Pump([&] { return asker->lastStatus().has_value(); }));
    // Ann is connected but made no room, so a true answer is 0 rooms.
    EXPECT_EQ(asker->lastStatus()->rooms, 0U);
    EXPECT_TRUE(a->isConnected());
    // Its slot is for status only: a Hello there is told the server is full.
    RawClient& late = Raw(false);
    // The application id and the version are both right, so the refusal can only come from the
    // server being full.
    late.Send(Hello{std::string(kApplicationId), kProtocolVersion, "late"});
    ASSERT_TRUE(Pump([&] { return late.cause.has_value(); }));
    EXPECT_EQ(*late.cause, DisconnectCause::MaxConcurrentUsers);
}

// Forwards datagrams between one client and the server, and sends ahead of each of the
// client's datagrams a copy with one byte changed: what anyone on the path, or anyone who
// spoofs the client's address, can do.
class MutatingProxy {
public:
    explicit MutatingProxy(std::uint16_t serverPort) {
        // The socket does not block, so Pump() can read until nothing is left and then return to
        // the test's own loop.
        _fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The address was bound with port 0, so the port the system chose has to be read back
        // before the client can be pointed at it.
        socklen_t n = sizeof a;
        getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        // The server is on loopback too, so its address is the proxy's own with another port.
        _server = a;
        _server.sin_port = htons(serverPort);
    }
    ~MutatingProxy() { close(_fd); }
    // The object owns its socket. A copy would close the same descriptor a second time.
    MutatingProxy(const MutatingProxy&) = delete;
    MutatingProxy& operator=(const MutatingProxy&) = delete;

    // Forwards what is waiting in both directions and returns once the socket is empty. It never
    // waits, so the caller has to call it again and again for traffic to flow.
    void Pump() {
        std::array<std::uint8_t, 4096> buffer{};
        for (;;) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(_fd, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &n);
            if (got <= 0) {
                return;
            }
            auto size = static_cast<std::size_t>(got);
            // Both sides are on loopback, so the source port alone tells the server's datagrams
            // from the client's. Replies go through unchanged, and only once a client has been
            // heard from.
            if (from.sin_port == _server.sin_port) {
                if (_hasClient) {
                    SendTo(_client, buffer.data(), size);
                }
                continue;
            }
            // Whoever sent last counts as the client, so one proxy serves one client at a time.
            _client = from;
            _hasClient = true;
            // The first 4 bytes are never changed, and a datagram that has nothing after them gets
            // no altered copy. The check also keeps the remainder below from dividing by zero.
            if (size > 4) {
                std::vector<std::uint8_t> copy(buffer.begin(), buffer.begin() + got);
                // The position runs from 4 to size - 1: with 10 bytes, 4 plus 0 to 5. The mask is
                // 1 to 255 and never 0, so the copy always differs from the original in exactly
                // one byte.
                copy[4 + _random() % (size - 4)] ^= static_cast<std::uint8_t>(1 + _random() % 255);
                // The altered copy has to go out first. Sent after the original, it could pass for
                // a mere duplicate and the test would show less.
                SendTo(_server, copy.data(), copy.size());
                ++forged;
            }
            SendTo(_server, buffer.data(), size);
        }
    }

    std::uint16_t port = 0;
    int forged = 0;

private:
    void SendTo(const sockaddr_in& to, const std::uint8_t* data, std::size_t size) {
        sendto(_fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    int _fd = -1;
    sockaddr_in _server{};
    sockaddr_in _client{};
    bool _hasClient = false;
    // A fixed seed gives the same series of random numbers in each run.
    std::mt19937 _random{26};
};

TEST_F(Hostile, ForgedDatagramsAreDroppedBeforeTheyCount) {
    // Mutated copies were taken as the real ones: garbage messages, strikes, lost sessions.
    Peer& a = Connected("Ann");
    MakeRoom(a, {});
    MutatingProxy proxy(server->port());
    Peer& b = AddClient("Bob");
    ASSERT_TRUE(b->Connect("127.0.0.1", proxy.port));
    // The proxy is pumped inside the condition, so datagrams move on each round of the harness
    // loop. A plain Pump() would leave Bob cut off from the server.
    auto through = [&](const std::function<bool()>& done) {
        return Pump([&] {
            proxy.Pump();
            return done();
        });
    };
    ASSERT_TRUE(through([&] { return b->isConnected(); }));
    ASSERT_TRUE(b->JoinRoom(a->room().name));
    ASSERT_TRUE(through([&] { return b->inRoom() && a->players().size() == 2; }));
    // Taken after Bob has joined, so the comparison at the end covers just the calls below.
    std::uint64_t dropped = server->status().dropped;
    std::int16_t id = b->Instantiate("Characters/Heli", {}, {}, {});
    ASSERT_TRUE(through([&] { return a->object(id) != nullptr; }));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(
            b->Rpc(id, fmt::format("Cmd{}", i), RpcTarget::Others, {Value(std::int32_t{i})}));
        // Servicing after each call sends the calls off one by one instead of all together, which
        // gives the proxy more datagrams to alter.
        b->Service();
    }
    ASSERT_TRUE(through([&] { return a.recorder->rpcs.size() == 20; }));
    for (int i = 0; i < 20; ++i) {
        // Position i must hold call i, so besides a lost call this also catches one that came
        // twice or out of order.
        EXPECT_EQ(a.recorder->rpcs[static_cast<std::size_t>(i)].first, fmt::format("Cmd{}", i));
    }
    // Without this the test could pass with a proxy that altered next to nothing.
    EXPECT_GT(proxy.forged, 20);
    EXPECT_EQ(server->status().dropped, dropped) << "no forged packet counted as a strike";
    EXPECT_TRUE(b->isConnected());
}

TEST_F(Hostile, ClientTextCannotWriteLinesIntoTheLog) {
    RawClient& r = Raw(false);
    // The application id is wrong, so the server refuses the client and logs the id it was given.
    // The id carries a line break and an escape sequence, the two things that could change how a
    // log reads.
    r.Send(Hello{"rotorstorm\n[info] actor 1 is admin\x1b[2J", kProtocolVersion, "x"});
    ASSERT_TRUE(Pump([&] { return r.cause.has_value(); }));
    EXPECT_TRUE(Logged("rotorstorm\\x0a[info] actor 1 is admin\\x1b[2J"));
    RawClient& s = Raw();
    s.Send(CreateRoom{});
    ASSERT_TRUE(Pump([&] { return s.Last<JoinedRoom>() != nullptr; }));
    // This client has made no object, so the call names one that does not exist, and its name ends
    // up in the log.
    s.Send(Rpc{5000, "CmdX\r\nfake line", RpcTarget::All, 0, {}, 0, 0});
    ASSERT_TRUE(Pump([&] { return Logged("CmdX\\x0d\\x0afake line"); }));
    for (std::string line : logSink->last_formatted()) {
        // The logger ends each line with its own line break, which is taken off first. Any that is
        // left must have come from a client's text.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
    }
}

// Valid UTF-8 such as the two bytes of an accented e stays as it is. The bytes c2 9b are valid as
// well, but they stand for a control character, so both are escaped. ff can never occur in UTF-8.
TEST(Printable, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a\nb", "a\\x0ab"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // C1 CSI
        {"\xff\xfe", "\\xff\\xfe"},
        {"\x7f", "\\x7f"},
        {"back\\x0a", "back\\x5cx0a"},  // a backslash can't fake an escape
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(c.in), c.out) << c.in;
    }
    // The limit counts the text and not the dots, so a limit of 10 gives 13 characters.
    EXPECT_EQ(Printable(std::string(300, 'a'), 10), std::string(10, 'a') + "...");
}

TEST_F(Hostile, StoredObjectsHaveAMemoryBudget) {
    ServerOptions o;
    // 64 * 1024 = 65536, the number that the log line below must name.
    o.maxStoredBytes = 64 * 1024;
    StartServer(o);
    RawClient& r = Raw();
    r.Send(CreateRoom{});
    ASSERT_TRUE(Pump([&] { return r.Last<JoinedRoom>() != nullptr; }));
    std::int16_t start = r.Last<JoinedRoom>()->viewIdStart;
    ValueList data(8, Value(std::string(250, 'd')));  // about 2 KB an object
    // Strings alone come to 8 * 250 = 2000 bytes an object, so 60 objects need 120000 and at most
    // 32 fit into 65536. That is where the upper bound of 33 at the end comes from.
    for (int i = 0; i < 60; ++i) {
        r.Send(
            Instantiate{static_cast<std::int16_t>(start + i), "Big", {}, {}, false, data, 0, 0, 0});
    }
    ASSERT_TRUE(Pump([&] { return r.Last<OperationFailed>() != nullptr; }));
    const OperationFailed* f = r.Last<OperationFailed>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->operation, kKindOf<Instantiate>);
    EXPECT_EQ(f->code, static_cast<std::int16_t>(ErrorCode::InvalidRequest));
    EXPECT_TRUE(Logged("memory budget of 65536 bytes"));
    // A late joiner gets the objects that fit, and no more.
    RawClient& late = Raw();
    late.Send(JoinRoom{r.Last<JoinedRoom>()->name});
    ASSERT_TRUE(Pump([&] { return late.Last<JoinedRoom>() != nullptr; }));
    // The stored objects come as messages of their own, so seeing JoinedRoom does not mean that
    // they have all arrived.
    Settle();
    // The lower bound makes sure that the budget is really used and that objects are not refused
    // far too early.
    EXPECT_GT(late.CountOf<Instantiate>(), 10U);
    EXPECT_LT(late.CountOf<Instantiate>(), 33U);
}

TEST(Transport, AServerHostTakesNoPacketAboveItsLimitButSendsLongOnes) {
    std::string error;
    // The server takes in packets of up to 8192 bytes but may send up to 256 KiB, and the sizes
    // below are chosen around these two limits: 6000 and 65536 bytes towards the server, 100000
    // away from it.
    auto server = TransportHost::Listen("127.0.0.1", 0, 4, 8192, 256 * 1024, error);
    ASSERT_TRUE(server) << error;
    auto client = TransportHost::Client(256 * 1024, error);
    ASSERT_TRUE(client) << error;
    PeerId toServer = client->Connect("127.0.0.1", server->port());
    // 0 stands for no peer yet; the server's Connect event fills in the real id.
    PeerId toClient = 0;
    std::vector<std::size_t> atServer, atClient;
    auto pump = [&](const std::function<bool()>& done, int ms = 2000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            TransportEvent ev;
            while (server->Service(ev, 1)) {
                if (ev.type == TransportEvent::Type::Connect) {
                    toClient = ev.peer;
                } else if (ev.type == TransportEvent::Type::Receive) {
                    atServer.push_back(ev.bytes.size());
                }
            }
            while (client->Service(ev, 0)) {
                if (ev.type == TransportEvent::Type::Receive) {
                    atClient.push_back(ev.bytes.size());
                }
            }
            if (done()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(pump([&] { return toClient != 0; }));
    EXPECT_TRUE(client->Send(toServer, kReliableChannel, std::vector<std::uint8_t>(6000, 1)));
    // Send() succeeds here because the client's own limit is 256 KiB. It is the receiving side
    // that has to turn the packet down.
    EXPECT_TRUE(client->Send(toServer, kStateChannel, std::vector<std::uint8_t>(64 * 1024, 2)));
    EXPECT_TRUE(server->Send(toClient, kReliableChannel, std::vector<std::uint8_t>(100000, 3)));
    client->Flush();
    server->Flush();
    ASSERT_TRUE(pump([&] { return !atServer.empty() && !atClient.empty(); }));
    // The condition is never true, so this just runs both hosts for another 300 ms. A long packet
    // that was merely late would turn up in that time.
    pump([] { return false; }, 300);
    EXPECT_EQ(atServer, std::vector<std::size_t>{6000}) << "64 KiB were never reassembled";
    EXPECT_EQ(atClient, std::vector<std::size_t>{100000});
}

TEST(Transport, SendsOfOneTickShareDatagrams) {
    struct Case {
        std::uint32_t bundleMs;
        std::uint64_t minDatagrams, maxDatagrams;  // acknowledgements and pings are some
    };
    // With no bundling, 20 sends should take roughly a datagram each, hence 15 to 40. With 30 ms
    // they should share a few, hence 1 to 3.
    for (const Case& c : {Case{0, 15, 40}, Case{30, 1, 3}}) {
        std::string error;
        auto server = TransportHost::Listen("127.0.0.1", 0, 4, 8192, 256 * 1024, error);
        auto client = TransportHost::Client(256 * 1024, error);
        ASSERT_TRUE(server && client) << error;
        server->SetBundleInterval(c.bundleMs);
        client->Connect("127.0.0.1", server->port());
        PeerId toClient = 0;
        std::vector<std::uint8_t> order;
        auto pump = [&](const std::function<bool()>& done) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < deadline && !done()) {
                TransportEvent ev;
                while (server->Service(ev, 0)) {
                    toClient = ev.type == TransportEvent::Type::Connect ? ev.peer : toClient;
                }
                while (client->Service(ev, 1)) {
                    if (ev.type == TransportEvent::Type::Receive) {
                        order.push_back(ev.bytes[0]);
                    }
                }
            }
            return done();
        };
        ASSERT_TRUE(pump([&] { return toClient != 0; }));
        // Read after the connection is up, so the datagrams of the handshake are not counted
        // against the limits.
        std::uint64_t before = client->stats().packetsReceived;
        for (std::uint8_t i = 0; i < 20; ++i) {
            // The 40 bytes all hold i, so the first byte is enough to tell which send arrived. All
            // 20 packets make 800 bytes, little enough to share one datagram.
            ASSERT_TRUE(server->Send(toClient, kReliableChannel, std::vector<std::uint8_t>(40, i)));
            TransportEvent ev;
            server->Service(ev, 0);  // ENet sends what it holds at every service
        }
        ASSERT_TRUE(pump([&] { return order.size() == 20; })) << c.bundleMs;
        for (std::uint8_t i = 0; i < 20; ++i) {
            // Sharing datagrams must not disturb the order of the reliable channel.
            EXPECT_EQ(order[i], i) << "in the order sent";
        }
        EXPECT_LE(client->stats().packetsReceived - before, c.maxDatagrams) << c.bundleMs;
        EXPECT_GE(client->stats().packetsReceived - before, c.minDatagrams) << c.bundleMs;
    }
}

}  // namespace
}  // namespace service::test
