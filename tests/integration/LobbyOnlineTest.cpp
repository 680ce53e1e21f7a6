// The lobby online, through the real program from the boot scene, headless and driven by
// --input-script: matchmaking against a server on a free loopback port (A makes a Solo room,
// B joins it, C gets a Team room of its own, the rooms nobody may join are passed over), the
// text of each way a connection ends, and a game that hosts its own server when nobody answers.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "service/client/Client.h"
#include "service/server/ServerThread.h"
#include "service/transport/Transport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The lobby's mode chooser at 1280x720: Change mode, a mode's button, START.
constexpr int kSolo = 346;
constexpr int kTeam = 284;

void Click(std::ostringstream& s, int frame, int x, int y) {
    s << frame << " mouse " << x << " " << y << "\n"
      << frame + 1 << " press MouseLeft\n"
      << frame + 2 << " release MouseLeft\n";
}

// A new pilot, then the mode at frame `at` (the lobby is up by frame 150) and START.
std::string StartScript(int modeY, int at = 150, const std::string& before = {}) {
    std::ostringstream s;
    s << "2 text \"Pilot\"\n4 press Return\n5 release Return\n" << before;
    Click(s, at, 170, 510);
    Click(s, at + 5, 640, modeY);
    Click(s, at + 10, 170, 360);
    return s.str();
}

// The play menu's Join by address: the field, the typed address, Join.
std::string JoinByAddress(int at, const std::string& address) {
    std::ostringstream s;
    Click(s, at, 120, 305);
    s << at + 5 << " text \"" << address << "\"\n";
    Click(s, at + 10, 280, 305);
    return s.str();
}

std::shared_ptr<spdlog::logger> Quiet() {
    return std::make_shared<spdlog::logger>("server",
                                            std::make_shared<spdlog::sinks::null_sink_mt>());
}

std::unique_ptr<service::ServerThread> StartServer(service::ServerOptions o = {}) {
    o.bind = "127.0.0.1";
    o.port = 0;
    o.logger = Quiet();
    std::string error;
    auto server = service::ServerThread::Start(o, error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

// What a run's log says it joined: the room's name and its map.
struct Joined {
    std::string room;
    std::string map;
};
std::optional<Joined> JoinedRoom(const std::string& log) {
    static const std::regex kJoined(R"(OnJoinedRoom\(([^,]+), ([^)]*)\))");
    std::smatch m;
    if (!std::regex_search(log, m, kJoined)) {
        return std::nullopt;
    }
    return Joined{m[1], m[2]};
}

class LobbyOnline : public ::testing::Test {
protected:
    // One headless game in a thread of its own, on `server` (empty: the region's).
    struct Game {
        fs::path dir;
        std::thread thread;
        rs_test::ProgramRun run;
        void Wait() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    };
    void Start(Game& g, const std::string& name, const std::string& script, int frames,
               const std::string& extra, bool headless = true) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        g.dir = rs_test::WorkDir("lobby-" + test + "-" + name);
        const fs::path file = g.dir / "script.txt";
        std::ofstream(file) << script;
        const std::string args = std::string(headless ? "--headless --dt 0.02" : "") +
                                 " --frames " + std::to_string(frames) + " --data-dir " +
                                 (g.dir / "data").string() + " --input-script " + file.string() +
                                 " " + extra;
        g.thread = std::thread([&g, args] { g.run = rs_test::Rotorstorm(args, 120); });
    }
    static std::string On(const service::ServerThread& s) {
        return "--server 127.0.0.1:" + std::to_string(s.port());
    }
};

// A client of the test's own that keeps a room open while the games look at the list.
class RoomKeeper {
public:
    RoomKeeper(std::uint16_t port, service::RoomOptions room, bool open = true, bool visible = true)
        : _thread([this, port, room, open, visible] {
              service::Client c;
              c.Connect("127.0.0.1", port);
              bool asked = false;
              bool set = false;
              while (!_stop) {
                  c.Service();
                  if (!asked && c.isConnectedAndReady()) {
                      asked = c.CreateRoom(room);
                  }
                  if (!set && c.inRoom()) {
                      set = true;
                      c.SetRoomOpen(open);
                      c.SetRoomVisible(visible);
                      _ready = true;
                  }
                  std::this_thread::sleep_for(5ms);
              }
              c.Disconnect();
              c.Service();
          }) {}
    ~RoomKeeper() {
        _stop = true;
        _thread.join();
    }
    bool ready() const { return _ready; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<bool> _ready{false};
    std::thread _thread;
};

service::RoomOptions SoloRoom(std::string map, std::uint8_t maxPlayers = 8) {
    service::RoomOptions o;
    o.maxPlayers = maxPlayers;
    service::SetProperty(o.properties, "map", std::move(map));
    service::SetProperty(o.properties, "mode", std::uint8_t{200});
    o.lobbyKeys = {"map", "mode"};
    return o;
}

TEST_F(LobbyOnline, SoloJoinsTheOpenRoomTeamGetsItsOwnAndTheRoomsMapIsPlayed) {
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    // Solo rooms nobody may join: full, closed, invisible, and one on a map this game lacks.
    RoomKeeper full(server->port(), SoloRoom("map_valley", 1));
    RoomKeeper closed(server->port(), SoloRoom("map_valley"), false);
    RoomKeeper hidden(server->port(), SoloRoom("map_valley"), true, false);
    RoomKeeper nowhere(server->port(), SoloRoom("map_nowhere"));
    for (int i = 0;
         i < 400 && !(full.ready() && closed.ready() && hidden.ready() && nowhere.ready()); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(full.ready() && closed.ready() && hidden.ready() && nowhere.ready());

    Game a, b, c;
    // A stays in its room until B and C have matched (about 15 s of the lobby's real time).
    Start(a, "A", StartScript(kSolo), 1000, On(*server));
    std::this_thread::sleep_for(3s);
    Start(b, "B", StartScript(kSolo), 500, On(*server));
    Start(c, "C", StartScript(kTeam), 500, On(*server));
    a.Wait();
    b.Wait();
    c.Wait();
    ASSERT_EQ(a.run.exitCode, 0) << a.run.output;
    ASSERT_EQ(b.run.exitCode, 0) << b.run.output;
    ASSERT_EQ(c.run.exitCode, 0) << c.run.output;

    const auto ja = JoinedRoom(a.run.output);
    const auto jb = JoinedRoom(b.run.output);
    const auto jc = JoinedRoom(c.run.output);
    ASSERT_TRUE(ja && jb && jc) << a.run.output << b.run.output << c.run.output;
    EXPECT_NE(a.run.output.find("CreateAndJoinRoom()"), std::string::npos);
    EXPECT_NE(b.run.output.find("JoinRoom()\n"), std::string::npos) << b.run.output;
    EXPECT_EQ(b.run.output.find("CreateAndJoinRoom()"), std::string::npos);
    EXPECT_NE(c.run.output.find("CreateAndJoinRoom()"), std::string::npos);
    EXPECT_EQ(jb->room, ja->room);
    EXPECT_NE(jc->room, ja->room);
    // The room's map, not one B drew for itself, is loaded on both.
    EXPECT_EQ(jb->map, ja->map);
    for (const Game* g : {&a, &b}) {
        EXPECT_NE(g->run.output.find("scene \"" + ja->map + "\" loaded"), std::string::npos)
            << g->run.output;
    }
    EXPECT_NE(c.run.output.find("scene \"" + jc->map + "\" loaded"), std::string::npos);
}

// The dialog's whole text as the log gives it.
bool Says(const std::string& log, const std::string& text) {
    return log.find(text + "\n") != std::string::npos;
}

TEST_F(LobbyOnline, AFullServerSaysItIsBusy) {
    service::ServerOptions o;
    o.maxConnections = 1;
    auto server = StartServer(o);
    ASSERT_NE(server, nullptr);
    RoomKeeper first(server->port(), SoloRoom("map_valley"));
    for (int i = 0; i < 400 && !first.ready(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    Game g;
    Start(g, "G", StartScript(kSolo), 300, On(*server));
    g.Wait();
    EXPECT_TRUE(Says(g.run.output,
                     "Connection error!\nServer is busy! After try again.\n(MaxConcurrentUsers)"))
        << g.run.output;
}

TEST_F(LobbyOnline, ARoomThatCannotBeMadeShowsTheCodeAndTheServersMessage) {
    // One room at most, taken by a closed one: nothing to join, and no room may be made.
    service::ServerOptions o;
    o.maxRooms = 1;
    auto server = StartServer(o);
    ASSERT_NE(server, nullptr);
    RoomKeeper closed(server->port(), SoloRoom("map_valley"), false);
    for (int i = 0; i < 400 && !closed.ready(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(closed.ready());
    Game g;
    Start(g, "G", StartScript(kSolo), 330, On(*server));
    g.Wait();
    EXPECT_NE(g.run.output.find("CreateAndJoinRoom()"), std::string::npos) << g.run.output;
    EXPECT_NE(g.run.output.find("Room create failed!\n4 : "), std::string::npos) << g.run.output;
    EXPECT_EQ(g.run.output.find("OnJoinedRoom("), std::string::npos);
}

TEST_F(LobbyOnline, AServerThatStopsAsksToCheckTheConnection) {
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    Game g;
    Start(g, "G", StartScript(kSolo), 400, On(*server));
    // The server goes as soon as the lobby is connected (a slower build takes longer to get
    // there), before matchmaking ends.
    for (int i = 0; i < 600 && server->status().connections == 0; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    server->Stop();
    g.Wait();
    EXPECT_TRUE(Says(g.run.output,
                     "Connection error!\nPlease check your internet connection!\n(ServerShutdown)"))
        << g.run.output;
    // Not a room found after the loss: the match was never started online.
    EXPECT_EQ(g.run.output.find("OnJoinedRoom("), std::string::npos);
}

TEST_F(LobbyOnline, AServerOfAnotherVersionIsNamedInTheMessage) {
    // A server that answers every connection with the version refusal.
    std::string error;
    auto host = service::TransportHost::Listen("127.0.0.1", 0, 8, 8192, 8192, error);
    ASSERT_NE(host, nullptr) << error;
    std::atomic<bool> stop{false};
    std::thread refuse([&] {
        while (!stop) {
            service::TransportEvent e;
            if (host->Service(e, 5) && e.type == service::TransportEvent::Type::Connect) {
                host->Disconnect(
                    e.peer, static_cast<std::uint32_t>(service::DisconnectCause::VersionMismatch));
            }
        }
    });
    Game g;
    Start(g, "G", StartScript(kSolo), 300, "--server 127.0.0.1:" + std::to_string(host->port()));
    g.Wait();
    stop = true;
    refuse.join();
    EXPECT_TRUE(
        Says(g.run.output,
             "Connection error!\nPlease check your internet connection!\n(VersionMismatch)"))
        << g.run.output;
}

// A port nothing listens on right now: a server takes a free one and gives it back.
std::uint16_t FreePort() {
    auto probe = StartServer();
    const std::uint16_t port = probe != nullptr ? probe->port() : 0;
    probe.reset();
    return port;
}

TEST_F(LobbyOnline, ARegionCodeNotInTheListIsAnInvalidRegion) {
    Game first;
    Start(first, "make", "2 text \"Pilot\"\n4 press Return\n5 release Return\n", 20, "--offline");
    first.Wait();
    ASSERT_EQ(first.run.exitCode, 0) << first.run.output;
    const fs::path user = first.dir / "data" / "user";
    nlohmann::json record = rs_test::Dump(user);
    record["root"]["serverRegion"] = "atlantis";
    std::ofstream(first.dir / "user.json") << record.dump();
    ASSERT_EQ(rs_test::Tool("rotorstorm-save", "write User " + (first.dir / "user.json").string() +
                                                   " " + user.string())
                  .exitCode,
              0);
    const std::string run =
        rs_test::Rotorstorm("--headless --online --dt 0.02 --frames 150 --data-dir " +
                                (first.dir / "data").string(),
                            60)
            .output;
    EXPECT_TRUE(Says(run, "Connection error!\nInvalid server region!\n(InvalidRegion)")) << run;
    EXPECT_EQ(run.find("hosting"), std::string::npos) << run;
}

// With no server to find, the game hosts the rooms itself; a second game joins by address.
TEST_F(LobbyOnline, AHostedSoloMatchIsJoinedByAddress) {
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Game a, b;
    Start(a, "host", StartScript(kSolo), 900, "--host-port " + std::to_string(port));
    std::this_thread::sleep_for(3s);
    Start(b, "friend", StartScript(kSolo), 450, "--server " + address);
    a.Wait();
    b.Wait();
    ASSERT_EQ(a.run.exitCode, 0) << a.run.output;
    ASSERT_EQ(b.run.exitCode, 0) << b.run.output;
    EXPECT_NE(a.run.output.find("lobby: hosting on 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << a.run.output;
    const auto ja = JoinedRoom(a.run.output);
    const auto jb = JoinedRoom(b.run.output);
    ASSERT_TRUE(ja && jb) << a.run.output << b.run.output;
    EXPECT_EQ(jb->room, ja->room);
    EXPECT_EQ(jb->map, ja->map);
}

TEST_F(LobbyOnline, TheJoinByAddressFieldConnectsToAFriendsHost) {
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Game a, b;
    Start(a, "host", StartScript(kSolo), 900, "--host-port " + std::to_string(port));
    std::this_thread::sleep_for(3s);
    // B's own lobby is online first (its region, or a server of its own), then the friend's.
    Start(b, "friend", StartScript(kSolo, 260, JoinByAddress(150, address)), 550, "--online");
    a.Wait();
    b.Wait();
    ASSERT_EQ(b.run.exitCode, 0) << b.run.output;
    EXPECT_NE(b.run.output.find("OnConnected()::" + address), std::string::npos) << b.run.output;
    const auto ja = JoinedRoom(a.run.output);
    const auto jb = JoinedRoom(b.run.output);
    ASSERT_TRUE(ja && jb) << a.run.output << b.run.output;
    EXPECT_EQ(jb->room, ja->room);
}

// The same in windows, each kept as a screenshot of the countdown with the others counted in
// (test-output/lobby/host.png and friend.png). A screenshot ends its run, so a third player
// (headless) stays on past the friend's: the host's picture is taken while someone is there.
TEST_F(LobbyOnline, WindowsOfAHostedMatch) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const std::string join = "--server 127.0.0.1:" + std::to_string(port);
    const fs::path out = fs::path(RS_TEST_OUTPUT_DIR) / "lobby";
    fs::create_directories(out);
    fs::remove(out / "host.png");
    fs::remove(out / "friend.png");
    const std::string window = "--width 1280 --height 720 --no-vsync --fps 50 --dt 0.02 ";
    Game a, b, c;
    Start(a, "host", StartScript(kSolo), 900,
          window + "--host-port " + std::to_string(port) + " --screenshot " +
              (out / "host.png").string(),
          false);
    std::this_thread::sleep_for(3s);
    Start(b, "friend", StartScript(kSolo), 700,
          window + join + " --screenshot " + (out / "friend.png").string(), false);
    Start(c, "third", StartScript(kSolo), 1000, join);
    a.Wait();
    b.Wait();
    c.Wait();
    const auto ja = JoinedRoom(a.run.output);
    const auto jb = JoinedRoom(b.run.output);
    const auto jc = JoinedRoom(c.run.output);
    ASSERT_TRUE(ja && jb && jc) << a.run.output << b.run.output << c.run.output;
    EXPECT_EQ(jb->room, ja->room);
    EXPECT_EQ(jc->room, ja->room);
    EXPECT_TRUE(fs::exists(out / "host.png"));
    EXPECT_TRUE(fs::exists(out / "friend.png"));
}

}  // namespace
