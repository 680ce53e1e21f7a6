// Online matches of the real program: a server (the library on a thread of this test) on a
// free loopback port and headless `rotorstorm --server` clients, each with its own profile.
// Quick matches (--countdown, --match-seconds) keep each run within a minute of real time.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "engine/render/Texture.h"
#include "service/client/Client.h"
#include "service/server/ServerThread.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class OnlineMatch : public ::testing::Test {
protected:
    void SetUp() override {
        service::ServerOptions o;
        o.bind = "127.0.0.1";
        o.port = 0;
        o.logger = std::make_shared<spdlog::logger>(
            "server", std::make_shared<spdlog::sinks::null_sink_mt>());
        std::string error;
        server = service::ServerThread::Start(o, error);
        ASSERT_NE(server, nullptr) << error;
    }

    struct Client {
        fs::path dir;
        fs::path report;
        std::thread thread;
        rs_test::ProgramRun run;
    };
    // Starts one headless client in a thread of its own; Wait() joins it.
    void Start(Client& c, const std::string& name, const std::string& extra = {},
               int countdown = 14, const std::string& mode = "solo") {
        // Per test: ctest runs the tests of this file side by side, each with an "Ann".
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        c.dir = rs_test::WorkDir("online-" + test + "-" + name);
        c.report = c.dir / "report.json";
        const std::string args = "--headless --server 127.0.0.1:" + std::to_string(server->port()) +
                                 " --mode " + mode + " --countdown " + std::to_string(countdown) +
                                 " --match-seconds 20 --nickname " + name + " --data-dir " +
                                 c.dir.string() + " --report " + c.report.string() + " " + extra;
        c.thread = std::thread([&c, args] { c.run = rs_test::Rotorstorm(args, 120); });
    }
    static json Wait(Client& c) {
        c.thread.join();
        std::ifstream in(c.report);
        json r = json::parse(in, nullptr, false);
        EXPECT_TRUE(r.is_object()) << c.run.output.substr(0, 4000);
        return r;
    }
    // The end table as every client must show it: who, in which order, with what.
    static std::vector<std::string> Rows(const json& report) {
        std::vector<std::string> rows;
        for (const json& row : report["endTable"]) {
            rows.push_back(row["id"].get<std::string>() + " k" + row["kills"].dump() + " h" +
                           row["hits"].dump() + " d" + row["deaths"].dump() + " c" +
                           row["crates"].dump() + " s" + row["score"].dump());
        }
        return rows;
    }
    static int Coins(const fs::path& dir) {
        const json user = rs_test::Dump(dir / "user");
        return user.is_object() ? user["root"].value("coin", -1) : -1;
    }

    std::unique_ptr<service::ServerThread> server;
};

// A client of the raw library that forges what it may not say: damage and kills for others'
// helicopters, the master's announcements, a helicopter for someone else, ownership of objects
// it does not control, and commands with arguments of the wrong types.
void Hostile(std::uint16_t port, std::atomic<bool>& stop, std::atomic<int>& actor,
             std::atomic<int>& forged, std::atomic<int>& claims) {
    service::ClientOptions o;
    o.logger = std::make_shared<spdlog::logger>("hostile",
                                                std::make_shared<spdlog::sinks::null_sink_mt>());
    service::Client c(o);
    c.SetNickname("Mallory");
    c.Connect("127.0.0.1", port);
    bool asked = false;
    bool sent = false;
    bool claimed = false;
    while (!stop) {
        c.Service();
        if (c.isConnectedAndReady() && !c.inRoom() && !asked && c.hasRoomList()) {
            for (const service::RoomInfo& r : c.roomList()) {
                if (r.isOpen) {
                    c.JoinRoom(r.name);
                    asked = true;
                    break;
                }
            }
        } else if (c.isConnectedAndReady() && !c.inRoom() && !c.inLobby() && !asked) {
            c.JoinLobby();
        }
        if (c.inRoom()) {
            actor = c.actorNumber();
            std::vector<std::int16_t> helis;
            std::vector<std::int16_t> commandObjects;
            // The room's own objects that are not items: bots, ground units, the zone.
            std::vector<std::int16_t> roomObjects;
            std::string someone;
            for (std::int16_t id = 1000; id < 2100; ++id) {
                if (const service::NetworkObjectInfo* obj = c.object(id)) {
                    if (obj->prefab.rfind("Characters/heli", 0) == 0 && obj->owner != 0) {
                        helis.push_back(id);
                    }
                    if (obj->owner == 0 && obj->prefab != "Network/NetworkPlayer" &&
                        (obj->prefab.rfind("Characters/", 0) == 0 ||
                         obj->prefab.rfind("Network/", 0) == 0)) {
                        roomObjects.push_back(id);
                    }
                    if (obj->prefab == "Network/NetworkPlayer") {
                        commandObjects.push_back(id);
                    }
                }
            }
            for (const service::Player& p : c.players()) {
                if (p.actor != c.actorNumber()) {
                    someone = p.userId;
                }
            }
            if (!sent && helis.size() >= 2 && commandObjects.size() >= 2) {
                sent = true;
                using service::RpcTarget;
                for (std::int16_t h : helis) {
                    c.Rpc(h, "CmdApplyDamage", RpcTarget::All,
                          {someone, 100000.0f, std::int32_t{0}, service::Vector3{},
                           service::Vector3{}});
                    c.Rpc(h, "CmdWriteKill", RpcTarget::All, {someone, std::int32_t{0}});
                    c.Rpc(h, "CmdApplyDamage", RpcTarget::All, {std::int32_t{5}, 1.0f});
                    c.TransferOwnership(h, c.actorNumber());
                    forged += 4;
                }
                for (std::int16_t n : commandObjects) {
                    c.Rpc(n, "CmdEndGame", RpcTarget::All);
                    c.Rpc(n, "CmdStartTime", RpcTarget::All, {true, std::int32_t{0}});
                    c.Rpc(n, "CmdCreateHeli", RpcTarget::MasterClient,
                          {std::string("heli_bison"), std::int32_t{0}});
                    c.Rpc(n, "CmdGameTime", RpcTarget::All, {std::string("0")});
                    forged += 4;
                }
            }
            // The bots and the zone come at the start: ask for every one of them.
            if (!claimed && roomObjects.size() >= 3) {
                claimed = true;
                for (std::int16_t id : roomObjects) {
                    c.RequestOwnership(id);
                    ++forged;
                    ++claims;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(OnlineMatch, TwoClientsPlayOneSoloMatchAndAHostileOneChangesNothing) {
    Client a;
    Client b;
    Start(a, "Ann");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Start(b, "Bob");
    std::atomic<bool> stop{false};
    std::atomic<int> hostileActor{0};
    std::atomic<int> forged{0};
    std::atomic<int> claims{0};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::thread hostile([&] { Hostile(server->port(), stop, hostileActor, forged, claims); });
    const json ra = Wait(a);
    const json rb = Wait(b);
    stop = true;
    hostile.join();
    ASSERT_EQ(a.run.exitCode, 0) << a.run.output.substr(
        a.run.output.size() - std::min<std::size_t>(4000, a.run.output.size()));
    ASSERT_EQ(b.run.exitCode, 0);
    EXPECT_EQ(ra["room"], rb["room"]) << "the second client joined the first one's room";
    EXPECT_TRUE(ra["master"]);
    EXPECT_FALSE(rb["master"]);
    for (const json* r : {&ra, &rb}) {
        EXPECT_TRUE((*r)["completed"]);
        EXPECT_EQ((*r)["remainingGameTime"], 0) << "ended by the clock, not by a forged end";
    }
    // Both clients show the same end table, row by row, with both players and the bots.
    EXPECT_EQ(Rows(ra), Rows(rb));
    EXPECT_GE(ra["endTable"].size(), 3U);
    int humans = 0;
    for (const json& row : ra["endTable"]) {
        humans += row["bot"].get<bool>() ? 0 : 1;
    }
    EXPECT_EQ(humans, 2) << "the hostile client's forged helicopter request made nothing";
    // Each profile got its own earnings.
    for (const auto& [client, report] : {std::pair{&a, &ra}, std::pair{&b, &rb}}) {
        EXPECT_TRUE((*report)["result"]["credited"]);
        EXPECT_EQ((*report)["result"]["coins"], 10000 + (*report)["result"]["score"].get<int>());
        EXPECT_EQ(Coins(client->dir), (*report)["result"]["coins"].get<int>());
    }
    // Every forged message was refused, and the ones that reached a client were logged with
    // the sender.
    ASSERT_GT(forged.load(), 0) << "the hostile client found the helicopters";
    const std::string who = "actor " + std::to_string(hostileActor.load());
    const std::string player = "player " + std::to_string(hostileActor.load());
    EXPECT_NE(a.run.output.find("CmdApplyDamage from " + who + " ignored"), std::string::npos);
    EXPECT_NE(a.run.output.find("CmdWriteKill from " + who + " ignored"), std::string::npos);
    EXPECT_NE(a.run.output.find("CmdEndGame from " + player), std::string::npos);
    EXPECT_NE(b.run.output.find("CmdEndGame from " + player), std::string::npos);
    EXPECT_NE(a.run.output.find("CmdCreateHeli from " + player), std::string::npos);
    EXPECT_NE(a.run.output.find("command CmdGameTime for view"), std::string::npos);
    // The bots and the zone stayed the room's: the master refused each claim and said whose.
    ASSERT_GT(claims.load(), 0) << "the hostile client found the bots and the zone";
    EXPECT_NE(a.run.output.find("from " + player + " refused: not an item"), std::string::npos);
    for (const json* r : {&ra, &rb}) {
        for (const json& row : (*r)["endTable"]) {
            EXPECT_NE(row.value("owner", 0), hostileActor.load()) << row.dump();
        }
    }
}

// A copy of the assets for a duel: the valley's first two Solo pads (the first goes to the
// master, who asks first, the second to the next player) stand 40 m apart on the flat apron
// south of the Red base, nose to nose, each with its gun crate beside it as on every pad; the
// Red base's guns, ground units and the four bots above it, which would join in from a few
// hundred metres, are left out. The other pads' bots still fill the room.
fs::path DuelAssets(const fs::path& dir) {
    const fs::path assets = dir / "assets";
    fs::remove_all(assets);
    fs::copy(fs::path(RS_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    const fs::path scene = assets / "scenes" / "map_valley.json";
    std::string text;
    {
        std::ifstream in(scene, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace(R"("name": "Pad 11", "position": [363.55, 89.33, 877.69], "rotation": [0, 202.5, 0])",
            R"("name": "Pad 11", "position": [-60.0, 25.6, -1120.0], "rotation": [0, 90.0, 0])");
    replace(R"("name": "Pad 12", "position": [877.69, 44.42, 363.55], "rotation": [0, 247.5, 0])",
            R"("name": "Pad 12", "position": [-20.0, 25.6, -1120.0], "rotation": [0, 270.0, 0])");
    for (const char* name : {"Bot 31", "Bot 32", "Bot 33", "Bot 34", "Base AA 51", "Base AA 52",
                             "Base AA 53", "Base unit 56", "Base unit 57"}) {
        const std::size_t at = text.find(std::string("{\"name\": \"") + name + "\"");
        if (at == std::string::npos) {
            ADD_FAILURE() << name;
            continue;
        }
        const std::size_t end = text.find('\n', at);
        text.erase(at, end + 1 - at);
    }
    std::ofstream(scene, std::ios::binary) << text;
    return assets;
}

// The kills every client wrote down, in order.
std::vector<std::string> Kills(const json& report) {
    std::vector<std::string> kills;
    for (const json& k : report["killBoard"]) {
        kills.push_back(k["killer"].get<std::string>() + " > " + k["victim"].get<std::string>());
    }
    return kills;
}

std::string RowOf(const json& report, const std::string& name, const char* field) {
    for (const json& row : report["endTable"]) {
        if (row["name"] == name) {
            return row[field].dump();
        }
    }
    return "<no row " + name + ">";
}

TEST_F(OnlineMatch, AShootsDownBAndBothClientsAgreeOnTheKill) {
    const fs::path dir = rs_test::WorkDir("online-duel");
    fs::path assets;
    ASSERT_NO_FATAL_FAILURE(assets = DuelAssets(dir));
    // Ann lowers her sights onto Bob's pad and holds the trigger from before the start to the
    // end: her gun is mounted from the crate as the match starts.
    const fs::path script = rs_test::WriteScript(dir, "100 mouseby 0 -60\n100 press MouseLeft\n");
    const std::string common = "--seed 7 --assets " + assets.string();
    Client a;
    Client b;
    Start(a, "Ann", common + " --input-script " + script.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Start(b, "Bob", common);
    const json ra = Wait(a);
    const json rb = Wait(b);
    ASSERT_EQ(a.run.exitCode, 0) << a.run.output.substr(
        a.run.output.size() - std::min<std::size_t>(4000, a.run.output.size()));
    ASSERT_EQ(b.run.exitCode, 0);
    ASSERT_EQ(ra["room"], rb["room"]);
    std::string ann;
    std::string bob;
    for (const json& row : ra["endTable"]) {
        if (row["name"] == "Ann") {
            ann = row["id"].get<std::string>();
        } else if (row["name"] == "Bob") {
            bob = row["id"].get<std::string>();
        }
    }
    ASSERT_FALSE(ann.empty());
    ASSERT_FALSE(bob.empty());
    // Both wrote down Ann's kill of Bob, and the same kills in the same order.
    const std::vector<std::string> kills = Kills(ra);
    EXPECT_NE(std::find(kills.begin(), kills.end(), ann + " > " + bob), kills.end())
        << ra["killBoard"].dump();
    EXPECT_EQ(Kills(rb), kills);
    for (const json* r : {&ra, &rb}) {
        EXPECT_GE(std::stoi(RowOf(*r, "Ann", "kills")), 1) << (*r)["endTable"].dump();
        EXPECT_GE(std::stoi(RowOf(*r, "Bob", "deaths")), 1);
    }
    EXPECT_EQ(Rows(ra), Rows(rb));
}

// The room's objects as a client holds them: id, resource path, owner and state.
std::vector<std::string> Objects(const json& report) {
    std::vector<std::string> objects;
    for (const json& o : report["objects"]) {
        objects.push_back(o["viewId"].dump() + " " + o["path"].get<std::string>() + " owner " +
                          o["owner"].dump() + " alive " + o.value("alive", json()).dump() +
                          " visible " + o.value("visible", json()).dump() + " holder " +
                          o.value("holder", json()).dump());
    }
    return objects;
}

TEST_F(OnlineMatch, ALateJoinerSeesTheRoomsObjectsAsTheOthersDo) {
    // A long countdown: Cat comes in well before the room closes at 10 s left.
    Client a;
    Client b;
    Client c;
    Start(a, "Ann", {}, 22);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Start(b, "Bob", {}, 22);
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    Start(c, "Cat", {}, 22);
    const json ra = Wait(a);
    const json rb = Wait(b);
    const json rc = Wait(c);
    ASSERT_EQ(a.run.exitCode, 0);
    ASSERT_EQ(b.run.exitCode, 0);
    ASSERT_EQ(c.run.exitCode, 0) << c.run.output.substr(0, 4000);
    EXPECT_EQ(rc["room"], ra["room"]) << "Cat joined the open room";
    int helis = 0;
    int bots = 0;
    for (const json& row : rc["endTable"]) {
        (row["bot"].get<bool>() ? bots : helis) += 1;
    }
    EXPECT_EQ(helis, 3);
    EXPECT_GT(bots, 0);
    EXPECT_GT(rc["objects"].size(), 10U);
    EXPECT_EQ(Objects(rc), Objects(ra));
    EXPECT_EQ(Objects(rb), Objects(ra));
}

TEST_F(OnlineMatch, WhenTheMasterLeavesTheOtherTakesOverAndEndsTheMatch) {
    Client a;
    Client b;
    Start(a, "Ann", "--leave-after 6");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Start(b, "Bob");
    const json ra = Wait(a);
    const json rb = Wait(b);
    ASSERT_EQ(a.run.exitCode, 0);
    ASSERT_EQ(b.run.exitCode, 0) << b.run.output.substr(
        b.run.output.size() - std::min<std::size_t>(4000, b.run.output.size()));
    EXPECT_TRUE(ra["left"]);
    EXPECT_EQ(rb["masterSwitches"], json::array({rb["actor"]}));
    EXPECT_TRUE(rb["master"]);
    // The clock went on from where the old master left it, within a second.
    const double played = rb["secondsPlayedAtMasterSwitch"].get<double>();
    const int shown = rb["clockAtMasterSwitch"].get<int>();
    EXPECT_NEAR(shown, rb["matchSeconds"].get<int>() - played, 1.5);
    EXPECT_TRUE(rb["completed"]);
    EXPECT_EQ(rb["remainingGameTime"], 0);
    EXPECT_GE(rb["endTable"].size(), 2U) << "the bots played on to the end";
    EXPECT_TRUE(rb["result"]["credited"]);
}

TEST_F(OnlineMatch, FourClientsPlayOneTeamMatchWithTheBotsFillingTheRoom) {
    std::array<Client, 4> clients;
    const char* names[] = {"Ann", "Bob", "Cat", "Dan"};
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Start(clients[i], names[i], {}, 16, "team");
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1500 : 300));
    }
    std::vector<json> reports;
    for (Client& c : clients) {
        reports.push_back(Wait(c));
        ASSERT_EQ(c.run.exitCode, 0);
    }
    int bots = 0;
    std::set<std::string> teams;
    for (const json& row : reports[0]["endTable"]) {
        bots += row["bot"].get<bool>() ? 1 : 0;
        if (!row["team"].is_null()) {
            teams.insert(row["team"].get<std::string>());
        }
    }
    EXPECT_GT(bots, 0) << "the pads nobody took have bots";
    EXPECT_EQ(teams.size(), 2U);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(reports[i]["room"], reports[0]["room"]);
        EXPECT_TRUE(reports[i]["completed"]);
        EXPECT_EQ(Rows(reports[i]), Rows(reports[0]));
        EXPECT_TRUE(reports[i]["result"]["credited"]);
        EXPECT_EQ(Coins(clients[i].dir), reports[i]["result"]["coins"].get<int>());
    }
}

// Client A in a window turns its camera towards client B's pad during the countdown: B's
// helicopter shows there under its name, in the colour of a player without a team. The
// screenshot stays in the test output (online/a-sees-b.png).
TEST_F(OnlineMatch, AWindowedClientSeesTheOtherHelicopterWithItsName) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    Client b;
    Start(b, "Bob", {}, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const fs::path dir = rs_test::WorkDir("online-window");
    std::string turn;
    for (int frame = 150; frame < 270; ++frame) {
        turn += std::to_string(frame) + " mouseby -25 0\n";
    }
    const fs::path script = rs_test::WriteScript(dir, turn);
    const fs::path png = fs::path(RS_TEST_OUTPUT_DIR) / "online" / "a-sees-b.png";
    fs::create_directories(png.parent_path());
    fs::remove(png);
    const rs_test::ProgramRun a = rs_test::Rotorstorm(
        "--server 127.0.0.1:" + std::to_string(server->port()) +
            " --mode solo --nickname Ann --no-vsync --width 1280 --height 720 --frames 400"
            // A fixed step (the run keeps to the server's clock itself): frame 400 is the same
            // moment of the countdown however busy the machine is.
            " --dt 0.0166667"
            " --data-dir " +
            dir.string() + " --input-script " + script.string() + " --screenshot " + png.string(),
        90);
    Wait(b);
    ASSERT_TRUE(fs::exists(png)) << a.output.substr(0, 4000);
    const auto shot = engine::Texture::Load(png.string());
    ASSERT_FALSE(shot->isPlaceholder());
    // The name label and its arrow: orange in the left half, about the horizon (rows count
    // from the bottom).
    int orange = 0;
    for (int y = shot->height() * 3 / 10; y < shot->height() * 13 / 20; ++y) {
        for (int x = 0; x < shot->width() / 2; ++x) {
            const engine::Color c = shot->GetPixel(x, y);
            orange += c.r > 0.85f && c.g > 0.45f && c.g < 0.75f && c.b < 0.3f ? 1 : 0;
        }
    }
    EXPECT_GT(orange, 20) << "B's name over its helicopter, in " << png;
}

}  // namespace

namespace {

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Two hosts of the test's own: network namespaces joined by a veth pair, the server's side at
// 10.78.0.1 and a client's at 10.78.0.2. Needs root, iproute2 and nftables; `why` says what is
// missing when they are not there.
class TwoHosts {
public:
    explicit TwoHosts(const std::string& tag) {
        const std::string id = std::to_string(::getpid() % 100000) + tag;
        server = "rs-s" + id;
        client = "rs-c" + id;
        if (::geteuid() != 0) {
            why = "network namespaces need root";
            return;
        }
        if (Shell("command -v ip") != 0 || Shell("command -v nft") != 0) {
            why = "needs iproute2 and nftables (scripts/packages.txt)";
            return;
        }
        const std::string vs = "rsv" + id + "s";
        const std::string vc = "rsv" + id + "c";
        const char* steps[] = {"ip netns add S",
                               "ip netns add C",
                               "ip link add VS type veth peer name VC",
                               "ip link set VS netns S",
                               "ip link set VC netns C",
                               "ip -n S addr add 10.78.0.1/24 dev VS",
                               "ip -n C addr add 10.78.0.2/24 dev VC",
                               "ip -n S link set VS up",
                               "ip -n C link set VC up",
                               "ip -n S link set lo up",
                               "ip -n C link set lo up"};
        for (const char* step : steps) {
            std::string cmd = step;
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"VS", vs},
                                           {"VC", vc},
                                           {" S", " " + server},
                                           {" C", " " + client}}) {
                for (std::size_t at = cmd.find(from); at != std::string::npos;
                     at = cmd.find(from, at + to.size())) {
                    cmd.replace(at, from.size(), to);
                }
            }
            if (Shell(cmd) != 0) {
                why = "could not set up the namespaces (" + cmd + ")";
                return;
            }
        }
        ok = true;
    }
    ~TwoHosts() {
        Shell("ip netns del " + server);
        Shell("ip netns del " + client);
    }
    TwoHosts(const TwoHosts&) = delete;
    TwoHosts& operator=(const TwoHosts&) = delete;

    // nftables rules on the client's host, both ways (`verdict`: what every packet meets).
    bool Filter(const std::string& verdict) const {
        const std::string nft = "ip netns exec " + client + " nft ";
        return Shell(nft + "add table inet rs") == 0 &&
               Shell(nft + "'add chain inet rs in { type filter hook input priority 0; }'") == 0 &&
               Shell(nft + "'add chain inet rs out { type filter hook output priority 0; }'") ==
                   0 &&
               Shell(nft + "'add rule inet rs in " + verdict + "'") == 0 &&
               Shell(nft + "'add rule inet rs out " + verdict + "'") == 0;
    }

    std::string server;
    std::string client;
    bool ok = false;
    std::string why;
};

struct HostRun {
    std::thread thread;
    rs_test::ProgramRun run;
};

// When the log line holding `text` was written, in seconds of the system clock (the log
// writes local time to the millisecond); 0 when there is no such line.
double LoggedAt(const std::string& log, const std::string& text) {
    const std::size_t at = log.find(text);
    const std::size_t line = at == std::string::npos ? std::string::npos : log.rfind('\n', at);
    const std::size_t open = log.find('[', line == std::string::npos ? 0 : line);
    if (at == std::string::npos || open == std::string::npos || open > at) {
        return 0.0;
    }
    std::tm tm{};
    int millis = 0;
    std::istringstream in(log.substr(open + 1, 23));
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    in.ignore(1);
    in >> millis;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) + millis / 1000.0;
}

// `program` of the build with `arguments`, inside namespace `ns`, stopped after `seconds`.
void RunIn(HostRun& r, const std::string& ns, const std::string& program,
           const std::string& arguments, int seconds) {
    const std::string command = "ip netns exec " + ns + " timeout " + std::to_string(seconds) +
                                " " + (rs_test::BuildDir() / "bin" / program).string() + " " +
                                arguments + " 2>&1";
    r.thread = std::thread([&r, command] {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe != nullptr) {
            std::array<char, 4096> buffer{};
            while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
                r.run.output.append(buffer.data(), n);
            }
            const int status = pclose(pipe);
            r.run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    });
}

std::string Client(const std::string& name, const fs::path& dir, const std::string& host) {
    return "--headless --server " + host + ":5055 --mode solo --countdown 12 --match-seconds 30" +
           " --nickname " + name + " --data-dir " + (dir / name).string() + " --report " +
           (dir / name / "report.json").string();
}

json ReportOf(const fs::path& dir, const std::string& name) {
    std::ifstream in(dir / name / "report.json");
    return json::parse(in, nullptr, false);
}

// A server on the first host and two clients: Ann beside it, Bob on the other host, whose
// link meets `verdict` from `after` seconds after his start on (`verdict` empty: never).
struct FaultRun {
    HostRun server, ann, bob;
    std::chrono::system_clock::time_point filtered;
    json ra, rb;
};

void PlayOverTheLink(const TwoHosts& hosts, const std::string& test, const std::string& verdict,
                     int after, FaultRun& f) {
    const fs::path dir = rs_test::WorkDir("online-" + test);
    fs::create_directories(dir / "Ann");
    fs::create_directories(dir / "Bob");
    RunIn(f.server, hosts.server, "rotorstorm-server", "--port 5055", 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RunIn(f.ann, hosts.server, "rotorstorm", Client("Ann", dir, "127.0.0.1"), 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    RunIn(f.bob, hosts.client, "rotorstorm", Client("Bob", dir, "10.78.0.1"), 80);
    if (!verdict.empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(after));
        EXPECT_TRUE(hosts.Filter(verdict)) << verdict;
        f.filtered = std::chrono::system_clock::now();
    }
    f.ann.thread.join();
    f.bob.thread.join();
    Shell("ip netns pids " + hosts.server + " | xargs -r kill");
    f.server.thread.join();
    f.ra = ReportOf(dir, "Ann");
    f.rb = ReportOf(dir, "Bob");
}

TEST(OnlineFaults, AClientWhoseLinkDropsIsToldAndLeavesWithinTheTimeout) {
    const TwoHosts hosts("d");
    if (!hosts.ok) {
        GTEST_SKIP() << hosts.why;
    }
    FaultRun f;
    // 20 s after Bob's start the match (12 s of countdown) is on.
    PlayOverTheLink(hosts, "link-drop", "drop", 20, f);
    ASSERT_TRUE(f.rb.is_object()) << f.bob.run.output.substr(0, 4000);
    EXPECT_TRUE(f.rb["started"]);
    EXPECT_EQ(f.rb["disconnected"], "Timeout");
    EXPECT_NE(f.bob.run.output.find("Connection error! Timeout"), std::string::npos);
    EXPECT_EQ(f.bob.run.exitCode, 1) << "the run says the connection was lost";
    // The client's timeout is 10 s of silence; the transport notices it at its next resend of
    // an unanswered message after that, which backs off: 13 to 18 s after the drop here (the
    // log's clock: the run's own shutdown after the message takes a while more).
    const double took = LoggedAt(f.bob.run.output, "Connection error! Timeout") -
                        std::chrono::duration<double>(f.filtered.time_since_epoch()).count();
    EXPECT_LE(took, 20.0) << f.bob.run.output.substr(
        f.bob.run.output.size() - std::min<std::size_t>(3000, f.bob.run.output.size()));
    EXPECT_GE(took, 9.0) << "it waited for the timeout, it did not give up at the first loss";
    // The others play on to the end.
    EXPECT_EQ(f.ann.run.exitCode, 0) << f.ann.run.output.substr(0, 4000);
    EXPECT_TRUE(f.ra["completed"]);
}

TEST(OnlineFaults, OverALossyLinkTheRemoteHelicoptersStillMoveSmoothly) {
    const TwoHosts hosts("l");
    if (!hosts.ok) {
        GTEST_SKIP() << hosts.why;
    }
    FaultRun clean;
    PlayOverTheLink(hosts, "link-clean", "", 0, clean);
    FaultRun lossy;
    PlayOverTheLink(hosts, "link-lossy", "numgen random mod 100 < 5 drop", 1, lossy);
    ASSERT_TRUE(clean.rb.is_object());
    ASSERT_TRUE(lossy.rb.is_object()) << lossy.bob.run.output.substr(0, 4000);
    EXPECT_EQ(lossy.bob.run.exitCode, 0);
    EXPECT_TRUE(lossy.rb["completed"]);
    ASSERT_GT(lossy.rb["remoteSteps"].get<int>(), 100) << "Bob watched the bots fly";
    const double cleanStep = clean.rb["remoteMaxStep"].get<double>();
    const double lossyStep = lossy.rb["remoteMaxStep"].get<double>();
    std::printf("largest step of a remote helicopter in a frame: %.2f m clean, %.2f m lossy\n",
                cleanStep, lossyStep);
    EXPECT_LE(lossyStep, 2.0 * cleanStep + 0.5);
}

}  // namespace
