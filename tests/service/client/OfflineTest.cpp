// The offline mode: the same interface with no server at all.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "service/ServiceHarness.h"
#include "service/client/Client.h"

namespace service::test {
namespace {

// Checks that calls which would otherwise go to a server take effect inside the client. The
// fixture switches to offline mode and creates a room, with a Service() after each step, so every
// test begins as the only player of a room. Results come back through the Recorder: creations,
// commands and destructions are expected within the call itself, while leaving the room is checked
// after another Service().
class Offline : public ::testing::Test {
protected:
    void SetUp() override {
        ClientOptions o;
        o.logger = std::make_shared<spdlog::logger>("offline");
        client = std::make_unique<Client>(o);
        client->AddListener(&recorder);
        client->SetNickname("Ann");
        client->SetOfflineMode(true);
        // Gives the client a turn before the room is created; the first test expects "master
        // server" ahead of "created" and "joined".
        client->Service();
        ASSERT_TRUE(client->CreateRoom({}));
        client->Service();
    }
    std::unique_ptr<Client> client;
    Recorder recorder;
};

TEST_F(Offline, TheLocalPlayerIsAConnectedlessMaster) {
    EXPECT_TRUE(client->isOffline());
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(client->inRoom());
    EXPECT_TRUE(client->isMaster());
    EXPECT_EQ(client->userId(), "u-1");
    ASSERT_EQ(client->players().size(), 1U);
    EXPECT_EQ(client->players()[0].nickname, "Ann");
    // Compares the whole list, so an extra, missing or reordered callback fails.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"master server", "created", "joined"}));
}

TEST_F(Offline, CreationsAndCommandsRunLocallyAtOnce) {
    std::int16_t id = client->Instantiate("Characters/Heli", {1, 0, 0}, {}, {Value(true)});
    ASSERT_GT(id, kMaxSceneViewId);
    ASSERT_EQ(recorder.created.size(), 1U);
    EXPECT_EQ(recorder.created[0].data, ValueList{Value(true)});
    std::int16_t room = client->Instantiate("Network/Zone", {}, {}, {}, true);
    EXPECT_NE(room, id);
    EXPECT_TRUE(client->IsMine(room));

    for (RpcTarget t : {RpcTarget::All, RpcTarget::MasterClient}) {
        ASSERT_TRUE(client->Rpc(id, "CmdStartGame", t));
    }
    ASSERT_TRUE(client->Rpc(id, "CmdToMe", RpcTarget::Player, {}, client->actorNumber()));
    ASSERT_TRUE(client->Rpc(id, "CmdToOthers", RpcTarget::Others));
    // All, MasterClient and Player each reach the local player once, which makes 3. The call for
    // Others succeeds too but delivers nothing.
    ASSERT_EQ(recorder.rpcs.size(), 3U) << "Others has nobody to reach offline";
    EXPECT_EQ(recorder.rpcs[0].second.sender, client->actorNumber());
    EXPECT_FALSE(client->Rpc(5000, "CmdNowhere", RpcTarget::All)) << "unknown view";

    // Grants each request to whoever asked. Here that is the owner itself, so the owner must come
    // out unchanged.
    recorder.onOwnershipRequest = [&](std::int16_t v, const Player& p) {
        client->TransferOwnership(v, p.actor);
    };
    ASSERT_TRUE(client->RequestOwnership(room));
    EXPECT_EQ(client->object(room)->owner, client->actorNumber());

    ASSERT_TRUE(client->Destroy(id));
    EXPECT_EQ(client->object(id), nullptr);
    EXPECT_TRUE(recorder.Has("destroy " + std::to_string(id)));

    client->LoadLevel("Training");
    EXPECT_TRUE(recorder.Has("load Training"));
    EXPECT_TRUE(client->isMessageQueueRunning()) << "offline nothing waits for the load";
}

TEST_F(Offline, LeavingAndGoingOnline) {
    ASSERT_TRUE(client->LeaveRoom());
    client->Service();
    EXPECT_TRUE(recorder.Has("left"));
    EXPECT_FALSE(client->inRoom());
    // Passes whether JoinRoom refuses at once or accepts and then fails; only ending up in a room
    // is wrong. Service() runs only if the call was accepted.
    EXPECT_FALSE(client->JoinRoom("anything") && (client->Service(), client->inRoom()));
    client->SetOfflineMode(false);
    EXPECT_FALSE(client->isOffline());
    // Going online does not connect by itself.
    EXPECT_EQ(client->state(), ClientState::Disconnected);
}

}  // namespace
}  // namespace service::test
