// Buildings and blocks in the headless match scene: damage to destruction, what destruction
// shows, who may damage them online, their state stream, the blocks' contact test, and the
// team counts of targets and ground units.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "../objects/ObjectsHarness.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "game/effects/Effect.h"
#include "game/hud/UIScreen.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/ModeRemoval.h"
#include "game/objects/Targets.h"
#include "game/ui/BarController.h"
#include "game/world/Destroyer.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;
using testing::RoomNetwork;

// Counts the effects anywhere under the object. A template may bring effects of its own, so tests
// take a count before the destruction and expect one more after it.
int Explosions(const SceneObject& o) {
    return static_cast<int>(o.GetComponentsInChildren<Effect>(true).size());
}

// Counts enabled renderers rather than objects, because destruction switches renderers off and
// leaves their objects in place.
int ShownRenderers(SceneObject& o) {
    int n = 0;
    for (auto* r : o.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        n += r->enabled() ? 1 : 0;
    }
    return n;
}

// A mode marker as the map's would be: removes its object in this mode or not.
class TestRemoval : public ModeRemoval {
public:
    // Set right after the marker is added and before a building is put under it, since the
    // building asks as it starts.
    bool destroyable = false;
    bool isDestroyable() const override { return destroyable; }
};

class TargetsTest : public ::testing::Test {
protected:
    TargetsTest() { h.MakeCamera({0, 20, -120}, {0, 5, 0}); }
    // The destructor body runs before h is destroyed, so the mode is reset while the harness still
    // has its world.
    ~TargetsTest() override { Game::gameMode() = GameMode::None; }

    // A copy of a shipped template, started.
    template <class T>
    T& Place(const char* path, Vector3 at = {}, float maxHealth = 0.0f,
             const std::function<void(T&)>& setUp = {}) {
        // The fields are changed between Instantiate and the first frame, because the component
        // takes its starting values when it starts. A maxHealth of 100 set here gives a
        // healthValue of 100 after the frame; 0 leaves the template's own value.
        const SceneObject& tpl = Deref(h.db.LoadTemplate(path));
        SceneObject& o = Deref(h.world.Instantiate(tpl, at, engine::Quaternion::identity()));
        T& t = Deref(o.GetComponent<T>());
        if (maxHealth > 0.0f) {
            t.maxHealth = maxHealth;
        }
        if (setUp) {
            setUp(t);
        }
        h.Frame();
        return t;
    }
    // Makes the local player, id "u-1". It starts 30 up and 60 back, away from targets placed near
    // the origin, so that no block reacts to contact by accident.
    Character& Me() { return Deref(h.Spawn(true, "u-1", "Me", 0, {0, 30, -60})); }

    ObjectsHarness h;
};

TEST_F(TargetsTest, TheShippedTemplatesLoadWithTheirDataSheetValues) {
    struct Case {
        const char* path;
        ObjectType type;
        float maxHealth;
        float height;
        std::size_t affected;  // buildings' parts that go
    };
    const Case cases[] = {
        {"Targets/bld_hq", ObjectType::Build, 2000, 14, 2},
        {"Targets/bld_hangar", ObjectType::Build, 1200, 11, 2},
        {"Targets/bld_radar", ObjectType::Tower, 800, 26, 2},
        {"Targets/bld_fuel", ObjectType::Target, 400, 9, 1},
        {"Targets/blk_crates", ObjectType::Block, 60, 4, 0},
        {"Targets/blk_barrier", ObjectType::Block, 180, 6, 0},
        {"Targets/blk_pylon", ObjectType::Block, 40, 12, 0},
        {"Characters/aa_twin23", ObjectType::AntiAircraft, 300, 3.5f, 0},
        {"Characters/ugv_jackal", ObjectType::Robot, 420, 2.6f, 0},
        {"Characters/ugv_mantis", ObjectType::Robot, 420, 3.0f, 0},
        {"Characters/boat_marlin", ObjectType::Ship, 500, 3.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SceneObject* tpl = h.db.LoadTemplate(c.path);
        ASSERT_NE(tpl, nullptr);
        // This reads the component on the template itself, with no copy made and no frame run, so
        // the values are those of the asset.
        const auto& o = Deref(tpl->GetComponent<BaseObject>());
        EXPECT_EQ(o.type, c.type);
        EXPECT_FLOAT_EQ(o.maxHealth, c.maxHealth);
        EXPECT_FLOAT_EQ(o.height(), c.height);
        EXPECT_NE(o.explosionEffect.get(), nullptr);
        if (const auto* b = dynamic_cast<const Build*>(&o)) {
            ASSERT_EQ(b->affectedObjects.size(), c.affected);
            for (const auto& part : b->affectedObjects) {
                EXPECT_NE(part.get(), nullptr);
            }
        }
    }
    // Each load error becomes a failure of its own, so one run lists the faults of all the
    // templates together.
    for (const auto& e : h.db.errors()) {
        ADD_FAILURE() << e.file << " " << e.pointer << ": " << e.message;
    }
}

TEST_F(TargetsTest, ABuildingFallsToTheThirdRocketAndOnlyItsDestroyerIsTold) {
    h.MessageLine();
    Character& me = Me();
    Character& other = Deref(h.Spawn(true, "p2", "Two", 0, {30, 30, -60}));
    // With 100 health and hits of 40 the value goes 60, 20 and then 0. The first and third hits
    // are the local player's and the second is another's, so the message depends on who lands the
    // last one.
    Build& b = Place<Build>("Targets/bld_hq", {}, 100);
    ASSERT_TRUE(b.isAlive());
    ASSERT_FLOAT_EQ(b.healthValue(), 100);
    const int explosionsBefore = Explosions(b.object());

    b.ApplyBulletDamage(&me, 40);
    EXPECT_FLOAT_EQ(b.healthValue(), 60);
    b.ApplyBulletDamage(&other, 40);
    EXPECT_FLOAT_EQ(b.healthValue(), 20);
    EXPECT_EQ(h.ShownMessage(), "");
    // This hit takes the last 20 points, yet the hit marker list below holds a second 40: it
    // reports the damage dealt by the hit, not the health that was left to lose.
    b.ApplyBulletDamage(&me, 40);
    EXPECT_FALSE(b.isAlive());
    EXPECT_FLOAT_EQ(b.healthValue(), 0) << "clamped at 0, not -20";
    EXPECT_EQ(h.ShownMessage(), "Target Destroyed");
    EXPECT_EQ(h.Feed().destroyed, std::vector<std::string>{"bld_hq"});
    // The local player's hits show on the hit marker; buildings count no hits.
    EXPECT_EQ(h.Feed().hitMarkers, (std::vector<float>{40, 40}));
    EXPECT_EQ(me.stats.hits, 0);

    // Destroyed: an explosion, no collider, dark, roof and antenna gone, walls still there.
    EXPECT_EQ(Explosions(b.object()), explosionsBefore + 1);
    EXPECT_FALSE(Deref(b.collider).enabled());
    SceneObject& o = b.object();
    EXPECT_FALSE(Deref(Deref(o.FindChild("roof")).GetComponent<engine::MeshRenderer>()).enabled());
    EXPECT_FALSE(
        Deref(Deref(o.FindChild("antenna")).GetComponent<engine::MeshRenderer>()).enabled());
    // The walls are not among the two parts that disappear with this building, so they stay
    // visible and are darkened instead.
    auto& walls = Deref(Deref(o.FindChild("walls")).GetComponent<engine::MeshRenderer>());
    EXPECT_TRUE(walls.enabled());
    EXPECT_FLOAT_EQ(walls.material().mainColor.r, 0.25f);

    // Further hits on the ruin change nothing; it stays in the scene.
    b.ApplyBulletDamage(&me, 40);
    EXPECT_EQ(Explosions(b.object()), explosionsBefore + 1);
    // Five seconds is longer than the four after which a destroyed block is removed, so a building
    // treated the same way would be gone by now.
    h.Run(5);
    EXPECT_NE(b.object().world(), nullptr);
}

TEST_F(TargetsTest, ABuildingDestroyedByAnotherPlayerOrABotShowsNoMessageHere) {
    h.MessageLine();
    // The local player has to be in the scene, or there would be nobody the message could wrongly
    // be shown to.
    Me();
    Character& other = Deref(h.Spawn(true, "p2", "Two"));
    Character& bot = Deref(h.Spawn(false, "bot1", "Bot"));
    // Each building has 10 health and takes one hit of 20, so each shooter is the destroyer:
    // another player, a bot, and no character at all.
    Build& a = Place<Build>("Targets/bld_fuel", {}, 10);
    Build& b = Place<Build>("Targets/bld_radar", {40, 0, 0}, 10);
    Build& c = Place<Build>("Targets/bld_hangar", {-40, 0, 0}, 10);
    a.ApplyBulletDamage(&other, 20);
    b.ApplyBulletDamage(&bot, 20);
    c.ApplyBulletDamage(nullptr, 20);
    EXPECT_TRUE(a.isDead() && b.isDead() && c.isDead());
    EXPECT_EQ(h.ShownMessage(), "");
    EXPECT_TRUE(h.Feed().destroyed.empty());
    EXPECT_TRUE(h.Feed().hitMarkers.empty());
}

TEST_F(TargetsTest, DamageOutsideItsLimitsOrAfterTheMatchChangesNothing) {
    Character& me = Me();
    Build& b = Place<Build>("Targets/bld_hq");
    Block& k = Place<Block>("Targets/blk_barrier", {60, 0, 0});
    // NaN compares false with every number, so a check written as "below 0 or above the limit"
    // would let it through. A negative rate would heal, and the last value lies just above the
    // largest rate allowed.
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           0.0f,
                           -30.0f,
                           Character::kMaxDamageRate + 0.5f};
    for (float rate : cases) {
        SCOPED_TRACE(rate);
        // The id is that of a character in the scene, which leaves the rate as the one reason for
        // refusing the hit.
        b.ApplyDamage("u-1", rate);
        k.ApplyDamage("u-1", rate, k.centerPosition());
        EXPECT_FLOAT_EQ(b.healthValue(), 2000);
        EXPECT_FLOAT_EQ(k.healthValue(), 180);
    }
    // From here the rate of 50 is acceptable; the finished match alone stops the damage.
    h.rules.completed = true;
    b.ApplyBulletDamage(&me, 50);
    k.ApplyBulletDamage(&me, 50, k.centerPosition());
    EXPECT_FLOAT_EQ(b.healthValue(), 2000);
    EXPECT_FLOAT_EQ(k.healthValue(), 180);
}

TEST_F(TargetsTest, TheModeChoosesTheBuildingsTeamAndTheTeamsCountTheirTargets) {
    auto red = h.AddTeam(1);
    auto blue = h.AddTeam(2);
    struct Case {
        GameMode mode;
        Team* expected;
    };
    // The building below has teamId 2 and soloTeamId 1. Team mode reads the first and gives blue;
    // Solo and Training read the second and give red.
    const Case cases[] = {
        {GameMode::Team, blue.get()}, {GameMode::Solo, red.get()}, {GameMode::Training, red.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The mode is set before the building is made and the team numbers before its first frame,
        // because the team is looked up when the building starts.
        Game::gameMode() = c.mode;
        const SceneObject& tpl = Deref(h.db.LoadTemplate("Targets/bld_hangar"));
        SceneObject& o = Deref(h.world.Instantiate(tpl, {}, engine::Quaternion::identity()));
        Build& b = Deref(o.GetComponent<Build>());
        b.teamId = 2;
        b.soloTeamId = 1;
        h.Frame();
        EXPECT_EQ(b.team(), c.expected);
        // The frame after Destroy lets the building leave the registry. Without it the hangars
        // would still be counted in the sizes checked below.
        h.world.Destroy(&o);
        h.Frame();
    }

    // A building whose number names no team counts for no side.
    Game::gameMode() = GameMode::Team;
    Build& nobody = Place<Build>("Targets/bld_radar", {}, 0, [](Build& b) { b.teamId = 7; });
    EXPECT_EQ(nobody.team(), nullptr);

    // The default teams of the templates are the red base's.
    Build& hq = Place<Build>("Targets/bld_hq");
    Build& fuel = Place<Build>("Targets/bld_fuel");
    EXPECT_EQ(hq.team(), red.get());
    EXPECT_EQ(BaseObject::builds().size(), 3u) << "the hangars of the cases are gone";
    // Red has the headquarters, counted as Build, and the fuel store, counted as Target. The radar
    // has no team and falls outside these counts.
    EXPECT_EQ(BaseObject::GetAliveCount(red.get()), 2);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Target, red.get()), 1);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Build, red.get()), 1);
    EXPECT_EQ(red->objects.size(), 2u);
    // The fuel store has 400 health, so four hits of 100 bring it to exactly 0. The empty id
    // stands for no shooter and is accepted offline.
    fuel.ApplyDamage("", 100);
    fuel.ApplyDamage("", 100);
    fuel.ApplyDamage("", 100);
    fuel.ApplyDamage("", 100);
    EXPECT_TRUE(fuel.isDead());
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Target, red.get()), 0);
    EXPECT_EQ(BaseObject::GetAliveCount(red.get()), 1);
    EXPECT_EQ(BaseObject::GetAliveCount(nullptr), 1) << "the radar of no team";
}

TEST_F(TargetsTest, ABuildingRemovedInThisModeNeverRegisters) {
    auto red = h.AddTeam(1);
    // Two bases, each under a marker: the first goes in this mode, the second stays.
    auto base = [&](bool destroyable) -> SceneObject& {
        SceneObject& b = Deref(h.world.CreateObject("Base"));
        Deref(b.AddComponent<TestRemoval>()).destroyable = destroyable;
        return b;
    };
    SceneObject& gone = base(true);
    SceneObject& kept = base(false);
    const SceneObject& tpl = Deref(h.db.LoadTemplate("Targets/bld_hq"));
    Build& removed =
        Deref(Deref(h.world.Instantiate(tpl, &gone.transform())).GetComponent<Build>());
    Build& standing =
        Deref(Deref(h.world.Instantiate(tpl, &kept.transform())).GetComponent<Build>());
    // Place runs the frame in which all three buildings start. Three were made but two are
    // registered, since the one under the first marker stays out.
    Place<Build>("Targets/bld_fuel");
    EXPECT_EQ(BaseObject::builds().size(), 2u);
    EXPECT_EQ(BaseObject::objects().size(), 2u);
    EXPECT_EQ(removed.team(), nullptr);
    EXPECT_FALSE(removed.isAlive());
    EXPECT_EQ(standing.team(), red.get());
    EXPECT_EQ(red->objects.size(), 2u);
}

TEST_F(TargetsTest, TheMapsModeMarkerIsTheOneBuildingsAsk) {
    SceneObject& base = Deref(h.world.CreateObject("Base"));
    base.SetActive(false);  // asked as the building wakes, before the marker acts
    Deref(base.AddComponent<Destroyer>()).gameModes = {GameMode::Training};
    SceneObject& hq =
        Deref(h.world.Instantiate(Deref(h.db.LoadTemplate("Targets/bld_hq")), &base.transform()));
    // No frame is run between the two modes, so the marker must compare its list with the current
    // mode at each call: true for Training, which is in the list, and false for Team.
    for (GameMode mode : {GameMode::Training, GameMode::Team}) {
        Game::gameMode() = mode;
        EXPECT_EQ(ModeRemoval::IsDestroying(hq), mode == GameMode::Training);
    }
}

TEST_F(TargetsTest, TargetsShowNoHealthBarOnTheirScreenMarker) {
    SceneObject& canvas = Deref(h.world.CreateObject("HUD"));
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    SceneObject& panel = Deref(h.world.CreateObject("Markers", &canvas.transform()));
    // The panel sleeps while its components are added and its template names are set, so that
    // UIScreen wakes with them in place.
    panel.SetActive(false);
    panel.AddComponent<engine::RectTransform>();
    auto& screen = Deref(panel.AddComponent<UIScreen>());
    screen.prefScreenObj = "UI/ScreenMarker";
    screen.prefScreenPointer = "UI/ScreenPointer";
    Build& hq = Place<Build>("Targets/bld_hq");
    Build& fuel = Place<Build>("Targets/bld_fuel", {30, 0, 0});
    EXPECT_EQ(screen.FindObject(&hq), nullptr) << "no marker before the HUD is ready";
    // The buildings existed before the HUD woke, so the screen has to pick up objects already
    // registered, not just those that arrive later.
    panel.SetActive(true);
    h.Frames(3);
    ASSERT_TRUE(Game::isUIReady());
    ScreenObject& hqMarker = Deref(screen.FindObject(&hq));
    ScreenObject& fuelMarker = Deref(screen.FindObject(&fuel));
    // The headquarters is of type Build and shows its bar; the fuel store is of type Target and
    // does not.
    EXPECT_TRUE(Deref(hqMarker.health).object().activeSelf());
    EXPECT_FALSE(Deref(fuelMarker.health).object().activeSelf());
}

// --- state stream ---------------------------------------------------------------------------

TEST_F(TargetsTest, TheStateStreamCarriesLifeAndTruncatedHealth) {
    Build& master = Place<Build>("Targets/bld_hangar");
    Build& remote = Place<Build>("Targets/bld_hangar", {50, 0, 0});
    // The hangar has 1200 health, so 1100.3 is left; the fraction is there to show what the record
    // does with it.
    master.ApplyDamage("", 99.7f);
    // One method serves both directions: an empty stream is written to, and a stream made from
    // values is read from.
    StateStream out;
    master.OnNetworkState(out);
    ASSERT_EQ(out.values().size(), 1u);
    StateStream in(out.TakeValues());
    remote.OnNetworkState(in);
    EXPECT_TRUE(remote.isAlive());
    EXPECT_FLOAT_EQ(remote.healthValue(), 1100) << "1100.3 travels truncated";

    // The first record saying destroyed destroys the copy, with the same sights.
    const int before = Explosions(remote.object());
    const int shown = ShownRenderers(remote.object());
    StateStream dead(NetValues{ToNetValue(BuildNetworkData::Make(false, 0))});
    remote.OnNetworkState(dead);
    EXPECT_TRUE(remote.isDead());
    EXPECT_EQ(Explosions(remote.object()), before + 1);
    EXPECT_EQ(ShownRenderers(remote.object()), shown - 2) << "doors and roof hidden";
    EXPECT_FALSE(Deref(remote.collider).enabled());

    // A late record saying alive does not bring it back, nor does another "destroyed" explode.
    StateStream alive(NetValues{ToNetValue(BuildNetworkData::Make(true, 800))});
    remote.OnNetworkState(alive);
    StateStream again(NetValues{ToNetValue(BuildNetworkData::Make(false, 0))});
    remote.OnNetworkState(again);
    EXPECT_TRUE(remote.isDead());
    EXPECT_FLOAT_EQ(remote.healthValue(), 0);
    EXPECT_EQ(Explosions(remote.object()), before + 1);

    // A damaged stream applies nothing.
    Build& third = Place<Build>("Targets/bld_hangar", {-50, 0, 0});
    // A lone float is a value of the wrong kind where the building expects its record, so neither
    // life nor health may change.
    StateStream wrong(NetValues{ToNetValue(3.0f)});
    third.OnNetworkState(wrong);
    EXPECT_TRUE(third.isAlive());
    EXPECT_FLOAT_EQ(third.healthValue(), 1200);
}

// --- online ---------------------------------------------------------------------------------

// This client is actor 1 ("u-1") and the master; actor 2 flies "p2".
class TargetsOnlineTest : public TargetsTest {
protected:
    // The owner is set before the first frame, so the character starts as its pilot's and not as
    // this client's by default. The id serves as the name too.
    Character& Pilot(const std::string& id, std::int32_t owner) {
        SceneObject& o = Deref(h.world.Instantiate(*h.characterTemplate, Vector3(),
                                                   engine::Quaternion::identity(), nullptr,
                                                   Character::CreateData(true, id, id, 0, 0, 0)));
        Character& c = Deref(o.GetComponent<Character>());
        net.SetOwnerOf(c, owner);
        h.Frame();
        return c;
    }
    // Delivers a command as if it had come over the network. The sender in info is the client it
    // came from, while the shooter's id in args is what that client claims; the tests set the two
    // apart on purpose.
    void Arrive(BaseObject& target, std::string_view name, std::int32_t sender, NetValues args) {
        CommandInfo info;
        info.sender = Deref(net.FindPlayer(sender));
        info.viewId = target.viewId();
        net.DeliverCommand(target.viewId(), name, args, info);
    }
    // h belongs to the base class, so it is built before net and destroyed after it, and the world
    // outlives the network that uses it.
    RoomNetwork net{h.world};
};

TEST_F(TargetsOnlineTest, HitsGoToTheMasterWhichAppliesThemOnlyFromTheShootersClient) {
    Character& me = Pilot("u-1", 1);
    Pilot("p2", 2);
    Build& b = Place<Build>("Targets/bld_hq");
    Block& k = Place<Block>("Targets/blk_crates", {30, 0, 0});
    // Owner 0 is neither pilot's number. Who may apply the damage depends on being the master, not
    // on owning the target.
    net.SetOwnerOf(b, 0);
    net.SetOwnerOf(k, 0);
    b.ApplyBulletDamage(&me, 12);
    k.ApplyBulletDamage(&me, 12, {30, 2, 0});
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].name, "CmdApplyDamage");
    EXPECT_EQ(net.sent[0].target.kind, CommandTarget::Kind::MasterClient);
    // A building's command carries the shooter's id and the rate; a block's has the hit point as
    // its third argument.
    EXPECT_EQ(net.sent[0].args.size(), 2u);
    EXPECT_EQ(net.sent[1].target.kind, CommandTarget::Kind::MasterClient);
    EXPECT_EQ(net.sent[1].args.size(), 3u);
    EXPECT_FLOAT_EQ(b.healthValue(), 2000) << "applied when the command arrives";

    struct Case {
        const char* what;
        std::int32_t sender;
        std::string owner;
        float buildAfter;
        float blockAfter;
    };
    // Health carries over from row to row, so the order matters. Starting from 2000 and 60, the
    // first claim is refused because p2 belongs to actor 2, not 3. The second matches and takes 10
    // from each, the next three are refused, and the last one takes 10 more, to 1980 and 40.
    const Case cases[] = {
        {"a third client claiming p2's shot", 3, "p2", 2000, 60},
        {"p2's shot from p2's client", 2, "p2", 1990, 50},
        {"my shot from p2's client", 2, "u-1", 1990, 50},
        {"an unknown shooter", 2, "nobody", 1990, 50},
        {"no shooter", 1, "", 1990, 50},
        {"my shot from my client", 1, "u-1", 1980, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrive(b, "CmdApplyDamage", c.sender, {c.owner, 10.0f});
        Arrive(k, "CmdApplyDamage", c.sender, {c.owner, 10.0f, Vector3(30, 2, 0)});
        EXPECT_FLOAT_EQ(b.healthValue(), c.buildAfter);
        EXPECT_FLOAT_EQ(k.healthValue(), c.blockAfter);
    }
    // Arguments of the wrong kinds are dropped before any handler.
    Arrive(b, "CmdApplyDamage", 1, {std::string("u-1"), std::int32_t{10}});
    EXPECT_FLOAT_EQ(b.healthValue(), 1980);
}

TEST_F(TargetsOnlineTest, TheKillMessageGoesToTheDestroyersPlayerAndComesOnlyFromTheMaster) {
    h.MessageLine();
    Pilot("u-1", 1);
    Pilot("p2", 2);
    Build& b = Place<Build>("Targets/bld_fuel", {}, 20);
    net.SetOwnerOf(b, 0);
    // The hit of 25 is more than the 20 health, and it is p2's own, so this client as master
    // destroys the building and sends the kill message to actor 2 instead of showing it here.
    Arrive(b, "CmdApplyDamage", 2, {std::string("p2"), 25.0f});
    EXPECT_TRUE(b.isDead());
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].name, "CmdWriteKill");
    EXPECT_EQ(net.sent[0].target.kind, CommandTarget::Kind::Player);
    EXPECT_EQ(net.sent[0].target.actorNumber, 2);
    EXPECT_EQ(h.ShownMessage(), "");

    // Actor 2 is a known player but not the master. The same command from actor 1, the master, is
    // obeyed below.
    Arrive(b, "CmdWriteKill", 2, {});
    EXPECT_EQ(h.ShownMessage(), "") << "only the master may say so";
    Arrive(b, "CmdWriteKill", 1, {});
    EXPECT_EQ(h.ShownMessage(), "Target Destroyed");
}

TEST_F(TargetsOnlineTest, AClientThatIsNotTheMasterAppliesNoDamage) {
    // This client is still actor 1 but no longer decides. The shot that arrives next is honestly
    // its own shooter's, so it is dropped just because this client is not the master.
    net.master = 2;
    Character& me = Pilot("u-1", 1);
    Build& b = Place<Build>("Targets/bld_hq");
    net.SetOwnerOf(b, 0);
    Arrive(b, "CmdApplyDamage", 1, {std::string("u-1"), 10.0f});
    EXPECT_FLOAT_EQ(b.healthValue(), 2000);
    // A hit made here is still sent on to the master, which now is another client.
    b.ApplyBulletDamage(&me, 10);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].target.kind, CommandTarget::Kind::MasterClient);
}

// --- blocks ---------------------------------------------------------------------------------

TEST_F(TargetsTest, ABlocksHealthIsClampedAndItIsGoneFourSecondsAfterItsDestruction) {
    Character& me = Me();
    Block& k = Place<Block>("Targets/blk_crates", {20, 0, 0});
    EXPECT_TRUE(BaseObject::objects().size() == 1u) << "only the character registers";
    EXPECT_EQ(k.object().layer(), CollisionLayer::ObjCamBullet);
    // The crates have 60 health: the first hit leaves 15, and the second would leave -30.
    k.ApplyBulletDamage(&me, 45, {20, 2, 0});
    EXPECT_FLOAT_EQ(k.healthValue(), 15);
    k.ApplyBulletDamage(&me, 45, {20, 2, 0});
    EXPECT_TRUE(k.isDead());
    EXPECT_FLOAT_EQ(k.healthValue(), 0) << "clamped at 0, not -30";
    EXPECT_EQ(k.GetNetworkData(), BuildNetworkData::Make(false, 0));
    EXPECT_EQ(h.Feed().destroyed, std::vector<std::string>{"blk_crates"});
    // The explosion hangs under the block and has to stay visible, so renderers that sit below an
    // Effect are passed over.
    for (auto* r : k.object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (r->object().GetComponentInParent<Effect>() == nullptr) {
            EXPECT_FALSE(r->enabled()) << r->object().name();
        }
    }
    EXPECT_TRUE(h.Feed().hitMarkers.empty()) << "blocks show no hit marker";
    // The reference reads as null once the object is destroyed, which a plain pointer or the
    // reference k could not tell.
    engine::Ref<SceneObject> ref(&k.object());
    // The two runs bracket the removal: at 3.9 seconds the block is still there, and at 4.1 it is
    // gone.
    h.Run(3.9f);
    EXPECT_NE(ref.get(), nullptr);
    h.Run(0.2f);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(TargetsTest, ABlockFlownIntoExplodesBesideThePlayerAndHurtsHimOnce) {
    Character& me = Me();
    // Moves the player from the height where Me() puts him down to the blocks' level, so that
    // contact can happen at all.
    me.transform().SetPosition({0, 0, 0});
    me.MakeFullHealth();
    h.Frame();
    Block& k = Place<Block>("Targets/blk_barrier", {8, 0, 0});
    // applyDamage is switched off before this block's first frame, so it has no frame in which it
    // could react to the player standing 3 away.
    Block& off =
        Place<Block>("Targets/blk_crates", {-3, 0, 0}, 0, [](Block& b) { b.applyDamage = false; });
    // Stands well away from the player and must come through the whole test untouched.
    Block& far = Place<Block>("Targets/blk_pylon", {40, 0, 40});
    const int before = Explosions(k.object());
    // Nothing touches yet: the barrier is 12 m wide, so move the player into its end.
    h.Run(0.5f);
    EXPECT_TRUE(k.isAlive());
    me.transform().SetPosition({4, 0, 0});
    h.Run(0.3f);
    EXPECT_TRUE(k.isDead());
    EXPECT_FLOAT_EQ(me.healthValue(), 400 - 100);
    ASSERT_EQ(Explosions(k.object()), before + 1);
    // The new explosion is taken as the last effect in the list. It belongs 3 from the player's
    // centre along +x, the side on which the barrier lies from him.
    const auto* e = k.object().GetComponentsInChildren<Effect>(true).back();
    const Vector3 expected = me.centerPosition() + Vector3(3, 0, 0);
    EXPECT_NEAR(Vector3::Distance(e->transform().position(), expected), 0.0f, 1e-3f);
    // The barrier's object is still in the scene, as it is removed four seconds after its
    // destruction, so a wreck that kept hurting would show here.
    h.Run(1.0f);
    EXPECT_FLOAT_EQ(me.healthValue(), 300) << "once";
    // The crates overlap the player too, but do not react; they can still be shot.
    me.transform().SetPosition({-3, 0, 0});
    h.Run(0.5f);
    EXPECT_TRUE(off.isAlive());
    EXPECT_FLOAT_EQ(me.healthValue(), 300);
    // Sixty is the full health of the crates, so this one shot destroys them: the switch stops the
    // contact, not the damage.
    off.ApplyBulletDamage(&me, 60, off.centerPosition());
    EXPECT_TRUE(off.isDead());
    EXPECT_TRUE(far.isAlive());
}

TEST_F(TargetsTest, ABlockShotByNoCharacterIsDestroyedWithoutScore) {
    Block& k = Place<Block>("Targets/blk_pylon");
    // No character has this id. Offline the hit still counts, 50 against the pylon's 40 health,
    // whereas the online test refuses an unknown shooter. With nobody to credit, no destruction is
    // reported.
    k.ApplyDamage("gone", 50, k.centerPosition());
    EXPECT_TRUE(k.isDead());
    EXPECT_TRUE(h.Feed().destroyed.empty());
    StateStream out;
    k.OnNetworkState(out);
    // The copy is whole until the stream reaches it, so its death can only come from the record.
    Block& remote = Place<Block>("Targets/blk_pylon", {20, 0, 0});
    StateStream in(out.TakeValues());
    remote.OnNetworkState(in);
    EXPECT_TRUE(remote.isDead());
}

// --- ground units ---------------------------------------------------------------------------

// What the AI would attach: records each call.
class RecordingGroundBots : public GroundBots {
public:
    struct Call {
        Character* unit;
        GroundUnitKind kind;
        SceneObject* spawner;
    };
    std::vector<Call> calls;
    void Attach(Character& unit, GroundUnitKind kind, SceneObject* spawner) override {
        calls.push_back({&unit, kind, spawner});
        // The alive counts and the hits further down need units that start with their health
        // filled.
        unit.MakeFullHealth();
    }
};

TEST_F(TargetsTest, GroundUnitsGetTheirKindsBehaviourAndCountForTheirTeam) {
    RecordingGroundBots bots;
    // Set before a unit is made, because Attach is called while the unit starts.
    h.world.Set<GroundBots>(&bots);
    auto red = h.AddTeam(1);
    SceneObject& spawner = Deref(h.world.CreateObject("BotSpawner"));
    // The units are created with spawner number 4, which is how the attach call comes to carry
    // this object.
    h.spawners.bots[4] = &spawner;
    auto make = [&](const char* path, Vector3 at, int team) -> Character& {
        const SceneObject& tpl = Deref(h.db.LoadTemplate(path));
        SceneObject& o =
            Deref(h.world.Instantiate(tpl, at, engine::Quaternion::identity(), nullptr,
                                      Character::CreateData(false, "bot", "Bot", 0, 4, team)));
        h.Frame();
        return Deref(o.GetComponent<Character>());
    };
    // A cast to a reference throws when the template holds another class, so a wrong component
    // fails the test here. The first two units join team 1; the boat's number 0 names no team, so
    // it is counted under nullptr.
    auto& aa = dynamic_cast<AntiAircraft&>(make("Characters/aa_twin23", {0, 0, 0}, 1));
    auto& ugv = dynamic_cast<Vehicle&>(make("Characters/ugv_jackal", {20, 0, 0}, 1));
    auto& boat = dynamic_cast<Vehicle&>(make("Characters/boat_marlin", {40, 0, 0}, 0));
    ASSERT_EQ(bots.calls.size(), 3u);
    EXPECT_EQ(bots.calls[0].kind, GroundUnitKind::Turret);
    EXPECT_EQ(bots.calls[1].kind, GroundUnitKind::Vehicle);
    EXPECT_EQ(bots.calls[0].spawner, &spawner);
    EXPECT_NE(ugv.weaponMount.get(), nullptr);
    EXPECT_NE(boat.weaponMount.get(), nullptr);
    EXPECT_NE(aa.head(), nullptr) << "the turret model's head";
    EXPECT_NE(aa.rootCollider.get(), nullptr);

    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::AntiAircraft, red.get()), 1);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Robot, red.get()), 1);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Ship, nullptr), 1);
    DamageCommand kill;
    kill.damageRate = 100;
    // Five hits of 100 are well above the template's 300 health. That leaves the jackal as the one
    // living unit of the red team.
    for (int i = 0; i < 5; ++i) {
        aa.ApplyDamage(kill);
    }
    EXPECT_TRUE(aa.isDead());
    EXPECT_EQ(BaseObject::GetAliveCount(red.get()), 1);
    h.Run(31);
    EXPECT_FALSE(aa.visibility()) << "the wreck is hidden after 30 s";
    // bots is a local and is destroyed before the fixture's world, so the world must drop its
    // pointer first.
    h.world.Set<GroundBots>(nullptr);
}

TEST_F(TargetsTest, AGroundUnitStreamsWhereItsGunFaces) {
    auto make = [&](Vector3 at) -> AntiAircraft& {
        const SceneObject& tpl = Deref(h.db.LoadTemplate("Characters/aa_twin23"));
        SceneObject& o =
            Deref(h.world.Instantiate(tpl, at, engine::Quaternion::identity(), nullptr,
                                      Character::CreateData(false, "aa", "AA", 0, 0, 0)));
        h.Frame();
        return Deref(o.GetComponent<AntiAircraft>());
    };
    AntiAircraft& owner = make({});
    AntiAircraft& copy = make({30, 0, 0});
    // No GroundBots is set in this test, so the owner's health is filled by hand. The copy is not
    // filled; its 300 is read after the stream has reached it.
    owner.MakeFullHealth();
    // The direction is turned to the side and raised at once, so a stream that lost either part
    // would miss the limit of 0.1 below. Its length does not matter, as Angle compares directions.
    Deref(owner.head()).SetForward(Vector3(1, 0.5f, 0));
    StateStream out;
    owner.OnNetworkState(out);
    ASSERT_EQ(out.values().size(), 2u);
    StateStream in(out.TakeValues());
    copy.OnNetworkState(in);
    EXPECT_TRUE(in.ok());
    EXPECT_LT(Vector3::Angle(Deref(copy.head()).forward(), Vector3(1, 0.5f, 0)), 0.1f);
    EXPECT_FLOAT_EQ(copy.healthValue(), 300);
}

}  // namespace
}  // namespace game
