// The leaderboards on the server: the board file, the sign-in, and which scores it believes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service/ServiceHarness.h"
#include "service/server/BoardSecrets.h"
#include "service/server/BoardStore.h"

namespace service::test {
namespace {

namespace fs = std::filesystem;

// Gives a path where no board exists yet. SQLite keeps its write-ahead log and shared memory in
// files beside the database, so those go too; a log left from an earlier run could otherwise be
// taken for part of the new file.
fs::path FreshFile(const std::string& name) {
    fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "boards";
    fs::create_directories(dir);
    fs::path p = dir / (name + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(p.string() + suffix);
    }
    return p;
}

// Returns null after reporting the error, so a caller that goes on to use the store should assert
// it first.
std::unique_ptr<BoardStore> Open(const fs::path& p) {
    std::string error;
    auto store = OpenSqliteBoardStore(p.string(), error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Flattens each entry to rank, name and score, as in "1 Bobby 70", so that a whole page compares
// in one check and prints readably when it fails.
std::vector<std::string> Names(const std::vector<BoardEntry>& entries) {
    std::vector<std::string> out;
    for (const BoardEntry& e : entries) {
        out.push_back(std::to_string(e.rank) + " " + e.name + " " + std::to_string(e.score));
    }
    return out;
}

TEST(BoardStore, KeepsEachPlayersBestAndRanksEqualScoresByWhoReachedThemFirst) {
    auto store = Open(FreshFile("ranks"));
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(store->Submit(BoardMode::Solo, "p-a", "Ann", 50, error)) << error;
    ASSERT_TRUE(store->Submit(BoardMode::Solo, "p-b", "Bob", 70, error));
    ASSERT_TRUE(store->Submit(BoardMode::Solo, "p-c", "Cid", 50, error));
    ASSERT_TRUE(store->Submit(BoardMode::Solo, "p-b", "Bobby", 10, error));  // worse: name only
    ASSERT_TRUE(store->Submit(BoardMode::Team, "p-a", "Ann", 999, error));   // another board
    // Bob keeps 70 despite the later 10 but takes the new name. Ann and Cid both have 50, and Ann
    // posted first, so they get ranks 2 and 3 rather than sharing one.
    EXPECT_EQ(Names(store->Top(BoardMode::Solo, 10)),
              (std::vector<std::string>{"1 Bobby 70", "2 Ann 50", "3 Cid 50"}));
    EXPECT_EQ(Names(store->Top(BoardMode::Solo, 1)), (std::vector<std::string>{"1 Bobby 70"}));
    auto cid = store->RankOf(BoardMode::Solo, "p-c");
    ASSERT_TRUE(cid);
    EXPECT_EQ(cid->rank, 3u);
    EXPECT_EQ(cid->score, 50);
    // Ann has scores on two other boards, but a board she never posted to gives no rank at all.
    EXPECT_FALSE(store->RankOf(BoardMode::HeliRun, "p-a"));
    EXPECT_EQ(store->Count(BoardMode::Solo), 3u);
    EXPECT_EQ(store->Count(BoardMode::HeliRun), 0u);
}

TEST(BoardStore, TheFileSurvivesAReopenAndAccountsAreFoundAgain) {
    fs::path p = FreshFile("reopen");
    {
        // The inner block closes this store before the file is opened again, so what is read later
        // comes from the file.
        auto store = Open(p);
        std::string error;
        ASSERT_TRUE(store->AddAccount({"p-1", "aa", "bb"}, error)) << error;
        EXPECT_FALSE(store->AddAccount({"p-1", "cc", "dd"}, error));  // the id is taken
        ASSERT_TRUE(store->Submit(BoardMode::HeliRun, "p-1", "Ann", 1234, error));
    }
    auto store = Open(p);
    auto account = store->FindAccount("p-1");
    ASSERT_TRUE(account);
    // "bb" and not "dd": the refused second AddAccount did not overwrite the first.
    EXPECT_EQ(account->hash, "bb");
    EXPECT_EQ(Names(store->Top(BoardMode::HeliRun, 10)), (std::vector<std::string>{"1 Ann 1234"}));
}

TEST(BoardStore, AFileThatIsNotABoardIsRefusedWithItsNameAndLeftAsItWas) {
    struct Case {
        const char* name;
        // Leaves a file at the given path that the store has to refuse.
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // Three kinds of wrong file: no database at all, a database without the board's tables or
    // version, and a real board whose version number is not the expected one.
    std::vector<Case> cases = {
        {"text", [](const fs::path& p) { std::ofstream(p) << "not a database at all, sorry\n"; },
         "not a database"},
        {"other-sqlite",
         [](const fs::path& p) {
             std::string error;
             auto s = OpenSqliteBoardStore(p.string(), error);  // make it, then spoil it
             s.reset();
             // Needs the sqlite3 command-line tool on the PATH; the zero exit status proves that
             // the file really was altered. The store is closed beforehand, so the tool has the
             // file to itself.
             EXPECT_EQ(
                 std::system(("sqlite3 '" + p.string() +
                              "' 'PRAGMA user_version=0; DROP TABLE scores; DROP TABLE accounts; "
                              "CREATE TABLE notes(x);'")
                                 .c_str()),
                 0);
         },
         "not a board file"},
        {"newer",
         [](const fs::path& p) {
             std::string error;
             // The temporary store is closed at once; only its version number is changed
             // afterwards, and the tables stay as they were.
             OpenSqliteBoardStore(p.string(), error).reset();
             EXPECT_EQ(
                 std::system(("sqlite3 '" + p.string() + "' 'PRAGMA user_version=7;'").c_str()), 0);
         },
         "schema version 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = FreshFile(std::string("bad-") + c.name);
        c.make(p);
        // Taken after the file has been spoiled, to show that the refused open adds or removes
        // nothing.
        auto before = fs::file_size(p);
        std::string error;
        EXPECT_FALSE(OpenSqliteBoardStore(p.string(), error));
        EXPECT_NE(error.find(p.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(fs::file_size(p), before);
    }
}

// A writer killed with SIGKILL in the middle of its posts leaves every committed one.
TEST(BoardStore, AKillMidWriteLosesNoCommittedScore) {
    fs::path p = FreshFile("killed");
    fs::path progress = p.string() + ".progress";
    fs::remove(progress);
    // The parent has no store open yet, as a SQLite connection must not be carried across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = OpenSqliteBoardStore(p.string(), error);
        // The loop has no way out, so the child never returns into the rest of the test; the
        // parent's SIGKILL ends it.
        for (int i = 0;; ++i) {
            // The number serves as both player id and score, which lets the parent work out the
            // top score from the row count.
            if (store->Submit(BoardMode::Solo, "p-" + std::to_string(i), "pilot", i, error)) {
                // Written only after Submit has succeeded, so the number never runs ahead of the
                // commits. The temporary stream is flushed and closed at the end of the statement.
                std::ofstream(progress, std::ios::trunc) << i + 1;
            }
        }
    }
    // Let it commit a good number, then kill it wherever it is.
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream in(progress);
        int n = 0;
        // The child truncates the file before each write, so it may be found empty; the read then
        // fails and the next try looks again.
        if (in >> n && n >= 40) {
            break;
        }
        usleep(10000);
    }
    kill(child, SIGKILL);
    // Waits until the child is really gone, so that neither the progress file nor the board can
    // change while they are read.
    waitpid(child, nullptr, 0);
    int committed = 0;
    std::ifstream(progress) >> committed;
    ASSERT_GE(committed, 40);
    auto store = Open(p);
    ASSERT_TRUE(store);
    // The progress file is written after each commit: at most one more may have landed.
    std::uint32_t n = store->Count(BoardMode::Solo);
    EXPECT_GE(n, static_cast<std::uint32_t>(committed));
    EXPECT_LE(n, static_cast<std::uint32_t>(committed + 1));
    // Scores count up from 0 without a gap: with 41 rows the best score must be 40. A row lost
    // from the middle would break this.
    EXPECT_EQ(store->Top(BoardMode::Solo, 1).at(0).score, static_cast<std::int32_t>(n - 1));
}

TEST(BoardSecrets, SecretsAreRandomAndOnlyTheRightOneMatchesItsKey) {
    std::string a = RandomHex(32);
    std::string b = RandomHex(32);
    // 32 random bytes make 64 hex digits.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    std::string salt = RandomHex(16);
    std::string key = DeriveSecretKey(a, salt);
    EXPECT_NE(key.find_first_not_of("0123456789abcdef"), 0u);
    // The same secret and salt must give the same key every time, because a sign-in can only be
    // checked by deriving the key again.
    EXPECT_TRUE(SameSecretKey(DeriveSecretKey(a, salt), key));
    EXPECT_FALSE(SameSecretKey(DeriveSecretKey(b, salt), key));
    EXPECT_FALSE(SameSecretKey(DeriveSecretKey(a, RandomHex(16)), key));  // salted
    EXPECT_EQ(key.find(a), std::string::npos);
}

// --- the server ---

struct BoardRecorder : ClientListener {
    // Answers are appended in order of arrival, so a test can wait for a list to grow and then
    // read its end.
    std::vector<BoardSignedIn> signIns;
    std::vector<BoardPosted> posts;
    std::vector<BoardPage> pages;
    void OnBoardSignedIn(const BoardSignedIn& m) override { signIns.push_back(m); }
    void OnBoardPosted(const BoardPosted& m) override { posts.push_back(m); }
    void OnBoardPage(const BoardPage& m) override { pages.push_back(m); }
};

// Runs a server with a board file. Tests sign players in, play a match to its end where a score
// needs one, post, and then check both the answer and the file.
class Boards : public ServiceTest {
protected:
    void SetUp() override {
        // Named after the running test, so no two tests of this fixture share a board.
        file = FreshFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ServerOptions o;
        o.boards = Open(file);
        // Far longer than a test takes, so a second HeliRun post is sure to fall inside the
        // interval.
        o.heliRunPostIntervalMs = 60000;
        // The base class SetUp is not called; the server is started here because it needs these
        // options.
        StartServer(o);
    }

    struct Player {
        Peer* peer = nullptr;
        std::unique_ptr<BoardRecorder> rec = std::make_unique<BoardRecorder>();
        // p->X calls the client directly, while (*p.peer)->X goes through the Peer.
        Client* operator->() const { return peer->client.get(); }
    };
    // An empty id and secret ask for a new account. The wait ends on any answer, a refusal
    // included, so the caller has to check ok.
    Player& SignedIn(const std::string& name, std::string id = {}, std::string secret = {}) {
        // Each Player is allocated on its own, so references handed out earlier stay valid when
        // the vector grows.
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        p.peer = &Connected(name);
        (*p.peer)->AddListener(p.rec.get());
        EXPECT_TRUE(p->SignInToBoards(id, secret));
        EXPECT_TRUE(Pump([&] { return !p.rec->signIns.empty(); }));
        return p;
    }
    // Posts and waits for the answer; the answer's reason, "" when taken.
    std::string Post(Player& p, BoardMode mode, std::int32_t score) {
        // The wait is for one answer more than before, so an older answer is not mistaken for this
        // one.
        std::size_t n = p.rec->posts.size();
        EXPECT_TRUE(p->PostBoardScore(mode, score));
        EXPECT_TRUE(Pump([&] { return p.rec->posts.size() > n; }));
        const BoardPosted& a = p.rec->posts.back();
        return a.ok ? std::string() : a.reason;
    }
    // Ends the match for the whole room; the caller must be the master if the players are to get
    // credit for it.
    void EndMatch(Peer& by) {
        by->RegisterSceneObject(1);  // the match controller's object
        std::size_t n = by.recorder->rpcs.size();
        ASSERT_TRUE(by->Rpc(1, "CmdEndGame", RpcTarget::All));
        // Once the call has come back to its sender the server has handled it, so a post sent
        // after this finds the match ended.
        ASSERT_TRUE(Pump([&] { return by.recorder->rpcs.size() > n; }));
    }

    fs::path file;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(Boards, ANewPlayerGetsASecretOnceAndSignsInWithItLater) {
    Player& first = SignedIn("Ann");
    const BoardSignedIn issued = first.rec->signIns.at(0);
    ASSERT_TRUE(issued.ok) << issued.reason;
    EXPECT_EQ(issued.secret.size(), 64u);
    // A second connection, using what the first one was issued.
    Player& again = SignedIn("Ann", issued.playerId, issued.secret);
    ASSERT_TRUE(again.rec->signIns.at(0).ok);
    EXPECT_EQ(again.rec->signIns.at(0).playerId, issued.playerId);
    EXPECT_TRUE(again.rec->signIns.at(0).secret.empty());  // given out only once
    // Only the salted key is kept.
    auto account = Open(file)->FindAccount(issued.playerId);
    ASSERT_TRUE(account);
    EXPECT_NE(account->hash, issued.secret);
    // Reads the board file as plain bytes and searches it, which would find the secret in whatever
    // column it had been stored.
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(bytes.find(issued.secret), std::string::npos);
}

TEST_F(Boards, ForgedAndImplausibleScoresAreRefusedAndLoggedWithTheirReason) {
    Player& ann = SignedIn("Ann");
    Player& bob = SignedIn("Bob");
    const std::string annId = ann.rec->signIns.at(0).playerId;
    MakeRoom(*ann.peer, {bob.peer});
    // Bob, not the master, cannot end the match for credit.
    bob->RegisterSceneObject(1);
    // Bob's client sends the call without complaint; whether it ends the match is for the server
    // to decide.
    ASSERT_TRUE(bob->Rpc(1, "CmdEndGame", RpcTarget::All));
    Settle();
    EXPECT_EQ(Post(bob, BoardMode::Solo, 10), "no Solo match this player was in has ended");
    // Everyone in the room gets the credit, which is why Bob's 80 is taken below.
    EndMatch(*ann.peer);

    // Ann's real id with a secret she was not issued. Eve stays connected, so her post can be
    // tried as well.
    Player& forger = SignedIn("Eve", annId, std::string(64, '0'));
    EXPECT_FALSE(forger.rec->signIns.at(0).ok);
    EXPECT_TRUE(Logged("sign-in as " + annId + ": wrong player or secret"));
    // Signed in but never in a room, so Sam has no match to post for. HeliRun needs none.
    Player& stranger = SignedIn("Sam");

    struct Case {
        const char* what;
        Player* who;
        BoardMode mode;
        std::int32_t score;
        std::string reason;  // "" taken
    };
    // The order matters, as each accepted score uses something up. Ann's 120 spends her credit, so
    // 500 is refused although it is better. Sam's two refused HeliRun posts do not start the
    // interval, or the 4000 after them would fail.
    std::vector<Case> cases = {
        {"Ann's match score", &ann, BoardMode::Solo, 120, ""},
        {"Ann twice for the one match", &ann, BoardMode::Solo, 500,
         "a second Solo score for one match"},
        {"Bob's", &bob, BoardMode::Solo, 80, ""},
        {"a Team score from a Solo match", &bob, BoardMode::Team, 80,
         "no Team match this player was in has ended"},
        {"the forger, not signed in", &forger, BoardMode::Solo, 9999,
         "score from a player not signed in"},
        {"no such match", &stranger, BoardMode::Solo, 300,
         "no Solo match this player was in has ended"},
        {"negative", &stranger, BoardMode::HeliRun, -5, "negative score -5"},
        {"HeliRun above the bound", &stranger, BoardMode::HeliRun, 100001,
         "HeliRun score 100001 above the bound of 100000"},
        {"HeliRun", &stranger, BoardMode::HeliRun, 4000, ""},
        {"HeliRun again at once", &stranger, BoardMode::HeliRun, 4100,
         "a second HeliRun score within 60000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Post(*c.who, c.mode, c.score), c.reason);
        if (!c.reason.empty()) {
            EXPECT_TRUE(
                Logged("dropped BoardPost from actor " + std::to_string((*c.who)->actorNumber())));
            EXPECT_TRUE(Logged(c.reason));
        }
    }
    auto store = Open(file);
    // Ann stands at 120 and not 500, and Eve is missing: refused posts left nothing in the file.
    EXPECT_EQ(Names(store->Top(BoardMode::Solo, 10)),
              (std::vector<std::string>{"1 Ann 120", "2 Bob 80"}));
    EXPECT_EQ(Names(store->Top(BoardMode::HeliRun, 10)), (std::vector<std::string>{"1 Sam 4000"}));

    // A new match (the master loads the level again) is a new credit.
    (*ann.peer)->LoadLevel("Island");
    (*ann.peer)->SetMessageQueueRunning(true);  // the scene is "loaded"
    // Gives the level load time to reach the server, so that the end of the match counts for the
    // new one.
    Settle();
    EndMatch(*ann.peer);
    EXPECT_EQ(Post(ann, BoardMode::Solo, 200), "");
}

TEST_F(Boards, AQueryAnswersTheTopAndTheAskersOwnRank) {
    auto store = Open(file);
    std::string error;
    for (int i = 0; i < 15; ++i) {
        // Written straight to the store, past the server's checks, with scores from 100 to 114.
        ASSERT_TRUE(store->Submit(BoardMode::Team, "p-x" + std::to_string(i),
                                  "pilot" + std::to_string(i), 100 + i, error));
    }
    Player& ann = SignedIn("Ann");
    Player& bob = SignedIn("Bob");
    MakeRoom(*ann.peer, {bob.peer});
    // Makes this a Team match. The end of a Solo match gives no credit for the Team board, as the
    // test above shows.
    ASSERT_TRUE((*ann.peer)->SetRoomProperties({{"mode", Value(std::uint8_t{201})}}));
    Settle();
    EndMatch(*ann.peer);
    ASSERT_EQ(Post(ann, BoardMode::Team, 105), "");
    ASSERT_TRUE(ann->QueryBoard(BoardMode::Team, 10));
    ASSERT_TRUE(Pump([&] { return !ann.rec->pages.empty(); }));
    const BoardPage& page = ann.rec->pages.at(0);
    ASSERT_EQ(page.entries.size(), 10u);
    EXPECT_EQ(page.entries[0].name, "pilot14");
    EXPECT_EQ(page.entries[0].score, 114);
    // Fifteen pilots and Ann; Bob was in the match but has not posted.
    EXPECT_EQ(page.total, 16u);
    // Ann is just outside the ten entries sent, so her rank has to come separately from the page.
    EXPECT_EQ(page.ownRank, 11u);  // ten at 105 and above, one of them reached 105 first
    EXPECT_EQ(page.ownScore, 105);
}

}  // namespace
}  // namespace service::test
