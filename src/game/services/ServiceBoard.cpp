/*
 * Connects the game's leaderboards to a server by way of the room service's client, with requests
 * going out through that client and answers coming back as listener callbacks. Signing in needs a
 * connection first, then the credentials read from a local file, and nothing is posted or queried
 * until the server has accepted them. Score posts carry no identifier here, so their callbacks
 * wait in a queue and are matched to answers purely by order. A disconnect resets the sign-in
 * state and fails whatever is still queued, while the wish to be signed in survives and drives the
 * next attempt on reconnecting. Fetched pages are stored, turned into text and shown in a dialog.
 */
#include "game/services/ServiceBoard.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/scene/Scene.h"
#include "game/data/DataPath.h"
#include "game/ui/DialogBox.h"

namespace game {

namespace {
constexpr const char* kSecretFile = "board-secret.json";
}

// Leaves mode untouched when it returns false, so callers must test the result before using it.
bool BoardModeOf(std::string_view boardId, service::BoardMode& mode) {
    if (boardId == LeaderboardIds::leaderboard_heli_run) {
        mode = service::BoardMode::HeliRun;
    } else if (boardId == LeaderboardIds::leaderboard_solo_war) {
        mode = service::BoardMode::Solo;
    } else if (boardId == LeaderboardIds::leaderboard_team_war) {
        mode = service::BoardMode::Team;
    } else {
        return false;
    }
    return true;
}

std::string BoardPanelText(const service::BoardPage& page) {
    std::string name;
    // The page carries its mode as a plain value, hence the cast. A value outside the three cases
    // leaves the name empty, and the text then starts with a blank line.
    switch (static_cast<service::BoardMode>(page.mode)) {
        case service::BoardMode::HeliRun:
            name = "High Score";
            break;
        case service::BoardMode::Solo:
            name = "Solo War";
            break;
        case service::BoardMode::Team:
            name = "Team War";
            break;
    }
    std::string text = name + "\n";
    if (page.entries.empty()) {
        text += "No scores yet\n";
    }
    for (const service::BoardEntry& e : page.entries) {
        text += fmt::format("{}. {}  {}\n", e.rank, e.name, e.score);
    }
    // Ranks count from 1, so zero or less stands for a player without a score. Rank 4 of 120 with
    // 900 points gives "You: 4 of 120, 900".
    if (page.ownRank > 0) {
        text += fmt::format("You: {} of {}, {}", page.ownRank, page.total, page.ownScore);
    } else {
        text += "You: no score yet";
    }
    return text;
}

void ShowBoardPanel(const service::BoardPage& page) {
    DialogBox::Show(BoardPanelText(page), DialogButton::Ok);
}

ServiceBoardClient::ServiceBoardClient(service::Client& client, std::string secretPath)
    : _client(client), _secretPath(std::move(secretPath)) {
    // A path given by the caller wins. If there is no data folder either, the path stays empty and
    // Authenticate refuses to sign in, as a new account could not be stored.
    if (_secretPath.empty()) {
        if (auto dir = DataPath::persistentDataPath()) {
            _secretPath = (std::filesystem::path(*dir) / kSecretFile).string();
        }
    }
    _client.AddListener(this);
}

// The service client is held by reference and the world by pointer, so both must outlive this
// object.
ServiceBoardClient::~ServiceBoardClient() {
    _client.RemoveListener(this);
    // The world is set only by Install; a client constructed directly was never plugged into a
    // Board and has nothing to undo there.
    if (_world != nullptr) {
        const engine::World::Scope scope(*_world);
        // Another client may have been made the Board's since, and that one must stay in place.
        if (Board::client() == this) {
            Board::SetClient(nullptr);
        }
    }
}

std::unique_ptr<ServiceBoardClient> ServiceBoardClient::Install(engine::World& world,
                                                                service::Client& client,
                                                                std::string secretPath) {
    auto board = std::make_unique<ServiceBoardClient>(client, std::move(secretPath));
    board->_world = &world;
    // The handler captures the world's address and enters its scope itself, because a page arrives
    // from the service client's callback and not from within Install.
    board->onPage = [w = &world](const service::BoardPage& page) {
        const engine::World::Scope scope(*w);
        ShowBoardPanel(page);
    };
    // The Board calls below act on the world in scope. The client is set before Initialize and
    // SignIn so that both find it in place.
    const engine::World::Scope scope(world);
    Board::SetClient(board.get());
    if (!Board::isInitialized()) {
        Board::Initialize();
    }
    Board::SignIn();
    return board;
}

// Can be called at any time and repeatedly. Without a connection it only records the wish, and
// OnConnectedToMaster calls it again later.
void ServiceBoardClient::Authenticate() {
    _wanted = true;
    // _asked blocks a second request while one is unanswered; the answer or a disconnect clears
    // it.
    if (_signedIn || _asked || !_client.isConnected()) {
        return;  // signs in once connected
    }
    if (_secretPath.empty()) {
        spdlog::warn("board: no data folder for the sign-in file; not signing in");
        return;
    }
    // Both stay empty when there is no usable file, and sending them empty is how a new account is
    // asked for.
    std::string playerId;
    std::string secret;
    if (!ReadSecret(playerId, secret)) {
        return;
    }
    // If the request could not be sent, _asked stays false and a later call may try again.
    _asked = _client.SignInToBoards(playerId, secret);
}

// Returns true when sign-in may go ahead, either with the stored pair or with both strings left
// empty for a new account. False means that no request must be sent.
bool ServiceBoardClient::ReadSecret(std::string& playerId, std::string& secret) {
    std::error_code ec;
    if (!std::filesystem::exists(_secretPath, ec)) {
        return true;  // a new player: the server gives out an account
    }
    std::ifstream in(_secretPath, std::ios::binary);
    // With exceptions turned off, malformed or empty input yields a discarded value, which is not
    // an object and so falls through to the damaged case.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object() && j.value("playerId", "").size() > 0 && j.value("secret", "").size() > 0) {
        playerId = j.value("playerId", "");
        secret = j.value("secret", "");
        return true;
    }
    // Kept aside, not overwritten: it may be mended by hand and its scores are its player's.
    const std::string aside = _secretPath + ".damaged";
    std::filesystem::rename(_secretPath, aside, ec);
    spdlog::error("board: the sign-in file {} is damaged; moved to {}{}; signing in anew",
                  _secretPath, aside, ec ? " (failed: " + ec.message() + ")" : "");
    // The damaged file is still in place. Signing in anew would end in WriteSecret renaming a new
    // file over it, so the attempt stops here.
    if (ec) {
        return false;
    }
    return true;
}

// Writes a temporary file beside the real one and renames it into place, so a failure part way
// leaves the previous sign-in file as it was.
bool ServiceBoardClient::WriteSecret(const std::string& playerId, const std::string& secret) {
    const std::string text =
        nlohmann::json{{"playerId", playerId}, {"secret", secret}}.dump(2) + "\n";
    const std::string temp = _secretPath + ".tmp";
    // Readable by the user only from the first byte on.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The mode given to open applies only to a newly created file, so fchmod also covers a
    // leftover temporary one. A short write counts as failure, and fsync puts the data on disk
    // before the rename makes it the current file.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), _secretPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void ServiceBoardClient::ReportScore(std::string_view boardId, std::int32_t score,
                                     std::function<void(bool)> done) {
    service::BoardMode mode{};
    // The order matters: mode is filled in by BoardModeOf, and the post below happens only if all
    // three tests pass.
    bool ok = _signedIn && BoardModeOf(boardId, mode) && score >= 0;
    if (ok) {
        ok = _client.PostBoardScore(mode, score);
    }
    // Covers a refusal here as well as a failed send. The callback runs before ReportScore
    // returns, and nothing is queued.
    if (!ok) {
        if (score < 0) {
            spdlog::warn("board: score {} refused: negative", score);
        }
        if (done) {
            done(false);
        }
        return;
    }
    // An empty callback is queued too. Each sent post needs its own entry, or later answers would
    // reach the wrong callback.
    _posts.push_back(std::move(done));
}

// Only sends the query; the page comes back through OnBoardPage. Signed out or with an unknown
// board, it does nothing.
void ServiceBoardClient::ShowBoard(std::string_view boardId) {
    service::BoardMode mode{};
    if (_signedIn && BoardModeOf(boardId, mode)) {
        _client.QueryBoard(mode, 10);
    }
}

void ServiceBoardClient::OnConnectedToMaster() {
    if (_wanted && !_signedIn && !_asked) {
        Authenticate();
    }
}

void ServiceBoardClient::OnDisconnected(service::DisconnectCause /*cause*/) {
    // Cleared before the callbacks run: a callback that reports a score again is then refused at
    // once instead of growing the queue during this loop.
    _signedIn = false;
    _asked = false;
    for (auto& done : _posts) {
        if (done) {
            done(false);
        }
    }
    _posts.clear();
}

void ServiceBoardClient::OnBoardSignedIn(const service::BoardSignedIn& answer) {
    // Cleared on refusal too, and _wanted stays set, so the next connection tries again.
    _asked = false;
    if (!answer.ok) {
        spdlog::warn("board: sign-in refused: {}", answer.reason);
        return;
    }
    // A secret in the answer is stored before the sign-in counts; an answer without one leaves the
    // file alone.
    if (!answer.secret.empty() && !WriteSecret(answer.playerId, answer.secret)) {
        // Without the file the account could never be used again: stay signed out.
        spdlog::error("board: could not write the sign-in file {}", _secretPath);
        return;
    }
    _signedIn = true;
    spdlog::info("board: signed in as {}", answer.playerId);
}

void ServiceBoardClient::OnBoardPosted(const service::BoardPosted& answer) {
    if (!answer.ok) {
        spdlog::warn("board: score {} refused: {}", answer.score, answer.reason);
    }
    if (_posts.empty()) {
        return;
    }
    // Taken off the queue before it is called, so a callback that posts another score finds the
    // queue already in step.
    auto done = std::move(_posts.front());
    _posts.pop_front();
    if (done) {
        done(answer.ok);
    }
}

void ServiceBoardClient::OnBoardPage(const service::BoardPage& page) {
    spdlog::info("board: {} entries of {}, own rank {} with {}", page.entries.size(), page.total,
                 page.ownRank, page.ownScore);
    // Stored before the handler runs, so lastPage() already gives the new page there.
    _page = page;
    if (onPage) {
        onPage(page);
    }
}

}  // namespace game
