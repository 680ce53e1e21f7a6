// Matchmaking into an existing room on loopback: from the lobby's choice of a room in the list
// it holds (NetworkLobby::FindRoom) to the joined event, the lobby's matchmakingDelay left out.
// A second client keeps one open Solo room on a server running on a thread of this process;
// each iteration joins it, and leaving again (until the room list is back) is not timed.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include "game/menus/MainMenu.h"
#include "service/client/Client.h"
#include "service/server/ServerThread.h"

namespace {

class Joined : public service::ClientListener {
public:
    void OnJoinedRoom() override { joined = true; }
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override {
        failed = std::to_string(code) + ": " + message;
    }
    bool joined = false;
    std::string failed;
};

// Services both clients until `done` (false after maxMs).
template <class Done>
bool Pump(service::Client& a, service::Client& b, Done done, int maxMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        a.Service();
        b.Service();
    }
    return true;
}

void MatchmakingIntoAnExistingRoom(benchmark::State& state) {
    const auto quiet =
        std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    service::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    o.logger = quiet;
    std::string error;
    auto server = service::ServerThread::Start(o, error);
    if (server == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    service::ClientOptions co;
    co.logger = quiet;
    service::Client owner(co);
    service::Client joiner(co);
    owner.Connect("127.0.0.1", server->port());
    joiner.Connect("127.0.0.1", server->port());
    Pump(owner, joiner, [&] { return owner.isConnectedAndReady(); });
    service::RoomOptions room;
    room.maxPlayers = 8;
    service::SetProperty(room.properties, "map", std::string("map_valley"));
    service::SetProperty(room.properties, "mode", std::uint8_t{200});
    room.lobbyKeys = {"map", "mode"};
    owner.CreateRoom(room);
    Pump(owner, joiner, [&] { return owner.inRoom(); });
    Joined listener;
    joiner.AddListener(&listener);
    Pump(joiner, owner, [&] { return joiner.isConnectedAndReady(); });
    joiner.JoinLobby();
    const auto anyMap = [](const std::string&) { return true; };
    for (auto _ : state) {
        state.PauseTiming();
        const bool listed = Pump(joiner, owner, [&] {
            return joiner.inLobby() && !joiner.inRoom() &&
                   game::NetworkLobby::FindRoom(&joiner.roomList(), game::GameMode::Solo, anyMap) !=
                       nullptr;
        });
        if (!listed) {
            state.SkipWithError("the room never showed in the list");
            break;
        }
        listener.joined = false;
        state.ResumeTiming();
        const service::RoomInfo* r =
            game::NetworkLobby::FindRoom(&joiner.roomList(), game::GameMode::Solo, anyMap);
        joiner.JoinRoom(r->name);
        if (!Pump(joiner, owner, [&] { return listener.joined || !listener.failed.empty(); }) ||
            !listener.joined) {
            const std::string why = "no joined event " + listener.failed;
            state.SkipWithError(why.c_str());
            break;
        }
        state.PauseTiming();
        joiner.LeaveRoom();
        Pump(joiner, owner, [&] { return !joiner.inRoom(); });
        joiner.JoinLobby();
        state.ResumeTiming();
    }
    joiner.RemoveListener(&listener);
}
// The server hands a client the room list at most every 500 ms: a few iterations suffice.
BENCHMARK(MatchmakingIntoAnExistingRoom)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace
