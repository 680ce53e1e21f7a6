// The service seam against a real server (the library in a thread) with clients in one
// process, each in its own world with its own ServiceNetwork: what one client does reaches
// the others' objects as the seam promises.
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "NetHarness.h"
#include "engine/frame/FrameLoop.h"
#include "game/net/ServiceNetwork.h"
#include "service/server/ServerThread.h"

namespace game::testing {
namespace {

// Grants every ownership request it hears of.
class GrantingListener : public engine::Component, public NetworkCallbacks {
public:
    // Actor numbers in the order the callbacks came, so a test can check both who was reported and
    // how often.
    std::vector<std::int32_t> leavers;
    std::vector<std::int32_t> masters;
    // This runs in the client that controls the view, the one the request is passed to. The
    // transfer made here is what then reaches the whole room.
    void OnOwnershipRequest(NetworkView& view, const RoomPlayer& requester) override {
        view.TransferOwnership(requester.actorNumber);
    }
    void OnPlayerLeftRoom(const RoomPlayer& p) override { leavers.push_back(p.actorNumber); }
    void OnMasterClientSwitched(const RoomPlayer& p) override { masters.push_back(p.actorNumber); }
};

// One client with everything it needs. Members are destroyed in reverse order, so `net` goes
// before the client and the world it was built on. Keep that order when adding fields.
struct Peer {
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<service::Client> client;
    std::unique_ptr<ServiceNetwork> net;
    // Not owned: the component belongs to an object in this peer's world and lives as long as that
    // object.
    GrantingListener* listener = nullptr;
};

class ServiceRoom : public NetWorld {
protected:
    void SetUp() override {
        NetWorld::SetUp();
        engine::ComponentRegistry::Global().Add<GrantingListener>("GrantingListener");
        Write("config/build.json", R"({"scenes": ["arena"]})");
        // The scene has one object with the fixed view id 5, so each client that loads it has the
        // same view under the same id without a creation being sent.
        Write("scenes/arena.json", R"({"objects": [{"name": "Gate", "components": [
                {"type": "NetworkView", "fields": {"viewId": 5}}, {"type": "NetTestUnit"}]}]})");
        // The build list is read when the database opens: open it again, with its world.
        world.reset();
        // The old world is released before its database is replaced, and the new world is then
        // served by the new one.
        db = std::make_unique<engine::AssetDatabase>(root);
        world = std::make_unique<engine::World>();
        db->Serve(*world);
        service::ServerOptions o;
        o.bind = "127.0.0.1";
        // Port 0 lets the system choose a free port, so runs side by side do not collide. Connect
        // asks the server for the number it got.
        o.port = 0;
        o.logger = std::make_shared<spdlog::logger>(
            "server", std::make_shared<spdlog::sinks::null_sink_mt>());
        std::string error;
        server = service::ServerThread::Start(o, error);
        ASSERT_NE(server, nullptr) << error;
    }
    void TearDown() override {
        // Clients go before the server they are connected to, and both go before the base
        // fixture's own teardown, since the peers' worlds are served by its database.
        peers.clear();
        server.reset();
        NetWorld::TearDown();
    }

    // Builds a peer and returns once its client is connected. Client::Connect only starts the
    // process; it is completed by the frames stepped at the end.
    Peer& Connect(const std::string& nickname) {
        auto p = std::make_unique<Peer>();
        p->world = std::make_unique<engine::World>();
        db->Serve(*p->world);
        p->loop = std::make_unique<engine::FrameLoop>(*p->world);
        service::ClientOptions co;
        co.logger = std::make_shared<spdlog::logger>(
            "client", std::make_shared<spdlog::sinks::null_sink_mt>());
        p->client = std::make_unique<service::Client>(co);
        p->client->SetNickname(nickname);
        p->client->Connect("127.0.0.1", server->port());
        p->net = std::make_unique<ServiceNetwork>(*p->world, *p->client);
        // The network is driven as a system of the frame loop. Nothing else in the fixture runs
        // the client, so a peer handles its messages only while its frames are stepped.
        p->loop->AddSystem(*p->net, engine::FrameOrder::Network);
        {
            // Several worlds share this process, so the peer's own world is made the current one
            // while objects are created in it. The tests do the same around calls that act on a
            // world.
            const engine::World::Scope scope(*p->world);
            engine::SceneObject* o = p->world->CreateObject("Listener");
            p->listener = o->AddComponent<GrantingListener>();
            p->net->AddCallbacks(*p->listener);
        }
        // The peer must be in the list before the wait, because PumpUntil steps only listed peers.
        // `p` is empty after the move. The returned reference stays valid when the vector grows,
        // since the Peer itself stays where it is on the heap.
        peers.push_back(std::move(p));
        Peer& peer = *peers.back();
        EXPECT_TRUE(PumpUntil([&] { return peer.client->isConnectedAndReady(); }));
        return peer;
    }
    // The host creates the room and is alone in it at first, which makes it the master. Tests
    // therefore call Host before Join.
    Peer& Host(const std::string& nickname) {
        Peer& p = Connect(nickname);
        p.client->CreateRoom({});
        EXPECT_TRUE(PumpUntil([&] { return p.client->inRoom(); }));
        return p;
    }
    Peer& Join(const std::string& nickname, const Peer& host) {
        Peer& p = Connect(nickname);
        // The room is found by the name the host's client reports, so the host must already be in
        // it.
        p.client->JoinRoom(host.client->room().name);
        EXPECT_TRUE(PumpUntil([&] { return p.client->inRoom(); }));
        return p;
    }

    // Steps every world (a frame each) until `done` holds or three seconds pass.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            // Every peer gets a frame before `done` is asked, so the condition is first checked
            // after one full round, even if it already held.
            for (auto& p : peers) {
                const engine::World::Scope scope(*p->world);
                // A round is 10 ms of game time but sleeps for only 2 ms of real time, so the two
                // clocks drift apart. The time limits here count real time.
                p->loop->Step(0.01f);
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A few more rounds, for "nothing arrives" checks.
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The result is ignored, as running out of time is the point. PumpUntil gives up after
        // three seconds, so a longer `ms` would be cut to that.
        PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }

    static NetTestUnit* UnitOf(Peer& p, std::int32_t viewId) { return Unit(p.net->Find(viewId)); }
    // The unit, which the test knows is there (a missing one fails the test by throwing).
    static NetTestUnit& Must(Peer& p, std::int32_t viewId) {
        NetTestUnit* u = UnitOf(p, viewId);
        if (u == nullptr) {
            throw std::runtime_error("no unit " + std::to_string(viewId));
        }
        return *u;
    }
    // What a unit holds, or a blank with awakeViewId -2 when the client has none (yet).
    struct Seen {
        // Copies instead of pointing into the world, so a wait can ask about a unit that has not
        // arrived yet and compare plain values. -2 remains only when no unit was found.
        Seen(Peer& p, std::int32_t viewId) {
            if (const NetTestUnit* u = UnitOf(p, viewId)) {
                calls = u->calls;
                state = u->state;
                aim = u->aim;
                awakeViewId = u->awakeViewId;
            }
        }
        std::vector<NetTestUnit::Call> calls;
        CharacterNetworkData state;
        engine::Vector3 aim;
        std::int32_t awakeViewId = -2;
    };
    NetworkView* Create(Peer& p, engine::InstanceData data = {}, bool room = false) {
        // Creation needs the peer's world to be current. Only one branch below runs, so `data` is
        // moved from once.
        const engine::World::Scope scope(*p.world);
        return room ? p.net->InstantiateRoomObject("Test/Unit", engine::Vector3(1, 2, 3),
                                                   engine::Quaternion::identity(), std::move(data))
                    : p.net->Instantiate("Test/Unit", engine::Vector3(1, 2, 3),
                                         engine::Quaternion::identity(), std::move(data));
    }

    // Declared before `peers`, so that without TearDown the clients would still be destroyed
    // first.
    std::unique_ptr<service::ServerThread> server;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(ServiceRoom, ACreationArrivesWithItsIdOwnerAndDataBeforeItWakes) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* mine = Create(a, {std::int32_t{7}, std::string("red"), true});
    ASSERT_NE(mine, nullptr);
    // The creator has the id at once, without waiting for the server. The other clients find the
    // object under the same id some frames later.
    const std::int32_t id = mine->viewId();
    EXPECT_GE(id, 1000);
    EXPECT_EQ(mine->ownerActor(), a.client->actorNumber());
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(id) != nullptr; }));
    NetTestUnit* copy = UnitOf(b, id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->awakeViewId, id);
    EXPECT_EQ(copy->awakeOwner, a.client->actorNumber());
    EXPECT_EQ(copy->awakeData, (engine::InstanceData{std::int32_t{7}, std::string("red"), true}));
    EXPECT_EQ(copy->awakePosition, engine::Vector3(1, 2, 3));
    EXPECT_FALSE(b.net->Find(id)->isMine());
    EXPECT_TRUE(mine->isMine());

    // A room object belongs to nobody and is the master's to control.
    NetworkView* room = Create(a, {}, true);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(room->viewId()) != nullptr; }));
    EXPECT_TRUE(b.net->Find(room->viewId())->isRoomObject());
    EXPECT_EQ(Create(b, {}, true), nullptr) << "only the master makes room objects";

    // Destroyed by its owner: gone everywhere.
    {
        const engine::World::Scope scope(*a.world);
        // After this, `mine` and b's `copy` are freed while the frames run, so the wait below goes
        // by the number alone.
        a.net->Destroy(*mine);
    }
    EXPECT_TRUE(
        PumpUntil([&] { return b.net->Find(id) == nullptr && a.net->Find(id) == nullptr; }));
}

TEST_F(ServiceRoom, CommandsRunWithTheStampedSenderAndBadArgumentsAreDroppedAndLogged) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* mine = Create(a);
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->viewId();
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(id) != nullptr; }));

    {
        const engine::World::Scope scope(*b.world);
        // Sent from b's copy of an object that a owns: any client may send commands through a
        // view. The first goes to the master, a, and the second to both.
        b.net->Find(id)->Send("CmdHit", CommandTarget::MasterClient(), std::string("bob"), 2.5f,
                              Shot::Rocket);
        b.net->Find(id)->Send("CmdPing", CommandTarget::All());
    }
    // a gets CmdHit and CmdPing, two calls, while b gets only CmdPing. Waiting for both counts
    // lets the indexes below be used.
    ASSERT_TRUE(
        PumpUntil([&] { return Seen(a, id).calls.size() == 2 && Seen(b, id).calls.size() == 1; }));
    // That the hit is the first call shows that two commands from one sender arrive in the order
    // they were sent.
    const NetTestUnit::Call& hit = Must(a, id).calls[0];
    EXPECT_EQ(hit.name, "CmdHit");
    EXPECT_EQ(hit.sender, b.client->actorNumber());
    EXPECT_EQ(hit.text, "bob");
    EXPECT_EQ(hit.amount, 2.5f);
    EXPECT_EQ(hit.shot, Shot::Rocket);
    EXPECT_EQ(Must(b, id).calls[0].name, "CmdPing") << "All reaches the sender too";

    // Arguments of the wrong types reach the seam and run nothing.
    LogLines log;
    // Calling the client directly goes past the seam on b's side, so the check on the receiving
    // side is what gets exercised. Here the first argument is an int32 where a string belongs.
    b.client->Rpc(static_cast<std::int16_t>(id), "CmdHit", service::RpcTarget::All,
                  {std::int32_t{1}, 2.5f, std::int32_t{1}});
    // A null is refused with a reason of its own, checked by the last line of this test.
    b.client->Rpc(static_cast<std::int16_t>(id), "CmdHit", service::RpcTarget::All,
                  {std::monostate{}});
    // There is no event to wait for when a command is dropped, so the frames run for a fixed time
    // and the count must still be the two calls from before.
    PumpFor(300);
    EXPECT_EQ(Must(a, id).calls.size(), 2U);
    EXPECT_TRUE(log.Contains("command CmdHit for view " + std::to_string(id) + " from player " +
                             std::to_string(b.client->actorNumber()) + " dropped"))
        << log.text();
    EXPECT_TRUE(log.Contains("a null value")) << log.text();
}

TEST_F(ServiceRoom, TheControllerWritesStatesAndTheOthersReadThem) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* mine = Create(a);
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->viewId();
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(id) != nullptr; }));
    // The pointer is kept across the waits, which holds because the test never destroys this
    // object.
    NetTestUnit* source = &Must(a, id);
    source->state = CharacterNetworkData::Make(true, 77.0f, 2, 1, 3, 4, 5);
    source->aim = engine::Vector3(4, 5, 6);
    // The reader's own values never travel back: it is not the controller.
    Must(b, id).aim = engine::Vector3(-1, -1, -1);
    ASSERT_TRUE(PumpUntil([&] { return Seen(b, id).state == source->state; }));
    EXPECT_EQ(Must(b, id).aim, engine::Vector3(4, 5, 6));
    PumpFor(200);
    EXPECT_EQ(source->aim, engine::Vector3(4, 5, 6));

    // An unchanged state goes out about once a second, not at every send of the room's rate;
    // a change goes out at the next send.
    struct Counter : service::ClientListener {
        std::int16_t view = 0;
        int states = 0;
        void OnState(std::int16_t v, const service::ValueList&,
                     const service::MessageInfo&) override {
            // Other views send states too, so only the chosen one is counted.
            states += v == view ? 1 : 0;
        }
    } counter;
    counter.view = static_cast<std::int16_t>(id);
    b.client->AddListener(&counter);
    PumpFor(2100);
    // At about one a second, 2.1 seconds give two messages, or one more or less depending on when
    // the window starts. The limits 1 and 3 leave room for that.
    EXPECT_GE(counter.states, 1);
    EXPECT_LE(counter.states, 3) << "at the room's rate it would be about 20";
    source->aim = engine::Vector3(7, 7, 7);
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return Seen(b, id).aim == engine::Vector3(7, 7, 7); }));
    // 400 ms is well under the one-second repeat, so it is the change that triggers the send. At
    // about ten sends a second the next one is some 100 ms away.
    EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::milliseconds(400));
    // The counter is a local variable and the client outlives it, so it has to be taken off before
    // the test returns.
    b.client->RemoveListener(&counter);
}

TEST_F(ServiceRoom, SceneObjectsAreTheMastersAndTheirStatesTravel) {
    Peer& a = Host("Ann");
    {
        const engine::World::Scope scope(*a.world);
        // The level is not there when the call returns; the frames of the next wait bring it in,
        // and finding view 5 shows that it has loaded.
        a.net->LoadLevel("arena");
    }
    ASSERT_TRUE(PumpUntil([&] { return a.net->Find(5) != nullptr; }));
    Peer& b = Join("Bob", a);
    // The joiner follows the master's level and keeps its dispatch until the scene is there.
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(5) != nullptr; }));
    EXPECT_TRUE(a.net->Find(5)->isMine());
    EXPECT_FALSE(b.net->Find(5)->isMine());
    // Only the master's copy is changed. b loaded the same object from the scene itself, so its
    // new aim can only have come over the network.
    Must(a, 5).aim = engine::Vector3(9, 8, 7);
    EXPECT_TRUE(PumpUntil([&] { return Seen(b, 5).aim == engine::Vector3(9, 8, 7); }));
}

TEST_F(ServiceRoom, ALateJoinerSeesTheLiveObjectsWithTheirOwnersAndStates) {
    Peer& a = Host("Ann");
    {
        const engine::World::Scope scope(*a.world);
        a.net->LoadLevel("arena");
    }
    ASSERT_TRUE(PumpUntil([&] { return a.net->Find(5) != nullptr; }));
    NetworkView* mine = Create(a, {std::int32_t{3}});
    NetworkView* room = Create(a, {}, true);
    ASSERT_TRUE(mine != nullptr && room != nullptr);
    Must(a, mine->viewId()).state = CharacterNetworkData::Make(true, 50.0f, 1, 0, 2, 0, 6);
    // Gives the two creations and the state time to reach the server before Cat joins.
    PumpFor(300);
    Peer& c = Join("Cat", a);
    // Two things are awaited: the room object exists, shown by an id other than -2, and the owned
    // object's state has come, shown by the health of 50 set above.
    ASSERT_TRUE(PumpUntil([&] {
        return Seen(c, room->viewId()).awakeViewId != -2 &&
               Seen(c, mine->viewId()).state.health == 50;
    }));
    EXPECT_EQ(c.net->Find(mine->viewId())->ownerActor(), a.client->actorNumber());
    EXPECT_TRUE(c.net->Find(room->viewId())->isRoomObject());
    // The creation data is there in Awake for a late joiner as well, just as for a client that was
    // present.
    EXPECT_EQ(Must(c, mine->viewId()).awakeData, (engine::InstanceData{std::int32_t{3}}));
    EXPECT_NE(c.net->Find(5), nullptr)
        << "the creations came after the scene, not into the old one";
}

TEST_F(ServiceRoom, OwnershipIsRequestedFromTheControllerAndGrantedEverywhere) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* room = Create(a, {}, true);
    ASSERT_NE(room, nullptr);
    const std::int32_t id = room->viewId();
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(id) != nullptr; }));
    {
        const engine::World::Scope scope(*b.world);
        // The object has no owner, so its controller is the master, a. The request travels to a,
        // whose listener grants it, and the transfer then changes the owner on both sides.
        b.net->Find(id)->RequestOwnership();
    }
    const std::int32_t bob = b.client->actorNumber();
    ASSERT_TRUE(PumpUntil([&] {
        return a.net->Find(id)->ownerActor() == bob && b.net->Find(id)->ownerActor() == bob;
    }));
    EXPECT_TRUE(b.net->Find(id)->isMine());
    // a is still the master but has lost control: the master controls an object only while no
    // player owns it.
    EXPECT_FALSE(a.net->Find(id)->isMine());

    // A transfer by a client that does not control the object changes nothing.
    {
        const engine::World::Scope scope(*a.world);
        // Called on a's network after b has taken the object over. Being the master is not enough
        // to take it back.
        a.net->TransferOwnership(*a.net->Find(id), a.client->actorNumber());
    }
    PumpFor(300);
    EXPECT_EQ(b.net->Find(id)->ownerActor(), bob);
    EXPECT_EQ(a.net->Find(id)->ownerActor(), bob);
}

// The master picks up a room item as anyone does: its own request reaches its own listeners
// (the server passes a request on to the controller, and there is nobody else to ask).
TEST_F(ServiceRoom, TheMastersOwnRequestForARoomObjectIsAnsweredHere) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* room = Create(a, {}, true);
    ASSERT_NE(room, nullptr);
    const std::int32_t id = room->viewId();
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(id) != nullptr; }));
    {
        const engine::World::Scope scope(*a.world);
        // a already controls the object as master but does not own it. The request changes the
        // owner from 0 to Ann's number, and b must see that as well.
        room->RequestOwnership();
    }
    const std::int32_t ann = a.client->actorNumber();
    ASSERT_TRUE(PumpUntil([&] {
        return a.net->Find(id)->ownerActor() == ann && b.net->Find(id)->ownerActor() == ann;
    }));
    EXPECT_FALSE(b.net->Find(id)->isMine());
}

TEST_F(ServiceRoom, WhenTheMasterLeavesTheNextTakesOverTheRoomAndTheLeaversObjects) {
    Peer& a = Host("Ann");
    Peer& b = Join("Bob", a);
    NetworkView* mine = Create(a);
    NetworkView* room = Create(a, {}, true);
    ASSERT_TRUE(mine != nullptr && room != nullptr);
    const std::int32_t mineId = mine->viewId();
    const std::int32_t roomId = room->viewId();
    ASSERT_TRUE(PumpUntil([&] { return b.net->Find(mineId) && b.net->Find(roomId); }));
    EXPECT_FALSE(b.net->Find(roomId)->isMine());
    // Read before leaving, while the client still has its number in this room.
    const std::int32_t ann = a.client->actorNumber();
    a.client->LeaveRoom();
    // The new master and the shorter player list are both awaited, so that the two callbacks
    // checked next have had their chance to arrive.
    ASSERT_TRUE(PumpUntil([&] { return b.net->isMaster() && b.net->players().size() == 1; }));
    // Comparing whole lists also catches a callback that came twice.
    EXPECT_EQ(b.listener->masters, (std::vector<std::int32_t>{b.client->actorNumber()}));
    EXPECT_EQ(b.listener->leavers, (std::vector<std::int32_t>{ann}));
    EXPECT_TRUE(b.net->Find(roomId)->isMine()) << "room objects follow the master";
    // The leaver's object survives with its owner back to none, and that gives the new master
    // control of it.
    EXPECT_TRUE(b.net->Find(mineId)->isRoomObject()) << "a leaver's objects pass to the room";
    EXPECT_TRUE(b.net->Find(mineId)->isMine());
}

TEST_F(ServiceRoom, RoundTripAndServerTimeAreTheConnections) {
    Peer& a = Host("Ann");
    // The clock is waited for, because serverTime() may still be 0 just after joining.
    ASSERT_TRUE(PumpUntil([&] { return a.net->serverTime() > 0.0; }));
    const double before = a.net->serverTime();
    PumpFor(300);
    // serverTime() counts seconds and PumpFor milliseconds, so about 0.3 is expected. The range of
    // 0.2 to 1.5 allows for corrections of the clock and a slow machine.
    EXPECT_GT(a.net->serverTime(), before + 0.2);
    EXPECT_LT(a.net->serverTime(), before + 1.5);
    EXPECT_GE(a.net->roundTripTime(), 0);
    EXPECT_LT(a.net->roundTripTime(), 200) << "loopback";
    EXPECT_FALSE(a.net->isOffline());
    EXPECT_TRUE(a.net->isConnected());
    EXPECT_EQ(a.net->localPlayer().nickName, "Ann");
    EXPECT_EQ(a.net->localPlayer().actorNumber, a.client->actorNumber());
}

}  // namespace
}  // namespace game::testing
