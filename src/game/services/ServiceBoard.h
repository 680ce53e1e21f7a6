// The leaderboards on our own server, over the room service's connection: signs in with the
// secret kept in its own file in the data folder (asking the server for an account the first
// time), posts scores and fetches a board for the board panel.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/services/Board.h"
#include "service/client/Client.h"

namespace engine {
class World;
}

namespace game {

class ServiceBoardClient final : public BoardClient, public service::ClientListener {
public:
    // `secretPath`: the sign-in file; empty: the data folder's "board-secret.json".
    ServiceBoardClient(service::Client& client, std::string secretPath = {});
    ~ServiceBoardClient() override;
    ServiceBoardClient(const ServiceBoardClient&) = delete;
    ServiceBoardClient& operator=(const ServiceBoardClient&) = delete;

    // Makes a board client over `client` the world's Board and signs in as soon as the client
    // is connected; the board is unplugged when the returned object goes. The one call a
    // connection's owner makes.
    static std::unique_ptr<ServiceBoardClient> Install(engine::World& world,
                                                       service::Client& client,
                                                       std::string secretPath = {});

    // --- BoardClient ---
    bool isAuthenticated() const override { return _signedIn; }
    void Authenticate() override;
    void ReportScore(std::string_view boardId, std::int32_t score,
                     std::function<void(bool)> done) override;
    void ShowBoard(std::string_view boardId) override;

    // Posts sent and not answered yet.
    std::size_t pendingPosts() const { return _posts.size(); }
    const std::string& secretPath() const { return _secretPath; }
    // The board last fetched, and who is told when one arrives (the board panel).
    const std::optional<service::BoardPage>& lastPage() const { return _page; }
    std::function<void(const service::BoardPage&)> onPage;

    // --- service::ClientListener ---
    void OnConnectedToMaster() override;
    void OnDisconnected(service::DisconnectCause cause) override;
    void OnBoardSignedIn(const service::BoardSignedIn& answer) override;
    void OnBoardPosted(const service::BoardPosted& answer) override;
    void OnBoardPage(const service::BoardPage& page) override;

private:
    bool ReadSecret(std::string& playerId, std::string& secret);
    bool WriteSecret(const std::string& playerId, const std::string& secret);

    service::Client& _client;
    engine::World* _world = nullptr;
    std::string _secretPath;
    bool _wanted = false;  // sign in on (re)connecting
    bool _asked = false;
    bool _signedIn = false;
    std::deque<std::function<void(bool)>> _posts;
    std::optional<service::BoardPage> _page;
};

// The board of a leaderboard identifier; false for the empty one (Training).
bool BoardModeOf(std::string_view boardId, service::BoardMode& mode);
// The board panel's text: the mode's name, the top entries, and the player's own rank and score.
std::string BoardPanelText(const service::BoardPage& page);
// Opens the board panel on the page.
void ShowBoardPanel(const service::BoardPage& page);

}  // namespace game
