// Two clients of one room (two worlds) behind the seam: copies everywhere with the creator's
// id, owner and data; commands reach the clients they are sent to with the real sender;
// state streams go from the controller to the others; ownership is asked of the controller;
// the master's room objects pass to the next master.
#include <gtest/gtest.h>

#include <memory>

#include "LoopbackNetwork.h"
#include "NetHarness.h"

namespace game::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Grants every request for a room object it controls, as the match controller does.
class Granter : public engine::Component, public NetworkCallbacks {
public:
    // Actor numbers in the order they asked. A request is noted before the room object check, so
    // one that is not granted still shows up here.
    std::vector<std::int32_t> requesters;
    void OnOwnershipRequest(NetworkView& view, const RoomPlayer& requester) override {
        requesters.push_back(requester.actorNumber);
        // LoopbackNetwork::TransferOwnership returns early unless the caller controls the view.
        // The hand-over works from here because the request is delivered only to the controller's
        // client.
        if (view.isRoomObject()) {
            view.TransferOwnership(requester.actorNumber);
        }
    }
};

// Actor 1 on the harness's world and actor 2 on a second world share one LoopbackRoom. Calls
// between them run straight through, so a test can check the other side on the next line.
class LoopbackNetworkTest : public NetWorld {
protected:
    void SetUp() override {
        NetWorld::SetUp();
        other = std::make_unique<engine::World>();
        // Both worlds are served by the same database, so a template path such as Test/Unit
        // resolves to the same object on either client.
        db->Serve(*other);
        // Join order matters: the room's master is still 0 here, so actor 1 takes it, and actor 2
        // then finds it set. The tests rely on A being master.
        a = std::make_unique<LoopbackNetwork>(*world, room, RoomPlayer{1, "u-1", "Ann"});
        b = std::make_unique<LoopbackNetwork>(*other, room, RoomPlayer{2, "u-2", "Bob"});
    }
    void TearDown() override {
        // Objects go first, while both networks still exist. The networks then go before the
        // worlds they were built on, and the base class drops the first world and the database
        // last.
        world->Clear();
        other->Clear();
        b.reset();
        a.reset();
        other.reset();
        NetWorld::TearDown();
    }

    // Both clients keep a pointer to this and erase themselves from it when destroyed, so it must
    // outlive them. Being declared before them, it is also destroyed after them.
    LoopbackRoom room;
    std::unique_ptr<engine::World> other;
    std::unique_ptr<LoopbackNetwork> a;
    std::unique_ptr<LoopbackNetwork> b;
};

TEST_F(LoopbackNetworkTest, EveryClientHasACopyWithTheCreatorsIdentityAndData) {
    const engine::InstanceData data{true, std::string("u-1"), std::uint8_t{2}};
    NetworkView* mine = a->Instantiate("Test/Unit", {1, 2, 3}, Quaternion::identity(), data);
    ASSERT_NE(mine, nullptr);
    // One id is drawn from the room and given to every client's copy, so the id from A finds the
    // object on B.
    NetworkView* copy = b->Find(mine->viewId());
    ASSERT_NE(copy, nullptr);
    NetTestUnit* unit = Unit(copy);
    ASSERT_NE(unit, nullptr);
    // These values were taken inside Awake, so they prove that id, owner, data and position are in
    // place before the copy wakes, not just afterwards.
    EXPECT_EQ(unit->awakeViewId, mine->viewId());
    EXPECT_EQ(unit->awakeOwner, 1);
    EXPECT_EQ(unit->awakeData, data);
    EXPECT_EQ(unit->awakePosition, Vector3(1, 2, 3));
    EXPECT_TRUE(mine->isMine());
    EXPECT_FALSE(copy->isMine());
    EXPECT_FALSE(unit->isMine());
    ASSERT_NE(copy->owner(), nullptr);
    EXPECT_EQ(copy->owner()->nickName, "Ann");
    EXPECT_EQ(Network::Of(*other).localPlayer().userId, "u-2");
    EXPECT_FALSE(Network::Of(*other).isMaster());

    EXPECT_EQ(b->InstantiateRoomObject("Test/Unit", {}, Quaternion::identity()), nullptr);
}

TEST_F(LoopbackNetworkTest, CommandsReachTheirTargetsWithTheRealSender) {
    NetworkView* mine = a->Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(mine, nullptr);
    NetworkView* copy = b->Find(mine->viewId());
    ASSERT_NE(copy, nullptr);
    NetTestUnit* onA = Unit(mine);
    NetTestUnit* onB = Unit(copy);
    ASSERT_NE(onA, nullptr);
    ASSERT_NE(onB, nullptr);

    // All includes the sender, so both copies record the call. The sender 2 comes from B's own
    // player record, not from the "u-2" argument.
    onB->Send("CmdHit", CommandTarget::All(), "u-2", 4.0f, Shot::Bullet);
    ASSERT_EQ(onA->calls.size(), 1u);
    ASSERT_EQ(onB->calls.size(), 1u);
    EXPECT_EQ(onA->calls[0].sender, 2);

    // The master is actor 1, so only A's count grows, from 1 to 2, while B stays at 1.
    onB->Send("CmdPing", CommandTarget::MasterClient());
    EXPECT_EQ(onA->calls.size(), 2u);
    EXPECT_EQ(onB->calls.size(), 1u);

    onA->Send("CmdPing", CommandTarget::Player(2));
    EXPECT_EQ(onA->calls.size(), 2u);
    EXPECT_EQ(onB->calls.size(), 2u);
    EXPECT_EQ(onB->calls[1].sender, 1);
}

TEST_F(LoopbackNetworkTest, TheControllersStateReachesTheOthersAndNotTheReverse) {
    NetworkView* mine = a->Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(mine, nullptr);
    NetworkView* copy = b->Find(mine->viewId());
    ASSERT_NE(copy, nullptr);
    NetTestUnit* onA = Unit(mine);
    NetTestUnit* onB = Unit(copy);
    ASSERT_NE(onA, nullptr);
    ASSERT_NE(onB, nullptr);

    // The two sides start with different states, so a copy in either direction would show. Health
    // 40000 saturates to 32767 when the record is made, which is the value checked below.
    onA->state = CharacterNetworkData::Make(true, 40000.0f, 1, 2, 3, 4, 5);
    onA->aim = {0, 1, 0};
    onB->state = CharacterNetworkData::Make(false, 1.0f, 0, 0, 0, 0, 0);
    b->SendStates();  // B controls nothing
    EXPECT_EQ(onA->state.health, 32767);
    a->SendStates();
    EXPECT_EQ(onB->state, onA->state);
    EXPECT_EQ(onB->aim, Vector3(0, 1, 0));
}

TEST_F(LoopbackNetworkTest, OwnershipIsAskedOfTheControllerAndFollowsTheMaster) {
    engine::SceneObject* holder = world->CreateObject("match");
    auto* granter = holder->AddComponent<Granter>();
    a->AddCallbacks(*granter);

    // A room object has owner 0 and is controlled by whoever is master, here A.
    NetworkView* item = a->InstantiateRoomObject("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(item, nullptr);
    NetworkView* itemOnB = b->Find(item->viewId());
    ASSERT_NE(itemOnB, nullptr);
    EXPECT_TRUE(item->isMine());
    EXPECT_FALSE(itemOnB->isMine());

    // The whole exchange happens inside this call: A's callbacks run, Granter transfers to actor
    // 2, and the new owner is set on both copies.
    itemOnB->RequestOwnership();
    EXPECT_EQ(granter->requesters, std::vector<std::int32_t>{2});
    EXPECT_EQ(item->ownerActor(), 2);
    EXPECT_EQ(itemOnB->ownerActor(), 2);
    EXPECT_TRUE(itemOnB->isMine());
    EXPECT_FALSE(item->isMine());

    itemOnB->RequestOwnership();  // held now: the controller is B itself, nobody grants
    EXPECT_EQ(granter->requesters.size(), 1u);

    // A second object is needed because the first now belongs to actor 2 and would not show a
    // change of master.
    NetworkView* zone = a->InstantiateRoomObject("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(zone, nullptr);
    NetworkView* zoneOnB = b->Find(zone->viewId());
    ASSERT_NE(zoneOnB, nullptr);
    EXPECT_FALSE(zoneOnB->isMine());
    // Player 1 is erased and the front of the list, actor 2, becomes master. No ownership is
    // transferred: the zone keeps its owner and control alone moves.
    a->Leave();
    EXPECT_TRUE(Network::Of(*other).isMaster());
    EXPECT_TRUE(zoneOnB->isMine());
}

TEST_F(LoopbackNetworkTest, DestroyingRemovesEveryCopy) {
    NetworkView* mine = a->Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(mine, nullptr);
    // The id is saved first, because the view must not be used once its object is destroyed.
    const std::int32_t id = mine->viewId();
    a->Destroy(*mine);
    // Each world carries out its own destroys, so both must run before the lookups.
    world->ProcessDestroys();
    other->ProcessDestroys();
    EXPECT_EQ(a->Find(id), nullptr);
    EXPECT_EQ(b->Find(id), nullptr);
}

}  // namespace
}  // namespace game::testing
