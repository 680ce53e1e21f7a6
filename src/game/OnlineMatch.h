// One client's way into an online match without the lobby's screens: connect to a server, join
// the first open room of the mode (or create one with the mode's map), play the match that the
// room's master runs, and write this client's view of it (the end table, the kill board, the
// earnings) as one JSON object. The headless `--server` runs use it; a windowed run with
// `--server` and `--mode` plays the same way in its window.
//
// It owns the connection and the world's service seam, and runs in the frame's network phase.
// A lost connection, a room that cannot be joined or made, or a match that does not end in
// time finishes the run with a report that says why.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame/Frame.h"
#include "engine/math/Math.h"
#include "game/net/Network.h"

namespace engine {
class World;
}
namespace service {
class Client;
}

namespace game {

class ServiceNetwork;
class ServiceBoardClient;

struct OnlineMatchOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::string mode;  // solo or team
    std::string map;   // the map a room made here plays
    std::string nickname;
    std::string reportPath;  // "" writes none
    // Real seconds after which a run that has not seen its match end gives up.
    float maxSeconds = 900.0f;
    // Leave the room (and the run) this many game seconds after the match started; < 0: stay
    // to the end. Tests use it to make a master leave mid-match.
    float leaveAfterSeconds = -1.0f;
    // When > 0: the countdown and the match length of the map's match, in seconds, in place
    // of the map's own (a quick match; only the master's count, the others follow it).
    int countdownSeconds = 0;
    int matchSeconds = 0;
};

class OnlineMatch : public engine::FrameSystem {
public:
    // `quit` ends the run once the report is written.
    OnlineMatch(engine::World& world, OnlineMatchOptions options, std::function<void()> quit);
    ~OnlineMatch() override;
    OnlineMatch(const OnlineMatch&) = delete;
    OnlineMatch& operator=(const OnlineMatch&) = delete;

    // The match ended (or the client left as told) and the report was written.
    bool ok() const { return _ok; }
    bool finished() const { return _finished; }
    // This client's view of the match as it stands (the report's JSON).
    std::string Report() const;

    void DispatchNetwork() override;
    void EndFrame() override;

private:
    enum class Step { Connecting, Lobby, Joining, Playing, Done };
    void OnConnected();
    // Joins the first open room of the mode, or (none, or `create`) makes one.
    void Matchmake(bool create = false);
    void Finish(bool ok, const std::string& why);
    // Holds the frame until the wall clock has caught up with the game clock.
    void Pace();

    engine::World& _world;
    OnlineMatchOptions _options;
    std::function<void()> _quit;
    std::unique_ptr<service::Client> _client;
    std::unique_ptr<ServiceNetwork> _net;
    class Listener;
    std::unique_ptr<Listener> _listener;
    std::unique_ptr<ServiceBoardClient> _board;
    bool _completed = false;
    std::string _endTable;    // the report's end table as the match ended (JSON)
    std::string _endObjects;  // and the room's objects then
    Step _step = Step::Connecting;
    std::chrono::steady_clock::time_point _wallStart;
    std::string _room;
    std::string _error;
    std::string _disconnected;
    std::string _why;                    // why the run finished badly
    std::vector<std::int32_t> _masters;  // master switches seen, in order
    int _switchClock = 0;
    float _switchElapsed = -1.0f;
    bool _sawMatch = false;
    bool _finished = false;
    bool _ok = false;
    bool _left = false;
    // The match's kills as this client wrote them down, in order: the same on every client.
    struct KillRecord {
        std::string killer;
        std::string victim;
        std::int32_t type = 0;
    };
    std::vector<KillRecord> _kills;
    // Where each remote helicopter was shown last frame (while alive), and the largest step
    // one made in a frame: the smoothing's work as a player sees it.
    std::map<std::int32_t, engine::Vector3> _remoteShown;
    float _remoteMaxStep = 0.0f;
    std::int64_t _remoteSteps = 0;
    void WatchRemote();
    std::uint64_t _eventCursor = 0;
    // When this client saw its match end, and how long the report waits after that for the
    // room's last states.
    std::optional<std::chrono::steady_clock::time_point> _completedAt;
    static constexpr std::chrono::milliseconds kSettle{1500};
    static constexpr std::chrono::milliseconds kLinger{2000};
    const void* _tuned = nullptr;  // the match controller given the options' times
    double _gameStart = -1.0;      // game time when the wall clock started counting
    std::chrono::steady_clock::time_point _paceStart;
};

}  // namespace game
