/*
 * Keeps accounts and best scores in one SQLite file. OpenSqliteBoardStore opens the file, checks
 * or creates its schema, and hands the connection to a SqliteBoardStore, which prepares its
 * statements once and reuses them for each call. A method binds, steps and resets its statement,
 * so calls on one store must not overlap, or one would change the other's bindings. The order of a
 * board (score, then time reached, then player id) is written out in the index, in Top and in
 * RankOf, and the three have to agree.
 */
#include "service/server/BoardStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace service {

namespace {

// Stored in the file as user_version. SQLite gives a new file 0, so real versions start at 1.
constexpr int kSchemaVersion = 1;

// The primary key on scores holds a player to one row per mode, and the upsert's conflict clause
// depends on it. The index has the same order as the query in Top, so the best rows can be read
// from it without a sort.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    player_id TEXT PRIMARY KEY,
    salt TEXT NOT NULL,
    hash TEXT NOT NULL,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS scores (
    mode INTEGER NOT NULL,
    player_id TEXT NOT NULL,
    name TEXT NOT NULL,
    score INTEGER NOT NULL,
    reached INTEGER NOT NULL,
    PRIMARY KEY (mode, player_id)
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (mode, score DESC, reached, player_id);
)";

// Wall-clock time, since the values are stored and compared with ones from earlier runs, which a
// steady clock would not allow.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One prepared statement, reset after each use.
class Statement {
public:
    // A failed prepare leaves _s null, which ok() reports; the constructor itself raises nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_s, nullptr); }
    ~Statement() { sqlite3_finalize(_s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return _s != nullptr; }
    sqlite3_stmt* get() { return _s; }
    // Parameters count from 1, while the columns of Text and Int count from 0. The length is
    // passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT makes SQLite
    // copy the text, so the view may go away after the call.
    void Bind(int i, std::string_view text) {
        sqlite3_bind_text(_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(_s, i, v); }
    int Step() { return sqlite3_step(_s); }
    // A statement left on a row keeps its read transaction open, so the methods reset even after a
    // query that found something. Clearing the bindings keeps one call's values out of the next.
    void Reset() {
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    std::string Text(int col) {
        const auto* t = sqlite3_column_text(_s, col);
        return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    std::int64_t Int(int col) { return sqlite3_column_int64(_s, col); }

private:
    sqlite3_stmt* _s = nullptr;
};

class SqliteBoardStore final : public BoardStore {
public:
    // In the upsert, a bare score is the stored one and excluded.score the new one. Both CASEs see
    // the row as it was before the update, so reached moves exactly when the score rises. With 100
    // stored at time 5, a post of 100 at time 9 keeps time 5 and the player's place among equals;
    // 120 at time 9 stores both new values.
    explicit SqliteBoardStore(sqlite3* db)
        : _db(db),
          _addAccount(db, "INSERT INTO accounts (player_id, salt, hash, created) VALUES (?,?,?,?)"),
          _findAccount(db, "SELECT salt, hash FROM accounts WHERE player_id = ?"),
          _find(db, "SELECT score, reached FROM scores WHERE mode = ? AND player_id = ?"),
          _upsert(db,
                  "INSERT INTO scores (mode, player_id, name, score, reached) VALUES (?,?,?,?,?) "
                  "ON CONFLICT (mode, player_id) DO UPDATE SET name = excluded.name, "
                  "score = CASE WHEN excluded.score > score THEN excluded.score ELSE score END, "
                  "reached = CASE WHEN excluded.score > score THEN excluded.reached "
                  "ELSE reached END"),
          _top(db,
               "SELECT name, score FROM scores WHERE mode = ? "
               "ORDER BY score DESC, reached, player_id LIMIT ?"),
          // Two counts, each a range of the rank index (one OR'd count scans the board).
          _ahead(db,
                 "SELECT (SELECT COUNT(*) FROM scores WHERE mode = ?1 AND score > ?2) + "
                 "(SELECT COUNT(*) FROM scores WHERE mode = ?1 AND score = ?2 AND "
                 "(reached < ?3 OR (reached = ?3 AND player_id < ?4)))"),
          _count(db, "SELECT COUNT(*) FROM scores WHERE mode = ?") {}
    // This body runs before the Statement members are finalized. sqlite3_close_v2 allows that and
    // puts off the real close until the last statement is gone; plain sqlite3_close would refuse.
    ~SqliteBoardStore() override { sqlite3_close_v2(_db); }

    bool Prepared() const {
        return _addAccount.ok() && _findAccount.ok() && _find.ok() && _upsert.ok() && _top.ok() &&
               _ahead.ok() && _count.ok();
    }

    bool AddAccount(const BoardAccount& a, std::string& error) override {
        _addAccount.Bind(1, a.playerId);
        _addAccount.Bind(2, a.salt);
        _addAccount.Bind(3, a.hash);
        _addAccount.Bind(4, NowMs());
        return Done(_addAccount, error);
    }

    std::optional<BoardAccount> FindAccount(std::string_view playerId) override {
        _findAccount.Bind(1, playerId);
        std::optional<BoardAccount> out;
        if (_findAccount.Step() == SQLITE_ROW) {
            out = BoardAccount{std::string(playerId), _findAccount.Text(0), _findAccount.Text(1)};
        }
        _findAccount.Reset();
        return out;
    }

    bool Submit(BoardMode mode, std::string_view playerId, std::string_view name,
                std::int32_t score, std::string& error) override {
        _upsert.Bind(1, static_cast<std::int64_t>(mode));
        _upsert.Bind(2, playerId);
        _upsert.Bind(3, name);
        _upsert.Bind(4, static_cast<std::int64_t>(score));
        _upsert.Bind(5, NowMs());
        return Done(_upsert, error);
    }

    std::vector<BoardEntry> Top(BoardMode mode, std::size_t count) override {
        std::vector<BoardEntry> out;
        _top.Bind(1, static_cast<std::int64_t>(mode));
        _top.Bind(2, static_cast<std::int64_t>(count));
        while (_top.Step() == SQLITE_ROW) {
            // The size is read before the push, so ranks run 1, 2, 3 with no shared places, even
            // for equal scores.
            out.push_back(BoardEntry{static_cast<std::uint32_t>(out.size() + 1), _top.Text(0),
                                     static_cast<std::int32_t>(_top.Int(1))});
        }
        _top.Reset();
        return out;
    }

    // Fetches the player's own row, then counts the rows ahead of it and adds 1. With scores 50 at
    // time 10, 50 at time 20 and 40, the second player has none above and one equal but earlier,
    // so the rank is 2, as in Top. A player with no score in this mode gets an empty result.
    std::optional<BoardRank> RankOf(BoardMode mode, std::string_view playerId) override {
        _find.Bind(1, static_cast<std::int64_t>(mode));
        _find.Bind(2, playerId);
        std::optional<BoardRank> out;
        std::int64_t reached = 0;
        if (_find.Step() == SQLITE_ROW) {
            out = BoardRank{0, static_cast<std::int32_t>(_find.Int(0))};
            reached = _find.Int(1);
        }
        _find.Reset();
        if (!out) {
            return out;
        }
        _ahead.Bind(1, static_cast<std::int64_t>(mode));
        _ahead.Bind(2, static_cast<std::int64_t>(out->score));
        _ahead.Bind(3, reached);
        _ahead.Bind(4, playerId);
        if (_ahead.Step() == SQLITE_ROW) {
            out->rank = static_cast<std::uint32_t>(_ahead.Int(0) + 1);
        }
        _ahead.Reset();
        return out;
    }

    std::uint32_t Count(BoardMode mode) override {
        _count.Bind(1, static_cast<std::int64_t>(mode));
        std::uint32_t n = 0;
        if (_count.Step() == SQLITE_ROW) {
            n = static_cast<std::uint32_t>(_count.Int(0));
        }
        _count.Reset();
        return n;
    }

private:
    // For statements that return no rows, where SQLITE_DONE is the one good outcome. A taken
    // player id, for example, ends here as a constraint error.
    bool Done(Statement& s, std::string& error) {
        int rc = s.Step();
        s.Reset();
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(_db);
            return false;
        }
        return true;
    }

    sqlite3* _db;
    Statement _addAccount, _findAccount, _find, _upsert, _top, _ahead, _count;
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied first and then released with sqlite3_free,
        // which accepts null.
        error = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Gives -1 when the version can't be read, which keeps that apart from the 0 of a new file.
int UserVersion(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        v = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    return v;
}

}  // namespace

std::unique_ptr<BoardStore> OpenSqliteBoardStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // SQLite usually hands back a connection even when opening fails, and it still has to be
    // closed. The reason arrives as a std::string, copied before the close, because sqlite3_errmsg
    // points into the connection.
    auto fail = [&](const std::string& what) {
        error = fmt::format("board file {}: {}", path, what);
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) {
        return fail(db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    }
    // The printing command may read while the server writes.
    sqlite3_busy_timeout(db, 2000);
    std::string why;
    // WAL: a crash mid-write leaves the last committed boards; FULL syncs every post.
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", why)) {
        return fail(why);
    }
    int version = UserVersion(db);
    if (version < 0) {
        return fail("not a board file");
    }
    if (version > kSchemaVersion) {
        return fail(fmt::format("schema version {} is newer than this program's {}", version,
                                kSchemaVersion));
    }
    if (version == 0) {
        // New, or an SQLite file of something else: refuse the latter rather than add to it.
        sqlite3_stmt* s = nullptr;
        // Counts everything in the schema, indexes included, so any existing object is enough to
        // refuse the file.
        int tables = 0;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master", -1, &s, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            tables = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
        if (tables > 0) {
            return fail("an SQLite file that is not a board file");
        }
        std::string sql =
            fmt::format("BEGIN; {} PRAGMA user_version = {}; COMMIT;", kSchema, kSchemaVersion);
        if (!Exec(db, sql.c_str(), why)) {
            return fail(why);
        }
    }
    // The store owns the connection from here on, so the failure below can't use fail, which would
    // close it a second time.
    auto store = std::make_unique<SqliteBoardStore>(db);
    if (!store->Prepared()) {
        error = fmt::format("board file {}: {}", path, sqlite3_errmsg(db));
        return nullptr;  // the store closes the file
    }
    return store;
}

// Drops separators wherever they stand and lowers the case, so "Heli_Run" becomes "helirun". On
// false, mode is left as it was.
bool ParseBoardMode(std::string_view text, BoardMode& mode) {
    std::string t;
    for (char ch : text) {
        if (ch != '-' && ch != '_' && ch != ' ') {
            // tolower is undefined for negative values, which a plain char may hold, hence the
            // unsigned cast.
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    if (t == "helirun") {
        mode = BoardMode::HeliRun;
    } else if (t == "solo") {
        mode = BoardMode::Solo;
    } else if (t == "team") {
        mode = BoardMode::Team;
    } else {
        return false;
    }
    return true;
}

std::string_view BoardModeName(BoardMode mode) {
    switch (mode) {
        case BoardMode::HeliRun:
            return "HeliRun";
        case BoardMode::Solo:
            return "Solo";
        case BoardMode::Team:
            return "Team";
    }
    return "?";
}

// For checking a raw number before it is cast to BoardMode. A new mode has to be added here as
// well as in the two functions above.
bool IsBoardMode(std::uint8_t value) {
    return value == static_cast<std::uint8_t>(BoardMode::HeliRun) ||
           value == static_cast<std::uint8_t>(BoardMode::Solo) ||
           value == static_cast<std::uint8_t>(BoardMode::Team);
}

}  // namespace service
