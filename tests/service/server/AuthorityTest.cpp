// What a room must not trust: every forged or unauthorised message is dropped and logged with
// its sender, and leaves the room as it was.
#include "service/ServiceHarness.h"

namespace service::test {
namespace {

// Puts two clients in one room: master, a full client that made the room, and raw, which sends
// whatever message a test hands it. The tests send from raw and then look at the server's drop
// counter, the log and what the master saw.
class Authority : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        master = &Connected("Ann");
        MakeRoom(*master, {});
        raw = &Raw();
        raw->Send(JoinRoom{(*master)->room().name});
        ASSERT_TRUE(Pump([&] { return raw->Last<JoinedRoom>() != nullptr; }));
        const Welcome* w = raw->Last<Welcome>();
        const JoinedRoom* j = raw->Last<JoinedRoom>();
        ASSERT_TRUE(w != nullptr && j != nullptr);
        rawActor = w->actor;
        rawViewId = j->viewIdStart;
        masterObject = (*master)->Instantiate("Builds/Tower", {}, {}, {}, true);
        mine = (*master)->Instantiate("Characters/Heli", {}, {}, {});
        // Both creations must have reached raw before a test starts, so the server knows the two
        // objects and later counts start from a settled room.
        ASSERT_TRUE(Pump([&] { return CountOf<Instantiate>() == 2; }));
    }

    // Counts over everything raw has received since it connected, not just since the last call.
    template <class T>
    std::size_t CountOf() const {
        return static_cast<std::size_t>(
            std::count_if(raw->received.begin(), raw->received.end(),
                          [](const Message& m) { return std::holds_alternative<T>(m); }));
    }

    // The counter runs on for the whole test, so callers take its value first and compare against
    // that.
    std::uint64_t Dropped() const { return server->status().dropped; }

    Peer* master = nullptr;
    RawClient* raw = nullptr;
    std::int32_t rawActor = 0;
    // First id of the block the server gave raw; an Instantiate with this id passes the ownership
    // check.
    std::int16_t rawViewId = 0;
    // Created as a room object, which the master controls.
    std::int16_t masterObject = 0;
    // The master's own object. The name is from the master's side: for raw it belongs to somebody
    // else.
    std::int16_t mine = 0;
};

TEST_F(Authority, UnauthorisedMessagesAreDroppedAndLoggedWithTheSender) {
    Quaternion q;
    struct Case {
        const char* name;
        Message message;
        const char* reason;
    };
    // Every message here is well formed; what is wrong is who sends it, when, or what it points
    // at. Destroy is tried on both a player's object and a room object, because raw has no claim
    // to either.
    std::vector<Case> cases = {
        {"room properties from a non-master",
         SetRoomProperties{true, false, true, false, {{"map", Value(std::string("x"))}}},
         "only the master changes the room"},
        {"a room object from a non-master",
         Instantiate{rawViewId, "Bots/Heli", {}, q, true, {}, 0, 0, 0},
         "only the master creates room objects"},
        {"a view id of someone else's block",
         Instantiate{static_cast<std::int16_t>(mine + 1), "Bots/Heli", {}, q, false, {}, 0, 0, 0},
         "is not the sender's"},
        {"a scene view id", Instantiate{5, "Bots/Heli", {}, q, false, {}, 0, 0, 0},
         "is not the sender's"},
        {"destroying the master's object", Destroy{mine, 0}, "neither the sender's"},
        {"destroying a room object", Destroy{masterObject, 0}, "neither the sender's"},
        {"transfer of an object it does not control", TransferOwnership{masterObject, 0},
         "not controlled by the sender"},
        {"state of the master's object", State{0, {{mine, {Value(1.0F)}}}},
         "no entry the sender controls"},
        {"level load from a non-master", LoadLevel{"Desert", 0}, "only the master loads"},
        {"a command for an unknown view", Rpc{4000, "CmdX", RpcTarget::All, 0, {}, 0, 0},
         "unknown view 4000"},
        {"a command to nobody", Rpc{mine, "CmdX", RpcTarget::Player, 999, {}, 0, 0},
         "no player 999"},
        {"a server message", Welcome{"u-0", 1, 0, 10}, "not a client message"},
        {"a second Hello", Hello{"rotorstorm", kProtocolVersion, "again"}, "second Hello"},
    };
    for (Case& c : cases) {
        // Read anew for each case, so that each message has to cause exactly one drop before the
        // next is sent.
        std::uint64_t before = Dropped();
        raw->Send(c.message);
        ASSERT_TRUE(Pump([&] { return Dropped() == before + 1; })) << c.name;
        EXPECT_TRUE(Logged("from actor " + std::to_string(rawActor))) << c.name;
        EXPECT_TRUE(Logged(c.reason)) << c.name;
    }
    // Nothing of it reached the room.
    Settle();
    // Settle comes first because these checks look for things that did not happen: a message let
    // through by mistake needs time to arrive.
    const Recorder& r = *master->recorder;
    EXPECT_TRUE((*master)->room().isOpen);
    // Compares the type before the value, since the std::get below throws if the property is no
    // longer a string.
    EXPECT_EQ(FindProperty((*master)->room().properties, "map")->index(),
              Value(std::string()).index());
    EXPECT_EQ(std::get<std::string>(*FindProperty((*master)->room().properties, "map")), "Island");
    EXPECT_NE((*master)->object(mine), nullptr);
    EXPECT_NE((*master)->object(masterObject), nullptr);
    // Still the master's, so the refused TransferOwnership changed nothing.
    EXPECT_TRUE((*master)->IsMine(masterObject));
    EXPECT_EQ(r.created.size(), 2U) << "only its own two creations";
    EXPECT_FALSE(r.Has("load Desert"));
    EXPECT_TRUE(r.states.empty());
    EXPECT_TRUE(r.rpcs.empty());
}

TEST_F(Authority, TheServerStampsTheSender) {
    // A forged sender (and a forged owner) is overwritten by the server.
    raw->Send(Rpc{mine, "CmdWriteKill", RpcTarget::All, 0, {}, (*master)->actorNumber(), 0});
    // The view id is raw's own, so the message is accepted and only the last fields, owner and
    // creator, are forged.
    raw->Send(Instantiate{rawViewId,
                          "Characters/Heli",
                          {},
                          {},
                          false,
                          {},
                          (*master)->actorNumber(),
                          (*master)->actorNumber(),
                          0});
    // The fixture's two objects are created[0] and created[1], which makes the forged one
    // created[2].
    ASSERT_TRUE(Pump(
        [&] { return !master->recorder->rpcs.empty() && master->recorder->created.size() == 3; }));
    EXPECT_EQ(master->recorder->rpcs[0].second.sender, rawActor);
    EXPECT_EQ(master->recorder->created[2].owner, rawActor);
    EXPECT_EQ(master->recorder->created[2].creator, rawActor);
}

TEST_F(Authority, ARepeatOffenderIsDisconnected) {
    // Each of these is refused because raw is not the master. The server must lose patience within
    // 40 of them.
    for (int i = 0; i < 40; ++i) {
        raw->Send(LoadLevel{"Desert", 0});
    }
    ASSERT_TRUE(Pump([&] { return raw->cause.has_value(); }));
    EXPECT_EQ(*raw->cause, DisconnectCause::Other);
    EXPECT_TRUE(Logged("disconnecting actor " + std::to_string(rawActor)));
    // The master's player list shrinks from two to one once the server has removed raw.
    ASSERT_TRUE(Pump([&] { return (*master)->players().size() == 1; }));
    // The room goes on.
    ASSERT_TRUE((*master)->Rpc(mine, "CmdStillHere", RpcTarget::All, {}));
    // RpcTarget::All includes the sender, so the master's own call coming back shows that the
    // server still relays.
    ASSERT_TRUE(Pump([&] { return master->recorder->rpcs.size() == 1; }));
}

TEST_F(Authority, AFloodIsCutByTheRateLimit) {
    // Default options, read only for the burst size in the last check.
    ServerOptions o;
    std::uint64_t before = Dropped();
    // Far above the sustained rate and the burst: most are refused, then the sender goes.
    for (int i = 0; i < 1000; ++i) {
        raw->Send(Ping{static_cast<std::uint32_t>(i)});
    }
    ASSERT_TRUE(Pump([&] { return raw->cause.has_value(); }));
    EXPECT_GT(Dropped(), before);
    EXPECT_TRUE(Logged("message rate above the limit"));
    // Each Pong stands for a Ping that was let in. The extra 50 leaves room for those the
    // sustained rate admits while the loop is still sending.
    EXPECT_LE(CountOf<Pong>(), static_cast<std::size_t>(o.maxMessageBurst + 50));
}

TEST_F(Authority, BadPacketsNeverStopTheServer) {
    std::vector<std::vector<std::uint8_t>> packets = {
        {},
        {0xFF, 0xFF, 0xFF},
        {kKindOf<Instantiate>, 1},                                             // truncated
        {kKindOf<State>, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},            // absurd count
        std::vector<std::uint8_t>(kMaxClientMessageBytes + 1, kKindOf<Ping>),  // oversized
    };
    // The fixed seed gives the same garbage on every run, so a failure can be repeated. Lengths
    // run from 1 to 200 bytes.
    std::mt19937 random(7);
    for (int i = 0; i < 10; ++i) {
        std::vector<std::uint8_t> garbage(1 + random() % 200);
        for (auto& b : garbage) {
            b = static_cast<std::uint8_t>(random());
        }
        packets.push_back(garbage);
    }
    // A client of its own, so the room's two members play no part in the offences.
    RawClient& junk = Raw();
    std::uint64_t before = Dropped();
    for (const auto& p : packets) {
        junk.SendBytes(p);
        junk.SendBytes(p, kStateChannel);
    }
    // Fifteen packets on two channels make 30 sends. Twenty drops are enough, and a disconnect
    // also ends the wait, since the server may cut the client off before it gets that far.
    ASSERT_TRUE(Pump([&] { return Dropped() >= before + 20 || junk.cause.has_value(); }));
    EXPECT_TRUE(Logged("malformed"));
    EXPECT_TRUE(Logged("above the limit of 4096"));
    // Everyone else is served as before.
    ASSERT_TRUE((*master)->Rpc(mine, "CmdAlive", RpcTarget::All, {}));
    ASSERT_TRUE(Pump([&] { return master->recorder->rpcs.size() == 1; }));
    // A newcomer can still get in, so the server has not just kept its old connections alive.
    Peer& late = Connected("Late");
    EXPECT_TRUE(late->isConnected());
}

TEST_F(Authority, MessagesBeforeHelloAreRefused) {
    RawClient& r = Raw(false);
    std::uint64_t before = Dropped();
    r.Send(JoinRoom{(*master)->room().name});
    ASSERT_TRUE(Pump([&] { return Dropped() == before + 1; }));
    EXPECT_TRUE(Logged("sent before Hello"));
    Settle();
    // The master and the fixture's raw; the client without a Hello did not get into the room.
    EXPECT_EQ((*master)->players().size(), 2U);
}

}  // namespace
}  // namespace service::test
