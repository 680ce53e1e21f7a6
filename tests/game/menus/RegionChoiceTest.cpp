// The region drop-down of the online lobby: a new region disconnects without a word, is saved,
// and is connected to two seconds later; None or the region already stored change nothing.
// Against a server on a loopback port of this process, with every region pointing at it.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "LobbyHarness.h"
#include "game/data/DataFile.h"
#include "game/menus/LobbyConnection.h"
#include "game/ui/DialogBox.h"
#include "service/client/Client.h"
#include "service/server/ServerThread.h"

namespace game {
namespace {

using testing::LobbyHarness;

template <class T>
T& Must(T* p) {
    if (p == nullptr) {
        throw std::runtime_error("missing");
    }
    return *p;
}

class RegionChoice : public ::testing::Test {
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
        LobbyConnectionOptions lo;
        for (const char* code : {"eu", "us", "jp"}) {
            lo.regions.Set(code, {"127.0.0.1", server->port()});
        }
        lo.hostWhenUnanswered = false;
        connection = std::make_unique<LobbyConnection>(h.world, std::move(lo));
        h.loop.AddSystem(*connection, engine::FrameOrder::Network);

        h.profile.user = User::Create("Maverick", "eu", 10000, 1);
        h.profile.user->firstGame = false;
        h.profile.SaveUser();
        h.profile.stats = UserStats::Create();
        h.profile.SaveStats();
        h.profile.inventory = UserInventory::Create({"heli_wasp"});
        h.profile.SaveInventory();
        h.Boot();
        ASSERT_TRUE(h.InScene("lobby"));
        ASSERT_TRUE(Until([&] { return connection->client().inLobby(); }));
    }
    void TearDown() override {
        if (connection != nullptr) {
            h.loop.RemoveSystem(*connection);
            h.world.Clear();
        }
    }
    // Frames at about real speed until `done`, at most `seconds` (the server's clock is real).
    template <class Done>
    bool Until(Done done, float seconds = 5.0f) {
        for (int i = 0; i < static_cast<int>(seconds / testing::kFrame); ++i) {
            if (done()) {
                return true;
            }
            h.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void Choose(ServerRegion region) {
        PnlServer* panel = PnlServer::active;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->dropdown.get(), nullptr);
        panel->dropdown.get()->SetValue(static_cast<int>(region));
    }

    LobbyHarness h;
    std::unique_ptr<service::ServerThread> server;
    std::unique_ptr<LobbyConnection> connection;
};

TEST_F(RegionChoice, TheDropDownShowsTheProfilesRegion) {
    EXPECT_EQ(Must(PnlServer::active.get()).region(), static_cast<int>(ServerRegion::EU));
}

TEST_F(RegionChoice, ANewRegionReconnectsSilentlyTwoSecondsLaterAndIsSaved) {
    Choose(ServerRegion::US);
    // Disconnected at once, without the error dialog, and the choice is on disk.
    EXPECT_EQ(connection->client().state(), service::ClientState::Disconnected);
    EXPECT_EQ(DataFile::Load<User>("user")->serverRegion, "us");
    h.Frames(3);
    EXPECT_FALSE(DialogBox::isShowing());
    h.Seconds(1.5f);
    EXPECT_EQ(connection->client().state(), service::ClientState::Disconnected);
    h.Seconds(0.6f);
    EXPECT_NE(connection->client().state(), service::ClientState::Disconnected);
    EXPECT_TRUE(Until([&] { return connection->client().inLobby(); }));
    EXPECT_EQ(connection->target(), "us");
    EXPECT_FALSE(DialogBox::isShowing());
}

TEST_F(RegionChoice, NoneOrTheStoredRegionNeitherDisconnectsNorSaves) {
    for (ServerRegion region : {ServerRegion::None, ServerRegion::EU}) {
        Choose(region);
        h.Frames(3);
        EXPECT_TRUE(connection->client().isConnectedAndReady()) << static_cast<int>(region);
        EXPECT_EQ(DataFile::Load<User>("user")->serverRegion, "eu");
    }
}

TEST_F(RegionChoice, ARegionCodeNotInTheListFallsBackToEuWithItsMessage) {
    connection->Disconnect();
    h.Frames(2);
    h.profile.user->serverRegion = "atlantis";
    Must(NetworkLobby::active.get()).DoReconnect(1);
    ASSERT_TRUE(Until([] { return DialogBox::isShowing(); }));
    DialogBox* dialog = DialogBox::active();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Must(dialog->text.get()).text,
              "Connection error!\nInvalid server region!\n(InvalidRegion)");
    EXPECT_EQ(h.profile.user->serverRegion, "eu");
    EXPECT_EQ(Must(PnlServer::active.get()).region(), static_cast<int>(ServerRegion::EU));
    // Reconnect goes to "eu" now.
    Must(NetworkLobby::active.get()).DoReconnect(1);
    EXPECT_TRUE(Until([&] { return connection->client().inLobby(); }));
    EXPECT_EQ(connection->target(), "eu");
}

// Back in the lobby scene from a room (a match's end), the old room is left first.
TEST_F(RegionChoice, ComingBackToTheLobbyLeavesTheOldRoom) {
    service::Client other;
    other.Connect("127.0.0.1", server->port());
    service::RoomOptions room;
    room.maxPlayers = 8;
    service::SetProperty(room.properties, "map", std::string("map_valley"));
    service::SetProperty(room.properties, "mode", std::uint8_t{200});
    room.lobbyKeys = {"map", "mode"};
    bool asked = false;
    ASSERT_TRUE(Until([&] {
        other.Service();
        if (!asked && other.isConnectedAndReady()) {
            asked = other.CreateRoom(room);
        }
        return other.inRoom();
    }));
    // The master has not loaded its map yet: the joiner waits in its room, still in the lobby.
    connection->client().JoinRoom(other.room().name);
    ASSERT_TRUE(Until([&] {
        other.Service();
        return connection->client().inRoom();
    }));
    h.world.LoadScene("lobby");
    h.Frames(2);
    EXPECT_TRUE(Until([&] {
        other.Service();
        return !connection->client().inRoom() && other.players().size() == 1;
    }));
    other.Disconnect();
    other.Service();
}

// A room's map can change after the list showed it: the lobby leaves rather than load nothing.
TEST_F(RegionChoice, AJoinedRoomOnAMapThisGameLacksIsLeftWithAMessage) {
    service::Client other;
    other.Connect("127.0.0.1", server->port());
    service::RoomOptions room;
    room.maxPlayers = 8;
    service::SetProperty(room.properties, "map", std::string("map_nowhere"));
    service::SetProperty(room.properties, "mode", std::uint8_t{200});
    room.lobbyKeys = {"map", "mode"};
    bool asked = false;
    ASSERT_TRUE(Until([&] {
        other.Service();
        if (!asked && other.isConnectedAndReady()) {
            asked = other.CreateRoom(room);
        }
        return other.inRoom();
    }));
    connection->client().JoinRoom(other.room().name);
    ASSERT_TRUE(Until([&] {
        other.Service();
        return DialogBox::isShowing();
    }));
    EXPECT_EQ(Must(Must(DialogBox::active()).text.get()).text,
              "The room plays the map \"map_nowhere\", which this game does not have.");
    EXPECT_TRUE(Until([&] {
        other.Service();
        return !connection->client().inRoom();
    }));
    EXPECT_TRUE(h.InScene("lobby"));
    other.Disconnect();
    other.Service();
}

}  // namespace
}  // namespace game
