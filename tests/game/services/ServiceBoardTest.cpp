// The game's board client against a real server on loopback: the sign-in file, what happens
// to a damaged one, the scores refused before they leave, and the board panel's text.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/services/Board.h"
#include "game/services/ServiceBoard.h"
#include "service/server/BoardStore.h"
#include "service/server/Server.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Runs a real server with an SQLite store in a directory of its own. Neither side moves by itself
// as far as a test is concerned: Pump turns the server and one client by hand from the test's
// thread, so whatever depends on an answer has to wait inside Pump.
class ServiceBoard : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a directory named after itself, emptied first, so no secret file or score
        // from an earlier run can sign in or be ranked.
        dir = fs::path(RS_TEST_OUTPUT_DIR) / "service-board" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        service::ServerOptions o;
        o.bind = "127.0.0.1";
        // Port 0 lets the system pick a free port, which Connect then reads back from the server.
        // Test runs side by side therefore don't collide.
        o.port = 0;
        o.logger = std::make_shared<spdlog::logger>(
            "server", std::make_shared<spdlog::sinks::null_sink_mt>());
        std::string error;
        o.boards = service::OpenSqliteBoardStore((dir / "boards.sqlite").string(), error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `server`
        // without checking it.
        ASSERT_TRUE(o.boards) << error;
        server = service::Server::Start(o, error);
        ASSERT_TRUE(server) << error;
    }

    // The board is built on a reference to the client, so it is declared second and destroyed
    // first. Moving a Player moves only the two pointers; the client stays where it is and the
    // reference holds.
    struct Player {
        std::unique_ptr<service::Client> client;
        std::unique_ptr<ServiceBoardClient> board;
    };
    Player Connect(const std::string& name) {
        service::ClientOptions o;
        o.logger = std::make_shared<spdlog::logger>(
            "client", std::make_shared<spdlog::sinks::null_sink_mt>());
        Player p{std::make_unique<service::Client>(o), nullptr};
        p.client->SetNickname(name);
        // Every player of one test is given the same secret file, so a second Connect finds the
        // account the first one left there.
        p.board = std::make_unique<ServiceBoardClient>(*p.client, secret().string());
        p.client->Connect("127.0.0.1", server->port());
        return p;
    }
    // Turns both sides until `done` holds, or gives up after three seconds of real time. `done` is
    // checked only after a turn, so the client is serviced at least once even if the condition was
    // already met. A false return lets the caller fail instead of hanging.
    bool Pump(Player& p, const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            server->Poll(1);
            p.client->Service();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    fs::path secret() const { return dir / "board-secret.json"; }
    static nlohmann::json Read(const fs::path& p) {
        std::ifstream in(p);
        // Parsing without exceptions turns a missing or broken file into a discarded value, for
        // which is_object() is false.
        return nlohmann::json::parse(in, nullptr, false);
    }

    fs::path dir;
    std::unique_ptr<service::Server> server;
};

TEST_F(ServiceBoard, TheFirstSignInKeepsTheSecretForTheUserOnlyAndTheNextUsesIt) {
    std::string playerId;
    {
        // The inner scope destroys the first client before the second one signs in, so only the
        // file carries the account over.
        Player p = Connect("Ann");
        p.board->Authenticate();  // before the welcome: it waits for the connection
        ASSERT_TRUE(Pump(p, [&] { return p.board->isAuthenticated(); }));
        struct stat st {};
        ASSERT_EQ(stat(secret().c_str(), &st), 0);
        // The mask drops the file type bits. What remains must be exactly read and write for the
        // owner, with nothing for the group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const nlohmann::json j = Read(secret());
        playerId = j.value("playerId", "");
        EXPECT_EQ(j.value("secret", "").size(), 64u);
    }
    // The whole file is compared as text, so a changed id or a changed secret would both be
    // noticed.
    const std::string before = Read(secret()).dump();
    Player again = Connect("Ann");
    again.board->Authenticate();
    ASSERT_TRUE(Pump(again, [&] { return again.board->isAuthenticated(); }));
    EXPECT_EQ(Read(secret()).dump(), before) << "signed in with the kept secret, not a new one";
    EXPECT_FALSE(playerId.empty());
}

TEST_F(ServiceBoard, ADamagedSecretFileIsKeptAsideAndANewAccountIsMade) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the client reads it. It breaks off inside a string and cannot be parsed as JSON.
    std::ofstream(secret()) << "{\"playerId\": \"p-12";
    Player p = Connect("Ann");
    p.board->Authenticate();
    ASSERT_TRUE(Pump(p, [&] { return p.board->isAuthenticated(); }));
    // The damaged text is kept under the same name with ".damaged" added. It has no line break, so
    // one getline reads all of it.
    std::ifstream aside(secret().string() + ".damaged");
    std::string kept;
    std::getline(aside, kept);
    EXPECT_EQ(kept, "{\"playerId\": \"p-12");
    // The secret file itself must hold a whole object again, written for the new account.
    EXPECT_TRUE(Read(secret()).is_object());
}

TEST_F(ServiceBoard, AScoreTheServerRefusesAnswersNotTakenAndAQueryOpensThePage) {
    Player p = Connect("Ann");
    p.board->Authenticate();
    ASSERT_TRUE(Pump(p, [&] { return p.board->isAuthenticated(); }));
    std::vector<bool> answers;
    // No Solo match of Ann's has ended: the server refuses it.
    p.board->ReportScore(LeaderboardIds::leaderboard_solo_war, 50,
                         [&](bool ok) { answers.push_back(ok); });
    // No match was played for this mode either, yet the server takes the score. The answers are
    // compared in the order the scores were sent: false for Solo, then true for this one.
    p.board->ReportScore(LeaderboardIds::leaderboard_heli_run, 900,
                         [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(Pump(p, [&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    std::vector<service::BoardPage> pages;
    // Set before the request, so the page has somewhere to go when a later Pump brings it in.
    p.board->onPage = [&](const service::BoardPage& page) { pages.push_back(page); };
    p.board->ShowBoard(LeaderboardIds::leaderboard_heli_run);
    ASSERT_TRUE(Pump(p, [&] { return !pages.empty(); }));
    // The name is the nickname given in Connect. The last line reads as own rank, number of ranked
    // players and own score: 1 of 1, 900.
    EXPECT_EQ(BoardPanelText(pages[0]), "High Score\n1. Ann  900\nYou: 1 of 1, 900");
}

// What the board takes: only a score a board can hold, refused before it leaves the game.
struct RecordingBoard : BoardClient {
    std::vector<std::int32_t> reported;
    bool isAuthenticated() const override { return true; }
    void Authenticate() override {}
    void ReportScore(std::string_view, std::int32_t score,
                     std::function<void(bool)> done) override {
        // Records the score and answers within the call, so the test needs no server and no
        // pumping.
        reported.push_back(score);
        if (done) {
            done(true);
        }
    }
    void ShowBoard(std::string_view) override {}
};

TEST(BoardScores, ANegativeScoreIsRefusedBeforeItIsPosted) {
    RecordingBoard fake;
    // Board keeps this plain pointer for the whole process. It is set back to null before `fake`
    // goes out of scope, which also leaves later tests offline.
    Board::SetClient(&fake);
    Board::PostScore(GameMode::Solo, -1, nullptr);
    Board::PostScore(GameMode::Solo, std::numeric_limits<std::int32_t>::min(), nullptr);
    Board::PostScore(GameMode::Solo, 0, nullptr);
    Board::PostScore(GameMode::Team, std::numeric_limits<std::int32_t>::max(), nullptr);
    Board::SetClient(nullptr);
    // Of the four posts only two arrive: 0, the lowest score allowed, and 2147483647, the highest.
    EXPECT_EQ(fake.reported,
              (std::vector<std::int32_t>{0, std::numeric_limits<std::int32_t>::max()}));
    // The scores are 64 bits wide so that values outside 32 bits can be tried. Narrowed first,
    // -2147483649 would wrap to 2147483647 and look postable, so the range has to be checked on
    // the wide value.
    struct Case {
        std::int64_t score;
        bool postable;
    };
    for (const Case& c : std::vector<Case>{{-1, false},
                                           {0, true},
                                           {2147483647LL, true},
                                           {2147483648LL, false},
                                           {-2147483649LL, false}}) {
        EXPECT_EQ(Board::IsPostableScore(c.score), c.postable) << c.score;
    }
}

TEST(BoardPanel, ShowsTheModesNameTheTopAndTheOwnRank) {
    service::BoardPage page;
    page.mode = static_cast<std::uint8_t>(service::BoardMode::Solo);
    page.entries = {{1, "Bob", 220}, {2, "Ann", 183}};
    // The own rank and score are fields of the page, not looked up among the entries, so a player
    // below the listed top can still be shown.
    page.ownRank = 2;
    page.ownScore = 183;
    page.total = 2;
    EXPECT_EQ(BoardPanelText(page), "Solo War\n1. Bob  220\n2. Ann  183\nYou: 2 of 2, 183");
    // With no entries and no own rank set, both parts of the text fall back to their own wording.
    service::BoardPage empty;
    empty.mode = static_cast<std::uint8_t>(service::BoardMode::Team);
    EXPECT_EQ(BoardPanelText(empty), "Team War\nNo scores yet\nYou: no score yet");
}

}  // namespace
}  // namespace game
