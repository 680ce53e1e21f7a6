// The per-client command object: the helicopter request and its retries, the one helicopter
// per player however often it is asked for, and the match's lifecycle commands taken only from
// the master.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../data/DataTestSupport.h"
#include "../objects/ObjectsHarness.h"
#include "game/core/Game.h"
#include "game/world/NetworkGame.h"
#include "game/world/NetworkPlayer.h"

namespace game {
namespace {

using engine::SceneObject;
using testing::Deref;

// The room seen by actor 1 that really makes the room objects it is asked for.
class MakingRoom : public testing::RoomNetwork {
public:
    using RoomNetwork::RoomNetwork;
    NetworkView* InstantiateRoomObject(std::string_view path, const engine::Vector3& at,
                                       const engine::Quaternion& rotation,
                                       engine::InstanceData data) override {
        roomObjects.emplace_back(path);
        return CreateLocal(path, at, rotation, std::move(data), AllocateViewId(), 0, 1);
    }
    // The command object of `owner`, as its creation would arrive.
    NetworkPlayer& CommandObject(std::int32_t owner) {
        NetworkView* v = CreateLocal("Network/NetworkPlayer", {}, engine::Quaternion::identity(),
                                     {}, AllocateViewId(), owner, owner);
        return Deref(Deref(v).GetComponent<NetworkPlayer>());
    }
    void From(NetworkPlayer& p, std::string_view name, std::int32_t sender, NetValues args) {
        CommandInfo info;
        info.sender = *FindPlayer(sender);
        info.viewId = p.viewId();
        DeliverCommand(p.viewId(), name, args, info);
    }
};

class NetworkPlayerTest : public ::testing::Test {
protected:
    NetworkGame& Match() {
        Game::gameMode() = GameMode::Solo;
        SceneObject& o = Deref(h.world.CreateObject("NetworkGame"));
        o.SetActive(false);
        auto* g = o.AddComponent<NetworkGame>();
        g->playerTypes = {ObjectType::Heli};
        g->remainingTime = 40;
        o.SetActive(true);
        return *g;
    }
    int Helicopters(const std::string& playerId) const {
        int n = 0;
        for (const auto& ref : BaseObject::characters()) {
            n += ref.get() != nullptr && ref.get()->playerId == playerId ? 1 : 0;
        }
        return n;
    }

    testing::ObjectsHarness h;
    MakingRoom room{h.world};
};

TEST_F(NetworkPlayerTest, TheHelicopterIsAskedForEveryFiveSecondsUntilItIsThere) {
    Game::heliName() = "heli_wasp";
    Game::heliSkinId() = 2;
    NetworkPlayer& mine = room.CommandObject(1);
    EXPECT_EQ(NetworkPlayer::active, &mine);
    h.Frame();
    ASSERT_EQ(room.sent.size(), 1U);
    EXPECT_EQ(room.sent[0].name, "CmdCreateHeli");
    EXPECT_EQ(room.sent[0].target.kind, CommandTarget::Kind::MasterClient);
    EXPECT_EQ(room.sent[0].args, (NetValues{std::string("heli_wasp"), std::int32_t{2}}));
    h.Run(4.5f);
    EXPECT_EQ(mine.requestsSent(), 1);
    h.Run(1.0f);
    EXPECT_EQ(mine.requestsSent(), 2) << "a lost request is repeated";
    // The helicopter arrives two seconds later: the next retry finds it and asks no more.
    h.Run(2.0f);
    h.Spawn(true, "u-1", "Me");
    ASSERT_NE(Character::active, nullptr);
    h.Run(10.0f);
    EXPECT_EQ(mine.requestsSent(), 2);

    // Another client's copy never becomes this client's, nor asks.
    NetworkPlayer& theirs = room.CommandObject(2);
    h.Run(6.0f);
    EXPECT_EQ(NetworkPlayer::active, &mine);
    EXPECT_EQ(theirs.requestsSent(), 0);
}

TEST_F(NetworkPlayerTest, TheMasterMakesOneHelicopterPerPlayerAndOnlyForTheObjectsOwner) {
    test::LogCapture log;
    Match();
    NetworkPlayer& two = room.CommandObject(2);
    h.Frame();
    // Two requests in one frame: the first makes it, the second finds it.
    room.From(two, "CmdCreateHeli", 2, {std::string("heli_wasp"), std::int32_t{1}});
    room.From(two, "CmdCreateHeli", 2, {std::string("heli_wasp"), std::int32_t{1}});
    EXPECT_EQ(room.roomObjects, (std::vector<std::string>{"Characters/heli_wasp"}));
    h.Frame();
    EXPECT_EQ(Helicopters("p2"), 1);
    const Character* made = Character::FindByPlayerId("p2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->playerName, "Two");

    struct Case {
        const char* what;
        std::int32_t sender;
        std::string heli;
        const char* logged;
    };
    const Case refused[] = {
        {"a request for someone else's helicopter", 3, "heli_wasp",
         "warning CmdCreateHeli from player 3 (p3) dropped: view"},
        {"a path that leaves the aircraft folder", 3, "../Network/NetworkPlayer",
         "names no aircraft"},
    };
    NetworkPlayer& four = room.CommandObject(3);
    // The first through player 2's object, the second through player 3's own.
    NetworkPlayer* through[] = {&two, &four};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const Case& c = refused[i];
        SCOPED_TRACE(c.what);
        const std::size_t before = room.roomObjects.size();
        room.From(*through[i], "CmdCreateHeli", c.sender, {c.heli, std::int32_t{0}});
        EXPECT_EQ(room.roomObjects.size(), before);
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    // A client that is not the master makes nothing.
    room.master = 2;
    room.From(four, "CmdCreateHeli", 3, {std::string("heli_wasp"), std::int32_t{0}});
    EXPECT_EQ(Helicopters("p3"), 0);
}

TEST_F(NetworkPlayerTest, LifecycleCommandsAreTakenOnlyFromTheMaster) {
    test::LogCapture log;
    NetworkGame& game = Match();
    NetworkPlayer& two = room.CommandObject(2);
    h.Frame();
    room.master = 2;
    // The master's announcements run; the same ones from anyone else are dropped and logged.
    room.From(two, "CmdStartTime", 3, {true, std::int32_t{3}});
    EXPECT_EQ(game.remainingTime, 40);
    EXPECT_NE(log.text().find("CmdStartTime from player 3 (p3) dropped"), std::string::npos);
    room.From(two, "CmdStartTime", 2, {true, std::int32_t{7}});
    EXPECT_TRUE(game.isCountdown);
    EXPECT_EQ(game.remainingTime, 7);
    room.From(two, "CmdStartGame", 1, {});
    EXPECT_FALSE(game.isGameStarting);
    room.From(two, "CmdStartGame", 2, {});
    EXPECT_TRUE(game.isGameStarting);
    room.From(two, "CmdGameTime", 3, {std::int32_t{1}});
    room.From(two, "CmdGameTime", 2, {std::int32_t{99}});
    EXPECT_EQ(game.remainingGameTime, 99);
    room.From(two, "CmdEndGame", 1, {});
    EXPECT_FALSE(game.isGameCompleted);
    room.From(two, "CmdEndGame", 2, {});
    EXPECT_TRUE(game.isGameCompleted);
    // Wrong argument types never reach the handler.
    room.From(two, "CmdGameTime", 2, {std::string("5")});
    EXPECT_EQ(game.remainingGameTime, 99);
}

// The master's announcements go out through this client's own command object.
TEST_F(NetworkPlayerTest, TheMatchSendsItsAnnouncementsThroughTheCommandObject) {
    Game::isUIReady() = true;
    NetworkGame& game = Match();
    game.isCountdown = true;
    room.CommandObject(1);
    h.Run(1.5f);
    bool announced = false;
    for (const auto& s : room.sent) {
        announced =
            announced || (s.name == "CmdStartTime" && s.target.kind == CommandTarget::Kind::All);
    }
    EXPECT_TRUE(announced);
}

}  // namespace
}  // namespace game
