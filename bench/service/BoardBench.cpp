// The board's answers on a board of 100,000 players: the top 10 (what the board panel asks)
// and one player's own rank.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "service/server/BoardStore.h"

namespace {

using namespace service;

// Builds a SQLite board of 100,000 players in the temporary directory on the first call and
// returns that same store afterwards. The store is opened first, on a path cleared of old files,
// so the scores table exists when a second connection fills it. Both benchmarks call this before
// their timed loops, which keeps the fill out of the figures.
BoardStore& FullBoard() {
    static std::unique_ptr<BoardStore> store = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / "rotorstorm-board-bench.sqlite";
        // The write-ahead log and shared-memory files go too, as SQLite could otherwise pair them
        // with the new database.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(p.string() + suffix);
        }
        std::string error;
        auto s = OpenSqliteBoardStore(p.string(), error);
        // One transaction for the fill: a file sync per post would take minutes.
        sqlite3* db = nullptr;
        sqlite3_open(p.string().c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO scores (mode, player_id, name, score, reached) "
                           "VALUES (200, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        // The fixed seed repeats the same scores from run to run with the same standard library.
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int32_t> score(0, 5'000'000);
        for (int i = 0; i < 100000; ++i) {
            const std::string id = "p-" + std::to_string(i);
            const std::string name = "pilot" + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since id and name die with each pass.
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, score(random));
            sqlite3_bind_int(insert, 4, i);
            sqlite3_step(insert);
            // A stepped statement must be reset before it can be bound again.
            sqlite3_reset(insert);
        }
        // An unfinalized statement would make sqlite3_close fail with SQLITE_BUSY.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return s;
    }();
    return *store;
}

void BM_BoardTop10Of100k(benchmark::State& state) {
    BoardStore& board = FullBoard();
    for (auto _ : state) {
        auto top = board.Top(BoardMode::Solo, 10);
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_BoardTop10Of100k)->Unit(benchmark::kMicrosecond);

void BM_BoardOwnRankOf100k(benchmark::State& state) {
    BoardStore& board = FullBoard();
    int i = 0;
    for (auto _ : state) {
        // Walks p-0 to p-99999 and wraps, so lookups spread over the board; building the id is
        // part of the time.
        auto rank = board.RankOf(BoardMode::Solo, "p-" + std::to_string(i++ % 100000));
        benchmark::DoNotOptimize(rank);
    }
}
BENCHMARK(BM_BoardOwnRankOf100k)->Unit(benchmark::kMicrosecond);

}  // namespace
