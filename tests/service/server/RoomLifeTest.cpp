// A whole room on a live loopback server with clients of the real library.
#include <set>

#include "service/ServiceHarness.h"

namespace service::test {
namespace {

using RoomLife = ServiceTest;

// Both clients stay connected side by side, so their user ids and actor numbers are compared while
// both are in use.
TEST_F(RoomLife, ConnectGivesUniqueUserIdsAndActorNumbers) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    EXPECT_TRUE(IsServerUserId(a->userId())) << a->userId();
    EXPECT_NE(a->userId(), b->userId());
    EXPECT_NE(a->actorNumber(), b->actorNumber());
    // A plain name is refused, and so is the bare prefix "u-" with nothing after it, so a test of
    // the prefix alone would fail here.
    EXPECT_FALSE(IsServerUserId("heli12"));
    EXPECT_FALSE(IsServerUserId("u-"));
    EXPECT_TRUE(a.recorder->Has("master server"));
    // A few pings have come back: the clock and the round trip are known.
    Pump([&] { return false; }, 400);
    EXPECT_LT(a->roundTripTime(), 200);
    // Both times are made signed 64-bit values first, so the difference can go negative when b is
    // ahead; std::abs then bounds the skew in both directions.
    auto skew =
        static_cast<std::int64_t>(a->serverTime()) - static_cast<std::int64_t>(b->serverTime());
    EXPECT_LT(std::abs(skew), 50) << "two clients agree on the server clock";
}

TEST_F(RoomLife, LobbyListsRoomsWithTheirLobbyProperties) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    ASSERT_TRUE(b->JoinLobby());
    // Waiting for hasRooms tells an empty list that has arrived from one that is still on its way;
    // without it the emptiness check below would pass at once.
    ASSERT_TRUE(Pump([&] { return b.recorder->hasRooms; }));
    EXPECT_TRUE(b.recorder->rooms.empty());

    RoomOptions o;
    o.maxPlayers = 8;
    o.properties = {{"map", Value(std::string("Island"))},
                    {"mode", Value(std::uint8_t{201})},
                    {"secret", Value(std::int32_t{5})}};
    // Of the three properties above, the two named here are shown in the lobby; "secret" stays
    // known inside the room.
    o.lobbyKeys = {"map", "mode"};
    ASSERT_TRUE(a->CreateRoom(o));
    // The creator entering its room and the lobby watcher hearing of it are events on two
    // different clients, so the test waits for both and assumes no order between them.
    ASSERT_TRUE(Pump([&] { return a->inRoom() && !b.recorder->rooms.empty(); }));
    EXPECT_TRUE(a.recorder->IndexOf("created") < a.recorder->IndexOf("joined"));
    EXPECT_TRUE(a->isMaster());
    // This refers into b's recorded list, so it is used before the next Pump, which may bring a
    // new list.
    const RoomInfo& info = b.recorder->rooms.front();
    EXPECT_EQ(info.name, a->room().name);
    EXPECT_EQ(info.maxPlayers, 8);
    EXPECT_EQ(info.playerCount, 1);
    EXPECT_TRUE(info.isOpen);
    ASSERT_EQ(info.properties.size(), 2U) << "only lobby-visible properties are listed";
    // std::get throws if the value holds another type, so this checks that the uint8_t survived
    // the trip as well as the number. 201 would not fit a signed byte.
    EXPECT_EQ(std::get<std::uint8_t>(*FindProperty(info.properties, "mode")), 201);
    EXPECT_EQ(FindProperty(info.properties, "secret"), nullptr);

    // A second room: the update carries the whole list.
    Peer& c = Connected("Cid");
    ASSERT_TRUE(c->CreateRoom({}));
    ASSERT_TRUE(Pump([&] { return b.recorder->rooms.size() == 2; }));
    // Inside the room the full properties are known.
    ASSERT_NE(FindProperty(a->room().properties, "secret"), nullptr);
}

// The number in the recorded text is the failure code: 1 for a room that does not exist, 2 for a
// full one. AWholeRoomLife covers 3, for a closed room.
TEST_F(RoomLife, JoinFailuresCarryACode) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    Peer& c = Connected("Cid");
    ASSERT_TRUE(b->JoinRoom("no-such-room"));
    ASSERT_TRUE(Pump([&] { return b.recorder->Has("join failed 1"); }));
    // A failed join must leave the client usable: b is back at the master level and joins a real
    // room below over the same connection.
    EXPECT_EQ(b->state(), ClientState::ConnectedToMaster);

    RoomOptions o;
    // With two places, a and b fill the room, so c's join is the one turned away.
    o.maxPlayers = 2;
    ASSERT_TRUE(a->CreateRoom(o));
    ASSERT_TRUE(Pump([&] { return a->inRoom(); }));
    ASSERT_TRUE(b->JoinRoom(a->room().name));
    ASSERT_TRUE(Pump([&] { return b->inRoom(); }));
    ASSERT_TRUE(c->JoinRoom(a->room().name));
    ASSERT_TRUE(Pump([&] { return c.recorder->Has("join failed 2"); })) << "full";
}

// Runs one room from creation to closing. Later steps reuse the objects, owners and roles left by
// earlier ones, so moving a step changes what the next ones check. Dan stays in the lobby until
// the end, as the outside view of the room list.
TEST_F(RoomLife, AWholeRoomLife) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    Peer& d = Connected("Dan");
    ASSERT_TRUE(d->JoinLobby());
    MakeRoom(a, {&b});
    // The numbers are kept in locals because they also build the expected event texts after Ann
    // has left the room.
    std::int32_t A = a->actorNumber();
    std::int32_t B = b->actorNumber();
    ASSERT_EQ(b->players().size(), 2U);
    EXPECT_EQ(b->players()[0].nickname, "Ann");
    EXPECT_EQ(b->players()[0].userId, a->userId());
    EXPECT_EQ(b->masterActor(), A);
    EXPECT_TRUE(a.recorder->Has("entered " + std::to_string(B)));

    // A nickname set after joining reaches the others before that client's next command.
    b->SetNickname("Bobby");

    // Instantiate: the creator's copy exists at once with its id; the others get the data.
    ValueList data = {Value(true), Value(std::string("Bobby")), Value(std::int16_t{3})};
    std::int16_t heli = b->Instantiate("Characters/Heli", {1, 2, 3}, {}, data);
    // Ids handed out at run time lie above the range kept for objects placed in the scene, so the
    // two kinds cannot collide.
    ASSERT_GT(heli, kMaxSceneViewId);
    ASSERT_EQ(b.recorder->created.size(), 1U);
    EXPECT_EQ(b.recorder->created[0].viewId, heli);
    EXPECT_EQ(b.recorder->created[0].owner, B);
    ASSERT_TRUE(b->Rpc(heli, "CmdHello", RpcTarget::All, {Value(1.5F)}));
    // The RPC is the last of b's three commands, so its arrival is the signal that the nickname
    // and the object can be checked too.
    ASSERT_TRUE(Pump([&] {
        return a.recorder->Has("rpc CmdHello on " + std::to_string(heli) + " from " +
                               std::to_string(B));
    }));
    EXPECT_LT(a.recorder->IndexOf("nickname " + std::to_string(B) + " Bobby"),
              a.recorder->IndexOf("instantiate " + std::to_string(heli)));
    ASSERT_EQ(a.recorder->created.size(), 1U);
    const NetworkObjectInfo& seen = a.recorder->created[0];
    EXPECT_EQ(seen.prefab, "Characters/Heli");
    EXPECT_EQ(seen.owner, B);
    EXPECT_EQ(seen.data, data);
    EXPECT_EQ(seen.position, (Vector3{1, 2, 3}));
    EXPECT_TRUE(
        b.recorder->Has("rpc CmdHello on " + std::to_string(heli) + " from " + std::to_string(B)))
        << "All includes the sender";

    // Commands to the master and to one player.
    std::int16_t zone = a->Instantiate("Network/Zone", {}, {}, {}, true);
    ASSERT_GT(zone, 0);
    EXPECT_EQ(a->object(zone)->owner, 0);
    ASSERT_TRUE(Pump([&] { return b->object(zone) != nullptr; }));
    ASSERT_TRUE(
        b->Rpc(zone, "CmdCreateHeli", RpcTarget::MasterClient, {Value(std::string("Heli"))}));
    ASSERT_TRUE(a->Rpc(zone, "CmdToBob", RpcTarget::Player, {}, B));
    ASSERT_TRUE(Pump([&] {
        return a.recorder->Has("rpc CmdCreateHeli on " + std::to_string(zone) + " from " +
                               std::to_string(B)) &&
               b.recorder->Has("rpc CmdToBob on " + std::to_string(zone) + " from " +
                               std::to_string(A));
    }));
    // Gives stray copies time to arrive. A check for absence straight after Pump could pass merely
    // because a message was still under way.
    Settle();
    EXPECT_FALSE(b.recorder->Has("rpc CmdCreateHeli on " + std::to_string(zone) + " from " +
                                 std::to_string(B)));
    EXPECT_FALSE(
        a.recorder->Has("rpc CmdToBob on " + std::to_string(zone) + " from " + std::to_string(A)));

    // State streams: written by the controller at the serialisation rate, in order.
    EXPECT_EQ(b->serializationRate(), kDefaultSerializationRate);
    // The writer below captures health by reference, so each call reads its current value. That is
    // how setting it to 55 further down changes the stream without a new writer.
    float health = 100;
    b->SetStateWriter(heli, [&](ValueList& out) { out = {Value(health), Value(std::int16_t{7})}; });
    a->SetStateWriter(zone, [](ValueList& out) { out = {Value(std::int16_t{2})}; });
    ASSERT_TRUE(Pump([&] { return !a.recorder->states.empty() && !b.recorder->states.empty(); }));
    // Each client records the states of the object that the other one controls: heli arrives at a,
    // zone at b.
    EXPECT_EQ(a.recorder->states.back().first, heli);
    EXPECT_EQ(a.recorder->states.back().second, (ValueList{Value(100.0F), Value(std::int16_t{7})}));
    EXPECT_EQ(b.recorder->states.back().first, zone);

    // Ownership: a request reaches only the controller; the transfer reaches everyone.
    a.recorder->onOwnershipRequest = [&](std::int16_t id, const Player& p) {
        // As master, a controls the zone, and it answers the request by handing the object to
        // whoever asked.
        a->TransferOwnership(id, p.actor);
    };
    ASSERT_TRUE(b->RequestOwnership(zone));
    // Both ends must agree before the writer is swapped: b sees itself as controller, and a sees b
    // in that role.
    ASSERT_TRUE(Pump([&] { return b->IsMine(zone) && a->ControllerOf(zone) == B; }));
    EXPECT_TRUE(a.recorder->Has("request " + std::to_string(zone) + " by " + std::to_string(B)));
    EXPECT_FALSE(b.recorder->Has("request " + std::to_string(zone) + " by " + std::to_string(B)));
    // The writer changes with ownership: now Bob writes the zone.
    b->SetStateWriter(zone, [](ValueList& out) { out = {Value(std::int16_t{3})}; });
    // Older entries are dropped, and the search then looks for 3. Ann's own writer for the zone
    // gives 2, so a match has to come from Bob's.
    a.recorder->states.clear();
    ASSERT_TRUE(Pump([&] {
        // Bob now writes both heli and zone, so the newest entry may belong to either; hence a
        // search and not back().
        return std::any_of(a.recorder->states.begin(), a.recorder->states.end(), [&](auto& s) {
            return s.first == zone && s.second == ValueList{Value(std::int16_t{3})};
        });
    }));
    // Owner 0 stands for the room, and control then falls to the master, so both clients name a
    // again although no player owns the zone.
    ASSERT_TRUE(b->TransferOwnership(zone, 0));  // back to the room
    ASSERT_TRUE(Pump([&] { return a->IsMine(zone) && b->ControllerOf(zone) == A; }));

    // A late joiner gets every live object with data and owner, then the latest state.
    health = 55;
    // Gives b time to write the new health, so that the state c receives on joining carries 55 and
    // not the earlier 100.
    Settle(250);
    Peer& c = Connected("Cid");
    ASSERT_TRUE(c->JoinRoom(a->room().name));
    // Two objects are live, heli and zone, hence two creations. The states are counted with "at
    // least", because the streams go on while c joins.
    ASSERT_TRUE(
        Pump([&] { return c.recorder->created.size() == 2 && c.recorder->states.size() >= 2; }));
    // Looks objects up by id, so the test does not depend on the order in which c learned of them.
    // A miss returns a default object, which makes the data or prefab check fail instead of
    // reading past the list.
    auto createdAtC = [&](std::int16_t id) {
        for (const auto& o : c.recorder->created) {
            if (o.viewId == id) {
                return o;
            }
        }
        return NetworkObjectInfo{};
    };
    EXPECT_EQ(createdAtC(heli).data, data);
    EXPECT_EQ(createdAtC(heli).owner, B);
    EXPECT_EQ(createdAtC(zone).prefab, "Network/Zone");
    EXPECT_EQ(createdAtC(zone).owner, 0);
    // Takes the first heli state that c recorded, since stream updates may follow it; already that
    // one must hold 55.
    auto heliState = std::find_if(c.recorder->states.begin(), c.recorder->states.end(),
                                  [&](auto& s) { return s.first == heli; });
    ASSERT_NE(heliState, c.recorder->states.end());
    EXPECT_EQ(heliState->second[0], Value(55.0F));
    EXPECT_EQ(c->players().size(), 3U);
    // The rename happened before c joined, so the player list that c received has to carry the new
    // name, not the one Bob connected with.
    EXPECT_EQ(c->FindPlayer(B)->nickname, "Bobby");

    // Destroy on every client.
    ASSERT_TRUE(b->Destroy(heli));
    ASSERT_TRUE(Pump([&] { return a->object(heli) == nullptr && c->object(heli) == nullptr; }));
    EXPECT_TRUE(c.recorder->Has("destroy " + std::to_string(heli)));

    // The master leaves: the successor learns its role before the old master's departure,
    // inherits the room objects, and carries on.
    std::int16_t hisHeli = a->Instantiate("Characters/Heli", {}, {}, {});
    ASSERT_TRUE(Pump([&] { return c->object(hisHeli) != nullptr; }));
    ASSERT_TRUE(a->LeaveRoom());
    // Three players were in the room, so a count of two at b means that the departure has reached
    // it.
    ASSERT_TRUE(Pump([&] { return a.recorder->Has("left") && b->players().size() == 2; }));
    EXPECT_EQ(a->state(), ClientState::ConnectedToMaster) << "still connected at lobby level";
    std::ptrdiff_t switched = b.recorder->IndexOf("master " + std::to_string(B));
    std::ptrdiff_t left = b.recorder->IndexOf("player left " + std::to_string(A));
    // Presence is checked before order: a missing event reported as a negative index would pass
    // the comparison below by itself.
    ASSERT_GE(switched, 0);
    EXPECT_LT(switched, left);
    EXPECT_TRUE(b->isMaster());
    EXPECT_TRUE(b->IsMine(zone));
    EXPECT_EQ(c->object(hisHeli)->owner, 0) << "the leaver's object passed to the room";
    // With owner 0 the object follows the master role, so b controls it without having asked for
    // it.
    EXPECT_TRUE(b->IsMine(hisHeli));
    // c addresses the role and not an actor number, so the arrival at b shows that MasterClient
    // now leads to the successor.
    ASSERT_TRUE(c->Rpc(zone, "CmdAfter", RpcTarget::MasterClient, {}));
    ASSERT_TRUE(Pump([&] {
        return b.recorder->Has("rpc CmdAfter on " + std::to_string(zone) + " from " +
                               std::to_string(c->actorNumber()));
    }));

    // Close: closed and invisible, no more joins, off the list.
    ASSERT_TRUE(Pump([&] { return d.recorder->rooms.size() == 1; }));
    ASSERT_TRUE(b->SetRoomOpen(false));
    ASSERT_TRUE(b->SetRoomVisible(false));
    ASSERT_TRUE(Pump([&] { return d.recorder->rooms.empty() && !c->room().isVisible; }));
    ASSERT_TRUE(d->LeaveLobby());
    // A hidden room can still be named, so d, which has left the lobby, asks for it by name and
    // must be refused with a code.
    ASSERT_TRUE(d->JoinRoom(b->room().name));
    ASSERT_TRUE(Pump([&] { return d.recorder->Has("join failed 3"); }));
}

// Each client registers id 12 by itself and no Instantiate ties the copies together, so the agreed
// number is what makes them one object.
TEST_F(RoomLife, SceneObjectsHaveFixedIdsAndFollowTheMaster) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    for (Peer* p : {&a, &b}) {
        ASSERT_TRUE((*p)->RegisterSceneObject(12));
    }
    EXPECT_FALSE(a->RegisterSceneObject(1000)) << "1000 and up are handed out, not placed";
    EXPECT_TRUE(a->IsMine(12));
    // Both clients install a writer, so it is the role that decides whose values are sent: 40 from
    // the master may arrive at b, and -1 from b must not arrive at a.
    a->SetStateWriter(12, [](ValueList& v) { v = {Value(std::int16_t{40})}; });
    b->SetStateWriter(12, [](ValueList& v) { v = {Value(std::int16_t{-1})}; });
    ASSERT_TRUE(Pump([&] { return !b.recorder->states.empty(); }));
    Settle(250);
    for (const auto& [id, values] : b.recorder->states) {
        EXPECT_EQ(values, ValueList{Value(std::int16_t{40})}) << "only the master writes";
    }
    // The other half of the check: any state recorded here would mean that b had written without
    // being master.
    EXPECT_TRUE(a.recorder->states.empty());
    ASSERT_TRUE(b->Rpc(12, "CmdHit", RpcTarget::All, {}));
    ASSERT_TRUE(Pump([&] {
        return a.recorder->Has("rpc CmdHit on 12 from " + std::to_string(b->actorNumber()));
    }));
}

TEST_F(RoomLife, TheFirstOwnershipGrantWins) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    Peer& c = Connected("Cid");
    MakeRoom(a, {&b, &c});
    std::int16_t item = a->Instantiate("Items/Ammo", {}, {}, {}, true);
    // Both rivals must know the object before they ask for it.
    ASSERT_TRUE(Pump([&] { return b->object(item) && c->object(item); }));
    // A careless controller grants every request it sees; only the first one holds.
    a.recorder->onOwnershipRequest = [&](std::int16_t id, const Player& p) {
        a->TransferOwnership(id, p.actor);
    };
    // The requests go out back to back, with no Pump between them, so a can receive the second
    // before the first grant has settled. Which one wins is left open, and the test accepts
    // either.
    ASSERT_TRUE(b->RequestOwnership(item));
    ASSERT_TRUE(c->RequestOwnership(item));
    // All three clients start out agreeing on owner 0, so plain agreement would hold before any
    // grant; the owner must also have become non-zero.
    ASSERT_TRUE(Pump([&] {
        return a->object(item)->owner != 0 && b->object(item)->owner == a->object(item)->owner &&
               c->object(item)->owner == a->object(item)->owner;
    }));
    // Leaves time for a second transfer to show itself before the owners are compared again.
    Settle();
    std::int32_t winner = a->object(item)->owner;
    EXPECT_TRUE(winner == b->actorNumber() || winner == c->actorNumber());
    EXPECT_EQ(b->object(item)->owner, winner);
    EXPECT_EQ(c->object(item)->owner, winner);
    // The final owners alone could hide an object that changed hands twice. Counting the "owner "
    // events at b shows that a single transfer was announced.
    auto transfers = std::count_if(b.recorder->events.begin(), b.recorder->events.end(),
                                   [](const std::string& e) { return e.starts_with("owner "); });
    EXPECT_EQ(transfers, 1);
}

// The master sends a level load and then an RPC. The other client must hear of the load at once,
// but handle the RPC only after its queue runs again.
TEST_F(RoomLife, MastersLevelLoadMakesTheRoomFollowAndHoldsDispatch) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    std::int16_t id = a->Instantiate("Network/NetworkPlayer", {}, {}, {});
    ASSERT_TRUE(Pump([&] { return b->object(id) != nullptr; }));
    a->LoadLevel("Desert");
    ASSERT_TRUE(a->Rpc(id, "CmdAfterLoad", RpcTarget::Others, {}));
    ASSERT_TRUE(Pump([&] { return b.recorder->Has("load Desert"); }));
    EXPECT_FALSE(b->isMessageQueueRunning());
    // The RPC gets ample time to arrive, so its absence below means that it is being held and not
    // that it is late.
    Settle();
    EXPECT_FALSE(b.recorder->Has("rpc CmdAfterLoad on " + std::to_string(id) + " from " +
                                 std::to_string(a->actorNumber())))
        << "held while the scene loads";
    // The test plays the game's part: turning the queue back on says that the scene is ready, and
    // the held RPC must then be delivered, not lost.
    b->SetMessageQueueRunning(true);
    a->SetMessageQueueRunning(true);
    ASSERT_TRUE(Pump([&] {
        return b.recorder->Has("rpc CmdAfterLoad on " + std::to_string(id) + " from " +
                               std::to_string(a->actorNumber()));
    }));
    EXPECT_EQ(b->room().level, "Desert");
    // A non-master's load stays local.
    b->LoadLevel("Island");
    b->SetMessageQueueRunning(true);
    Settle();
    EXPECT_FALSE(a.recorder->Has("load Island"));
}

TEST_F(RoomLife, CustomValuesOfTheWrongLengthAreRefusedBeforeTheDeserialiser) {
    Peer& a = Connected("Ann");
    // The raw client sends messages built by hand, so a value whose size disagrees with the
    // registered type can be put on the wire.
    RawClient& raw = Raw();
    int reads = 0;
    // Registers code 66 with a fixed size of 4 bytes. The reader counts its calls, which lets the
    // test tell a value refused by length from one that was read.
    a->customTypes().Register<std::int16_t>(
        66, 4,
        [](const std::int16_t&, std::span<std::uint8_t> out) {
            std::fill(out.begin(), out.end(), 0);
        },
        [&reads](std::span<const std::uint8_t>) {
            ++reads;
            return std::int16_t{1};
        });
    MakeRoom(a, {});
    raw.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return a->players().size() == 2; }));
    std::int16_t id = a->Instantiate("Builds/Tower", {}, {}, {}, true);
    // The object and the raw client's RPCs travel over different connections, so this pause lets
    // the id become known before commands on it arrive.
    Settle(50);
    CustomValue wrong;
    wrong.code = 66;
    wrong.size = 3;
    // The copy differs in size alone, 4 against 3, so a different outcome can only come from the
    // length.
    CustomValue right = wrong;
    right.size = 4;
    // The wrong value goes first: once CmdRight has arrived, CmdWrong has had its turn, and a
    // count of one RPC shows that it was dropped.
    raw.Send(Rpc{id, "CmdWrong", RpcTarget::All, 0, {Value(wrong)}, 0, 0});
    raw.Send(Rpc{id, "CmdRight", RpcTarget::All, 0, {Value(right)}, 0, 0});
    ASSERT_TRUE(Pump([&] {
        return a.recorder->Has("rpc CmdRight on " + std::to_string(id) + " from " +
                               std::to_string(a->players()[1].actor));
    }));
    EXPECT_EQ(a.recorder->rpcs.size(), 1U) << "the wrong-length value never reached the game";
    // Zero even for the accepted value: its RPC is delivered without the reader being run, and
    // nothing here asks for the typed value.
    EXPECT_EQ(reads, 0);
}

TEST_F(RoomLife, NicknamesAreCleanedAndBounded) {
    // The control bytes go, including the escape, while the printable rest of the sequence,
    // "[31m", stays; the spaces at both ends are trimmed.
    EXPECT_EQ(SanitizeNickname("  Ann\x01\x1b[31m\x7f  "), "Ann[31m");
    // The bytes ff and fe cannot occur in UTF-8 and are dropped, while c3 a9 is one valid
    // character and must stay whole.
    EXPECT_EQ(SanitizeNickname("\xff\xfeZo\xc3\xa9"), "Zo\xc3\xa9");
    EXPECT_EQ(SanitizeNickname(std::string(100, 'x')).size(), kMaxNicknameLength);
    // The bytes c2 85 are valid UTF-8 for U+0085, so a check for valid encoding alone would let
    // them through.
    EXPECT_EQ(SanitizeNickname("\xc2\x85hidden"), "hidden") << "C1 controls too";
    Peer& a = Connected("Ann\nEvil");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    // Read at the other client, so this covers the name that players really see and not just the
    // helper function.
    EXPECT_EQ(b->FindPlayer(a->actorNumber())->nickname, "AnnEvil");
}

}  // namespace
}  // namespace service::test

namespace service::test {
namespace {

// Instantiate returns its id at once, with no Pump in between, so each client has to draw from ids
// it already holds and get more before they run out.
TEST_F(RoomLife, ViewIdsAreRefilledInBlocksAndNeverShared) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    std::set<std::int16_t> ids;
    for (int batch = 0; batch < 4; ++batch) {
        for (int i = 0; i < 100; ++i) {  // a match's loot, all in one frame
            for (Peer* p : {&a, &b}) {
                std::int16_t id = (*p)->Instantiate("Items/Ammo", {}, {}, {});
                ASSERT_GT(id, kMaxSceneViewId);
                // insert reports false for a number already in the set. Both clients share the
                // set, so a clash between them shows as well as a repeat within one.
                EXPECT_TRUE(ids.insert(id).second) << id << " handed out twice";
            }
        }
        Settle(50);  // the next block arrives before this one runs out
    }
    // 4 batches of 100 rounds for 2 clients make 800 objects, and each client records its own
    // creations as well as the other's.
    ASSERT_TRUE(Pump(
        [&] { return a.recorder->created.size() == 800 && b.recorder->created.size() == 800; }));
    EXPECT_EQ(server->status().dropped, 0U);
}

// One raw client takes the room's ids, fills each block with an object and leaves. The next joiner
// must still get into the room and be told that no ids are left for it.
TEST_F(RoomLife, AJoinerWithoutViewIdsIsToldWhy) {
    ServerOptions o;
    o.maxObjectsPerRoom = 32768;  // so one client may hold every block
    StartServer(o);
    Peer& a = Connected("Ann");
    MakeRoom(a, {});
    RawClient& r = Raw();
    r.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return r.Last<JoinedRoom>() != nullptr; }));
    const JoinedRoom* first = r.Last<JoinedRoom>();
    ASSERT_NE(first, nullptr);
    // The block that came with the join counts too, and its start is copied out before further
    // messages arrive.
    std::vector<std::int16_t> starts = {first->viewIdStart};
    for (int i = 0; i < 130; ++i) {
        r.Send(RequestViewIds{});
    }
    // Each request is answered by a block or by a failure, so the two counts together reach 130
    // wherever the supply ends.
    ASSERT_TRUE(
        Pump([&] { return r.CountOf<ViewIdBlock>() + r.CountOf<OperationFailed>() == 130; }));
    for (const Message& m : r.received) {
        if (const auto* b = std::get_if<ViewIdBlock>(&m)) {
            starts.push_back(b->start);
        }
    }
    // A long-lived room: a leaver's objects keep every block taken.
    for (std::int16_t start : starts) {
        // One object at the first id of a block is enough to keep that block from being handed out
        // again.
        r.Send(Instantiate{start, "Items/Ammo", {}, {}, false, {}, 0, 0, 0});
    }
    // All the objects must be in the room before their creator leaves, or some blocks could still
    // be free.
    ASSERT_TRUE(Pump([&] { return a.recorder->created.size() == starts.size(); }));
    r.Send(LeaveRoom{});
    ASSERT_TRUE(Pump([&] { return a->players().size() == 1; }));

    RawClient& late = Raw();
    late.Send(JoinRoom{a->room().name});
    ASSERT_TRUE(Pump([&] { return late.Last<OperationFailed>() != nullptr; }));
    // Running out of ids does not fail the join: late gets a JoinedRoom with a block of size 0,
    // and also a failure naming RequestViewIds, which it never sent itself.
    const JoinedRoom* joined = late.Last<JoinedRoom>();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->viewIdCount, 0);
    const OperationFailed* f = late.Last<OperationFailed>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->operation, kKindOf<RequestViewIds>);
    EXPECT_NE(f->message.find("no free view ids"), std::string::npos) << f->message;
    EXPECT_TRUE(Logged("without view ids"));
}

TEST_F(RoomLife, ARoomHoldsABoundedNumberOfObjects) {
    ServerOptions o;
    o.maxObjectsPerRoom = 3;
    // The limit must be in force before the first client connects, so the server is started with
    // it here.
    StartServer(o);
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    for (int i = 0; i < 5; ++i) {
        a->Instantiate("Items/Ammo", {}, {}, {});
    }
    // Of five creations, three reach b and two are counted as dropped. b is watched because the
    // creator makes its own copies at once, before the server can refuse any.
    ASSERT_TRUE(
        Pump([&] { return b.recorder->created.size() == 3 && server->status().dropped == 2; }));
    Settle();
    EXPECT_EQ(b.recorder->created.size(), 3U);
    EXPECT_TRUE(Logged("the room holds too many objects"));
}

}  // namespace
}  // namespace service::test
