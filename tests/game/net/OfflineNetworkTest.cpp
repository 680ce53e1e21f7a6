// The seam offline: who we are, creation with identity and data before Awake, look-up by view
// id, commands to each target with the sender stamped, dropped commands, ownership and the
// state-stream hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NetHarness.h"

namespace game::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// The fixture adds nothing to NetWorld; its own name only groups these tests as a suite of their
// own.
class OfflineNetworkTest : public NetWorld {};

TEST_F(OfflineNetworkTest, TheLocalPlayerIsMasterOfARoomOfItsOwn) {
    Network& n = net();
    EXPECT_EQ(world->Get<Network>(), &n);
    // The room does not depend on a connection: inRoom() holds while isConnected() is false, so
    // code that asks for a room, a local player or a master gets the same kind of answer offline.
    EXPECT_TRUE(n.isOffline());
    EXPECT_FALSE(n.isConnected());
    EXPECT_TRUE(n.inRoom());
    EXPECT_EQ(n.localPlayer().actorNumber, 1);
    EXPECT_EQ(n.localPlayer().userId, "u-1");
    EXPECT_TRUE(n.isMaster());
    ASSERT_EQ(n.players().size(), 1u);
    ASSERT_NE(n.masterClient(), nullptr);
    EXPECT_EQ(n.masterClient()->userId, "u-1");
    EXPECT_EQ(n.FindPlayerByUserId("u-1"), n.masterClient());
    EXPECT_EQ(n.FindPlayer(2), nullptr);
    EXPECT_EQ(&Network::Of(*world), &n);  // made once
}

TEST_F(OfflineNetworkTest, IdentityDataAndPlaceAreSetBeforeAwake) {
    // The explicit types matter. The data is compared value by value with its kind, and a bare 3
    // would be an int instead of a byte.
    engine::InstanceData data{
        true,           std::string("u-1"), std::string("Pilot"), std::uint8_t{3}, std::uint8_t{1},
        std::uint8_t{0}};
    NetworkView* view = net().Instantiate("Test/Unit", {5, 6, 7}, Quaternion::identity(), data);
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    ASSERT_NE(unit, nullptr);
    // Ids handed out at run time start at 1000. Lower numbers are left to views that bring their
    // own id from a scene, such as 5 further down.
    EXPECT_GE(view->viewId(), 1000);
    // The awake fields hold what the unit saw during its Awake. Matching them against the finished
    // view shows that id, owner, data and position were in place before that call, not filled in
    // after it.
    EXPECT_EQ(unit->awakeViewId, view->viewId());
    EXPECT_EQ(unit->awakeOwner, 1);
    EXPECT_EQ(unit->awakeData, data);
    EXPECT_EQ(unit->awakePosition, Vector3(5, 6, 7));
    EXPECT_EQ(view->resourcePath(), "Test/Unit");
    EXPECT_EQ(view->creatorActor(), 1);
    EXPECT_TRUE(view->isMine());
    EXPECT_TRUE(unit->isMine());
    ASSERT_NE(view->owner(), nullptr);
    EXPECT_EQ(view->owner()->userId, "u-1");
    EXPECT_EQ(net().Find(view->viewId()), view);
}

TEST_F(OfflineNetworkTest, RoomObjectsBelongToTheRoomAndAreControlledByTheMaster) {
    NetworkView* view = net().InstantiateRoomObject("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(view->isRoomObject());
    // Owner 0 means no player, so owner() is null. Control then falls to the master, actor 1 here,
    // and isMine() follows the controller rather than the owner.
    EXPECT_EQ(view->ownerActor(), 0);
    EXPECT_EQ(unit->awakeOwner, 0);
    EXPECT_EQ(view->owner(), nullptr);
    EXPECT_EQ(view->controllerActor(), 1);
    EXPECT_TRUE(view->isMine());
}

TEST_F(OfflineNetworkTest, EachCreatedObjectGetsItsOwnIdAndIsForgottenWhenDestroyed) {
    NetworkView* a = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    NetworkView* b = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->viewId(), b->viewId());
    // The id is copied because `a` dangles once ProcessDestroys has run, and the look-ups after
    // that still need the number.
    const std::int32_t id = a->viewId();
    net().Destroy(*a);
    EXPECT_EQ(net().Find(id), a);  // destruction waits for the end of the frame
    world->ProcessDestroys();
    EXPECT_EQ(net().Find(id), nullptr);
    EXPECT_EQ(net().Find(b->viewId()), b);
    // 0 is the id of a view without identity, and 40000 does not fit the 16 bits an id has on the
    // service. Both must give null like any other unknown id.
    EXPECT_EQ(net().Find(0), nullptr);
    EXPECT_EQ(net().Find(40000), nullptr);
}

TEST_F(OfflineNetworkTest, ATemplateWithoutAViewGetsOneAndAMissingTemplateIsLogged) {
    LogLines log;
    NetworkView* plain = net().Instantiate("Test/Plain", {}, Quaternion::identity());
    ASSERT_NE(plain, nullptr);
    // A template without a view is not a failure. The view is added before the unit wakes, so
    // Awake already sees a run-time id, and the log line is the only sign. A missing template
    // gives null instead.
    NetTestUnit* unit = Unit(plain);
    ASSERT_NE(unit, nullptr);
    EXPECT_GE(unit->awakeViewId, 1000);
    EXPECT_TRUE(log.Contains("Instantiate(Test/Plain): the template has no NetworkView"));

    EXPECT_EQ(net().Instantiate("Test/Missing", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(log.Contains("error Instantiate(Test/Missing): no such template"));
}

TEST_F(OfflineNetworkTest, AWorldWithoutAnAssetDatabaseCreatesNothing) {
    LogLines log;
    engine::World bare;
    // Nothing serves assets to this world, yet Of() still gives it a network. Only the creation
    // fails, with null and a log line.
    EXPECT_EQ(Network::Of(bare).Instantiate("Test/Unit", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(log.Contains("the world has no asset database"));
}

TEST_F(OfflineNetworkTest, SceneObjectsKeepTheirIdsAndADuplicateGetsAFreshOne) {
    LogLines log;
    NetworkView* first = Placed("Tower", 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->viewId(), 5);
    EXPECT_TRUE(first->isRoomObject());
    EXPECT_EQ(net().Find(5), first);

    // The first view keeps id 5 because it came first. The second gets a run-time id, and with it
    // a different owner: the local player 1 instead of the room, so a duplicate in a scene is no
    // longer a room object.
    NetworkView* second = Placed("Tower2", 5);
    ASSERT_NE(second, nullptr);
    EXPECT_GE(second->viewId(), 1000);
    EXPECT_EQ(second->ownerActor(), 1);
    EXPECT_TRUE(log.Contains("view id 5 of \"Tower2\" is taken"));
    EXPECT_EQ(net().Find(5), first);
}

TEST_F(OfflineNetworkTest, WhenEveryIdIsTakenANewViewHasNoIdentityUntilOneIsFreed) {
    std::vector<NetworkView*> views;
    engine::SceneObject* all = world->CreateObject("all");
    // One view for each number from 1000 to kMaxViewId, both included, uses up the whole run-time
    // range. The checks on the first and last view show that the ids were given out from the
    // bottom to the top.
    for (std::int32_t id = 1000; id <= Network::kMaxViewId; ++id) {
        views.push_back(world->CreateObject("v", &all->transform())->AddComponent<NetworkView>());
    }
    EXPECT_EQ(views.front()->viewId(), 1000);
    EXPECT_EQ(views.back()->viewId(), Network::kMaxViewId);

    LogLines log;
    // The component is still added when no id is left, but it stays at id 0. Creation through the
    // network returns null in the same situation, and a command sent from the view without
    // identity is dropped with a log line.
    NetworkView* extra = world->CreateObject("extra")->AddComponent<NetworkView>();
    EXPECT_EQ(extra->viewId(), 0);
    EXPECT_TRUE(log.Contains("no free view id for \"extra\""));
    EXPECT_EQ(net().Instantiate("Test/Unit", {}, Quaternion::identity()), nullptr);
    extra->Send("CmdPing", CommandTarget::All());
    EXPECT_TRUE(log.Contains("command CmdPing of \"extra\" dropped: the object has no network"));

    // Freed ids are found again, past the end of the range.
    world->Destroy(&views[5]->object());
    // The id becomes free only here, when the destruction is carried out. views[5] held 1000 + 5 =
    // 1005, now the one free number. The last id given out was kMaxViewId, so the search has to
    // start again from the bottom to reach it.
    world->ProcessDestroys();
    NetworkView* again = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewId(), 1005);
}

TEST_F(OfflineNetworkTest, CommandsRunHereWithTheLocalPlayerAsSender) {
    NetworkView* view = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    // The arguments are turned into network values on the way: the literal arrives as a string and
    // the enum travels as an int32, the type the handler's signature asks for. 12.5 has an exact
    // float form, so it can be compared with ==.
    unit->Send("CmdHit", CommandTarget::All(), "heli3", 12.5f, Shot::Rocket);
    view->Send("CmdPing", CommandTarget::MasterClient());
    view->Send("CmdPing", CommandTarget::Player(1));
    // All, the master and player 1 are the same player offline, so each Send gives one call. No
    // frame is stepped in between: the handlers have run by the time Send returns.
    ASSERT_EQ(unit->calls.size(), 3u);
    EXPECT_EQ(unit->calls[0].name, "CmdHit");
    EXPECT_EQ(unit->calls[0].sender, 1);
    EXPECT_EQ(unit->calls[0].text, "heli3");
    EXPECT_EQ(unit->calls[0].amount, 12.5f);
    EXPECT_EQ(unit->calls[0].shot, Shot::Rocket);
    EXPECT_EQ(unit->calls[1].name, "CmdPing");
    EXPECT_EQ(unit->calls[2].name, "CmdPing");
}

TEST_F(OfflineNetworkTest, ACommandToAnotherPlayerIsDroppedOffline) {
    LogLines log;
    NetworkView* view = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    ASSERT_NE(unit, nullptr);
    // Actor 2 does not exist in a room of one. The command is dropped instead of falling back to
    // the local player.
    view->Send("CmdPing", CommandTarget::Player(2));
    EXPECT_TRUE(unit->calls.empty());
    EXPECT_TRUE(log.Contains("to player 2 dropped: no such player in the room"));
}

// One bad command: `label` names the case in a failure, `name` and `args` are what is sent, and
// `logged` is the part of the log line that tells this reason from the others.
struct DroppedCase {
    const char* label;
    const char* name;
    NetValues args;
    const char* logged;
};

TEST_F(OfflineNetworkTest, UnknownNamesAndWrongArgumentsAreDroppedAndLogged) {
    // CmdHit takes a string, a float and an int32 that must name a Shot; CmdPing takes nothing.
    // Types have to match exactly, with no conversion: an int32 is refused for a float and a byte
    // for the enum. A right type is still refused for its value, as with the enum number 7, NaN
    // and infinity.
    const std::vector<DroppedCase> cases = {
        {"unknown name", "CmdNothing", {}, "has that command"},
        {"too few", "CmdHit", {std::string("a"), 1.0f}, "2 arguments, expected 3"},
        {"too many", "CmdPing", {1.0f}, "1 arguments, expected 0"},
        {"float for string",
         "CmdHit",
         {1.0f, 1.0f, std::int32_t{1}},
         "argument 0 is float, expected string (string, float, int32)"},
        {"int32 for float",
         "CmdHit",
         {std::string("a"), std::int32_t{1}, std::int32_t{1}},
         "argument 1 is int32, expected float"},
        {"byte for enum",
         "CmdHit",
         {std::string("a"), 1.0f, std::uint8_t{1}},
         "argument 2 is byte, expected int32"},
        {"enum number naming no value",
         "CmdHit",
         {std::string("a"), 1.0f, std::int32_t{7}},
         "argument 2 is 7, which names no value"},
        {"NaN",
         "CmdHit",
         {std::string("a"), std::nanf(""), std::int32_t{1}},
         "argument 1 is a float that is not finite"},
        {"infinity",
         "CmdHit",
         {std::string("a"), -std::numeric_limits<float>::infinity(), std::int32_t{1}},
         "argument 1 is a float that is not finite"},
        {"record for float",
         "CmdHit",
         {std::string("a"), CharacterNetworkData{}, std::int32_t{1}},
         "argument 1 is CharacterNetworkData, expected float"},
    };
    NetworkView* view = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    ASSERT_NE(unit, nullptr);
    for (const DroppedCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a log of its own, so that a line written by an earlier case cannot
        // satisfy this one's checks.
        LogLines log;
        view->SendValues(c.name, CommandTarget::All(), c.args);
        EXPECT_TRUE(unit->calls.empty());
        EXPECT_TRUE(log.Contains("dropped")) << log.text();
        EXPECT_TRUE(log.Contains(c.logged)) << log.text();
    }
    // The same object still takes a good command afterwards.
    view->SendValues("CmdHit", CommandTarget::All(), {std::string("a"), 2.0f, std::int32_t{1}});
    // Exactly one call means that none of the cases above left one behind. The int32 1 comes back
    // as Shot::Bullet.
    ASSERT_EQ(unit->calls.size(), 1u);
    EXPECT_EQ(unit->calls[0].shot, Shot::Bullet);
}

TEST_F(OfflineNetworkTest, ACommandForAnUnknownViewIsDroppedAndLogged) {
    LogLines log;
    CommandInfo info;
    info.sender = {7, "u-7", "Seven"};
    // The command itself would be valid, since CmdPing takes no arguments; only the look-up of
    // view 4321 fails. The log names the sender from `info`, player 7.
    net().DeliverCommand(4321, "CmdPing", {}, info);
    EXPECT_TRUE(log.Contains("command CmdPing from player 7 dropped: no view 4321"));
}

TEST_F(OfflineNetworkTest, ARemoteSenderReachesTheHandler) {
    NetworkView* view = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    NetTestUnit* unit = Unit(view);
    ASSERT_NE(unit, nullptr);
    CommandInfo info;
    info.sender = {7, "u-7", "Seven"};
    const NetValues args = {std::string("x"), 3.0f, std::int32_t{2}};
    // DeliverCommand is the way in for commands from elsewhere. It hands on the sender in `info`,
    // so the handler sees 7, where Send would have stamped the local player 1.
    net().DeliverCommand(view->viewId(), "CmdHit", args, info);
    ASSERT_EQ(unit->calls.size(), 1u);
    EXPECT_EQ(unit->calls[0].sender, 7);
}

TEST_F(OfflineNetworkTest, OwnershipRequestsAreGrantedAtOnce) {
    NetworkView* view = net().InstantiateRoomObject("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    engine::SceneObject* o = world->CreateObject("listener");
    auto* listener = o->AddComponent<NetTestListener>();
    net().AddCallbacks(*listener);

    // Offline there is nobody to ask, so the owner goes from 0 to 1 within the call. Listeners are
    // told the view id and the previous owner, hence the pair ending in 0.
    view->RequestOwnership();
    EXPECT_EQ(view->ownerActor(), 1);
    ASSERT_EQ(listener->transfers.size(), 1u);
    EXPECT_EQ(listener->transfers[0], std::make_pair(view->viewId(), 0));

    view->RequestOwnership();  // already ours: nothing changes, nobody is told
    EXPECT_EQ(listener->transfers.size(), 1u);

    LogLines log;
    // The receiver must be in the room. Otherwise the owner stays as it was and the reason is
    // logged.
    view->TransferOwnership(2);
    EXPECT_EQ(view->ownerActor(), 1);
    EXPECT_TRUE(log.Contains("player 2 is not in the room"));
}

TEST_F(OfflineNetworkTest, ADestroyedListenerIsSkipped) {
    NetworkView* view = net().InstantiateRoomObject("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(view, nullptr);
    engine::SceneObject* o = world->CreateObject("listener");
    // The listener is registered by reference and never taken off the list, so the network itself
    // has to notice that its component is gone.
    net().AddCallbacks(*o->AddComponent<NetTestListener>());
    world->Destroy(o);
    world->ProcessDestroys();
    view->RequestOwnership();  // must not touch the freed listener
    EXPECT_EQ(view->ownerActor(), 1);
}

TEST_F(OfflineNetworkTest, StatesAreReadInTheOrderWrittenAndADamagedOneAppliesNothing) {
    NetworkView* writer = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    NetworkView* reader = net().Instantiate("Test/Unit", {}, Quaternion::identity());
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    NetTestUnit* w = Unit(writer);
    NetTestUnit* r = Unit(reader);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(r, nullptr);
    // Health is cut to a whole number, not rounded: 57.9 is read back as 57 below. The last
    // argument is the hit count, 5.
    w->state = CharacterNetworkData::Make(true, 57.9f, 1, 2, 3, 4, 5);
    w->aim = {0, 0, 1};

    StateStream out;
    writer->WriteState(out);
    ASSERT_EQ(out.values().size(), 2u);
    // The values are moved out of the written stream into a new one, which is then read from the
    // start, so the reader must take the record first and the aim second, as they were written.
    StateStream in(out.TakeValues());
    EXPECT_TRUE(net().DeliverState(reader->viewId(), in));
    EXPECT_EQ(r->state.health, 57);
    EXPECT_EQ(r->state.hits, 5);
    EXPECT_EQ(r->aim, Vector3(0, 0, 1));

    LogLines log;
    // Both values are good but in the wrong order, so the read fails at value 0. The aim stays at
    // (0, 0, 1), although the stream carried (1, 0, 0).
    StateStream swapped(NetValues{Vector3(1, 0, 0), CharacterNetworkData{}});
    EXPECT_FALSE(net().DeliverState(reader->viewId(), swapped));
    EXPECT_EQ(r->aim, Vector3(0, 0, 1));
    EXPECT_TRUE(log.Contains("value 0 is Vector3, expected CharacterNetworkData")) << log.text();

    // Here the first value is valid and the second is not, so the failure comes when part of the
    // state has already been read.
    StateStream notFinite(NetValues{CharacterNetworkData{}, Vector3(0, std::nanf(""), 0)});
    EXPECT_FALSE(reader->ReadState(notFinite));
    EXPECT_TRUE(log.Contains("value 1 is a Vector3 that is not finite")) << log.text();
    EXPECT_EQ(r->aim, Vector3(0, 0, 1));

    StateStream shortOne(NetValues{CharacterNetworkData{}});
    EXPECT_FALSE(reader->ReadState(shortOne));
    EXPECT_TRUE(log.Contains("value 1 missing, expected Vector3")) << log.text();
    // No view has id 999, so delivery fails at the look-up whatever the stream holds.
    EXPECT_FALSE(net().DeliverState(999, shortOne));
}

TEST_F(OfflineNetworkTest, AnInstalledSeamReplacesTheOfflineOneAndLeavesCleanly) {
    Network& offline = net();
    {
        // Constructing a network for a world installs it there, and its destructor at the end of
        // the block takes it out again. Of() must then return the earlier object, not a newly made
        // one.
        OfflineNetwork other(*world);
        EXPECT_EQ(&Network::Of(*world), &other);
    }
    EXPECT_EQ(&Network::Of(*world), &offline);  // the world's own comes back
}

}  // namespace
}  // namespace game::testing
