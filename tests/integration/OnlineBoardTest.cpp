// The leaderboards end to end: headless `rotorstorm --server` clients play Solo matches on a
// server that keeps boards, and `rotorstorm-server boards solo` prints what they scored.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ProgramRun.h"
#include "service/server/BoardStore.h"
#include "service/server/ServerThread.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the server program through the shell and blocks until it ends. Its error output is folded
// into the same pipe, so a failed check can print both. If the pipe can't be opened, the run comes
// back with no output and its default exit code.
rs_test::ProgramRun ServerProgram(const std::string& arguments) {
    const std::string command =
        (rs_test::BuildDir() / "bin" / "rotorstorm-server").string() + " " + arguments + " 2>&1";
    rs_test::ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    // fread returns 0 at the end of the output, which ends the loop. Only the n bytes just read
    // are appended, since the last block is usually short.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: an exit with 3 has to be unpacked to read as
    // 3. An end by signal has no exit code and becomes -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(OnlineBoard, TwoSoloMatchesAroundARestartPutBothPlayersOnTheSoloBoardInOrder) {
    const fs::path work = rs_test::WorkDir("online-board");
    const fs::path boards = work / "boards.sqlite";
    service::ServerOptions o;
    o.bind = "127.0.0.1";
    // Port 0 lets the system pick a free port. The clients ask server->port() in each match,
    // because the restarted server may get another one.
    o.port = 0;
    o.logger =
        std::make_shared<spdlog::logger>("server", std::make_shared<spdlog::sinks::null_sink_mt>());
    std::string error;
    o.boards = service::OpenSqliteBoardStore(boards.string(), error);
    ASSERT_TRUE(o.boards) << error;
    auto server = service::ServerThread::Start(o, error);
    ASSERT_NE(server, nullptr) << error;

    const std::vector<std::string> names = {"Ann", "Bob"};
    // The higher of each player's two reported scores, held against the printed board at the end.
    std::map<std::string, int> best;
    for (int match = 0; match < 2; ++match) {
        if (match == 1) {
            // A restart between the matches: the accounts and the first scores stay.
            server.reset();
            o.boards = service::OpenSqliteBoardStore(boards.string(), error);
            ASSERT_TRUE(o.boards) << error;
            // Read through the freshly opened store, so both rows must have come from the file.
            ASSERT_EQ(o.boards->Count(service::BoardMode::Solo), 2u);
            server = service::ServerThread::Start(o, error);
            ASSERT_NE(server, nullptr) << error;
        }
        std::vector<std::thread> threads;
        // Sized before any thread starts and never resized: each thread writes to its own element,
        // and growing the vector would move the elements under them.
        std::vector<rs_test::ProgramRun> runs(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The same data folder both times: the second match signs in with the kept secret.
            const fs::path dir = work / names[i];
            fs::create_directories(dir);
            const std::string args =
                "--headless --server 127.0.0.1:" + std::to_string(server->port()) +
                " --mode solo --countdown 6 --match-seconds 8 --nickname " + names[i] +
                " --data-dir " + dir.string() + " --report " + (dir / "report.json").string();
            // i and args are captured by value because both change or end with this pass of the
            // loop, while the thread runs on.
            threads.emplace_back([&runs, i, args] { runs[i] = rs_test::Rotorstorm(args, 120); });
            // Gives Ann's client a head start of 1.5 s over Bob's.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        // Both clients must have ended before their runs and reports are read. It also leaves no
        // joinable thread behind when an ASSERT below returns early.
        for (std::thread& t : threads) {
            t.join();
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(runs[i].exitCode, 0) << runs[i].output.substr(0, 4000);
            std::ifstream in(work / names[i] / "report.json");
            // With exceptions off, a missing or broken report parses to a discarded value, which
            // the next check turns into a plain failure.
            const json r = json::parse(in, nullptr, false);
            ASSERT_TRUE(r.is_object());
            EXPECT_TRUE(r["boardSignedIn"]) << names[i] << " match " << match;
            const int score = r["result"]["score"].get<int>();
            // A new name starts at 0, so scores of 300 and then 200 leave 300.
            best[names[i]] = std::max(best[names[i]], score);
        }
    }
    // The secret is the user's alone.
    for (const std::string& name : names) {
        struct stat st {};
        ASSERT_EQ(stat((work / name / "board-secret.json").c_str(), &st), 0) << name;
        // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
        // others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The server and this test's store are let go before another process opens the same file.
    server.reset();
    o.boards.reset();

    const rs_test::ProgramRun printed = ServerProgram("boards solo --boards " + boards.string());
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    std::istringstream lines(printed.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Solo (2 players)");
    std::vector<std::pair<std::string, int>> rows;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        int rank = 0;
        std::string name;
        int score = 0;
        // A row such as "1 Ann 300" splits at the spaces, which works because the nicknames are
        // single words. The rank is read only to step over it.
        row >> rank >> name >> score;
        rows.emplace_back(name, score);
    }
    ASSERT_EQ(rows.size(), 2u) << printed.output;
    // Equal scores pass in either order.
    EXPECT_GE(rows[0].second, rows[1].second);
    for (const auto& [name, score] : rows) {
        EXPECT_EQ(score, best[name]) << name << "'s best of the two matches";
    }
}

// The result screen's Leaderboard button opens the board panel: a windowed client plays a
// quick Solo match against bots, clicks it, and the panel is kept as a screenshot.
TEST(OnlineBoard, TheResultScreensLeaderboardButtonOpensTheBoardPanel) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    const fs::path work = rs_test::WorkDir("online-board-panel");
    service::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    o.logger =
        std::make_shared<spdlog::logger>("server", std::make_shared<spdlog::sinks::null_sink_mt>());
    std::string error;
    o.boards = service::OpenSqliteBoardStore((work / "boards.sqlite").string(), error);
    ASSERT_TRUE(o.boards) << error;
    // Entered before the server starts, with a score meant to be out of reach of a five-second
    // match, so that Ann comes second.
    ASSERT_TRUE(o.boards->Submit(service::BoardMode::Solo, "p-zed", "Zed", 99999, error));
    auto server = service::ServerThread::Start(o, error);
    ASSERT_NE(server, nullptr) << error;
    // The button sits at the bottom right of the 1280x720 result screen (rows from the bottom).
    const fs::path script = rs_test::WriteScript(
        work, "800 mouse 1155 47\n801 press MouseLeft\n802 release MouseLeft\n");
    const fs::path png = fs::path(RS_TEST_OUTPUT_DIR) / "online-board" / "board-panel.png";
    fs::create_directories(png.parent_path());
    // A screenshot kept from an earlier run would satisfy the exists check at the end.
    fs::remove(png);
    // At 60 steps a second, countdown and match take 8 s, about 480 frames. The click at frame 800
    // therefore has the result screen to land on, and the 100 frames after it leave time for the
    // board to arrive before the run ends.
    const rs_test::ProgramRun a = rs_test::Rotorstorm(
        "--server 127.0.0.1:" + std::to_string(server->port()) +
            " --mode solo --nickname Ann --countdown 3 --match-seconds 5 --no-vsync --width 1280"
            " --height 720 --frames 900 --dt 0.0166667 --data-dir " +
            (work / "ann").string() + " --input-script " + script.string() + " --screenshot " +
            png.string(),
        90);
    ASSERT_EQ(a.exitCode, 0) << a.output.substr(0, 4000);
    // Shows that the click hit the button; the entries line checked next shows that the board came
    // back.
    EXPECT_NE(a.output.find("Board::ShowLeaderboard(Solo)"), std::string::npos) << a.output;
    // Zed first, Ann second of two: the page the panel shows.
    EXPECT_NE(a.output.find("board: 2 entries of 2, own rank 2"), std::string::npos) << a.output;
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
