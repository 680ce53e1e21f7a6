// The run's route: the pieces a level offers, a piece laid on the previous one's exit, the
// obstacle test that drops a piece (and its contents with it), the wait when no piece is
// offered, a piece's loot and bots half a second after it is laid, the wall behind the player,
// and the removal of a passed piece with the loot nobody holds and the bots it brought.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../data/DataTestSupport.h"
#include "../objects/ObjectsHarness.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/input/InputManager.h"
#include "game/objects/Item.h"
#include "game/world/BotSpawner.h"
#include "game/world/ItemSpawner.h"
#include "game/world/LevelManager.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"
#include "game/world/Platform.h"
#include "game/world/PlayerSpawner.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

// A straight piece 100 long and 40 wide (unless told), entry at its origin; a loot point with
// a gun-ammo box and a bot point in the middle.
std::string Piece(const std::string& name, int level, float length = 100.0f, float turn = 0.0f) {
    const float r = turn * 3.14159265f / 180.0f;
    const float x = std::sin(r) * length;
    const float z = turn == 0.0f ? length : std::cos(r) * length;
    const std::string p2 = "[" + std::to_string(x) + ", 0, " + std::to_string(z) + "]";
    return R"({"name": ")" + name +
           R"(", "components": [{"type": "Platform", "fields": {"level": )" +
           std::to_string(level) + R"(}}],
  "children": [
    {"name": "p1"},
    {"name": "p2", "position": )" +
           p2 + R"(, "rotation": [0, )" + std::to_string(turn) + R"(, 0]},
    {"name": "wall", "position": )" +
           p2 + R"(, "rotation": [0, )" + std::to_string(turn) + R"(, 0],
     "layer": 8, "components": [{"type": "BoxCollider", "fields": {"size": [40, 50, 2]}},
                                {"type": "MeshRenderer", "fields": {"mesh": "Primitives/Box"}}]},
    {"name": "Outline", "components": [{"type": "PolygonControl", "fields": {"grounded": false}}],
     "children": [
      {"name": "a", "position": [-20, 0, 0], "components": [{"type": "PointControl", "fields": {"contactPoints": [{"ref": "Outline/d"}, {"ref": "Outline/b"}]}}]},
      {"name": "b", "position": [20, 0, 0], "components": [{"type": "PointControl", "fields": {"contactPoints": [{"ref": "Outline/a"}, {"ref": "Outline/c"}]}}]},
      {"name": "c", "position": [20, 0, )" +
           std::to_string(length) +
           R"(], "components": [{"type": "PointControl", "fields": {"contactPoints": [{"ref": "Outline/b"}, {"ref": "Outline/d"}]}}]},
      {"name": "d", "position": [-20, 0, )" +
           std::to_string(length) +
           R"(], "components": [{"type": "PointControl", "fields": {"contactPoints": [{"ref": "Outline/c"}, {"ref": "Outline/a"}]}}]}]},
    {"name": "Pad", "position": [0, 3, 50], "components": [{"type": "PlayerSpawner", "fields": {"id": 2, "grounded": false}}]},
    {"name": "Loot", "position": [0, 0, 50], "components": [{"type": "ItemSpawner", "fields": {"spawnRate": 100, "list": [{"spawnRate": 1, "objects": [{"template": "Items/ammo_m30"}]}]}}]},
    {"name": "Bot 1", "position": [10, 0, 60], "components": [{"type": "BotSpawner", "fields": {"id": 1, "type": "AntiAircraft", "grounded": false}}]}
  ]})";
}

// The bot roster as the pieces see it: each bot a test character, on the spawner's platform.
struct Roster : MatchPartners {
    testing::ObjectsHarness* h = nullptr;
    std::vector<int> spawned;
    void SpawnBot(BotSpawner& spawner) override {
        spawned.push_back(spawner.id);
        Character* bot = h->Spawn(false, "bot" + std::to_string(spawned.size()), "Bot", 1,
                                  spawner.transform().position());
        if (bot != nullptr) {
            bot->SetPlatform(spawner.platform.get());
        }
    }
};

class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() {
        Game::gameMode() = GameMode::HeliRun;
        Game::isUIReady() = true;
        roster.h = &h;
        h.world.Set<MatchPartners>(&roster);
    }
    ~PlatformTest() override {
        h.world.Set<MatchPartners>(nullptr);
        Game::isUIReady() = false;
        MapArea::active.Reset();
    }

    const SceneObject& Template(const std::string& name, int level, float length = 100.0f,
                                float turn = 0.0f) {
        _templates.push_back(
            h.db.ParseTemplate(Piece(name, level, length, turn), "tests/" + name + ".json"));
        EXPECT_TRUE(h.db.errors().empty());
        return *_templates.back();
    }
    // The chain's first piece at the origin and its generator, offering `entries`.
    PlatformCreator& Route(std::vector<SpawnInfo> entries, int createCount = 1) {
        SceneObject& area = Deref(h.world.CreateObject("MapArea"));
        area.SetActive(false);
        auto* a = area.AddComponent<MapArea>();
        a->size = 20000;
        a->maxHeigth = 300;
        area.SetActive(true);
        first = Deref(h.world.Instantiate(Template("first", 0))).GetComponent<Platform>();
        SceneObject& o = Deref(h.world.CreateObject("PlatformCreator"));
        o.SetActive(false);
        auto* c = o.AddComponent<PlatformCreator>();
        c->createCount = createCount;
        c->viewDistance = 500;
        c->destroyDistance = 300;
        c->lastPlatform = first;
        c->spawnObjects = std::move(entries);
        o.SetActive(true);
        h.Frame();
        return *c;
    }
    static SpawnInfo Entry(const SceneObject& piece, int weight) {
        SpawnInfo e;
        e.spawnRate = weight;
        e.objects.emplace_back(&piece);
        return e;
    }
    int Pieces() { return static_cast<int>(h.world.FindObjectsOfType<Platform>().size()); }
    // A mesa whose face stands 490 out along +z, reaching above half the ceiling (150).
    void Mesa() {
        SceneObject& mesa = Deref(h.world.CreateObject("mesa"));
        mesa.SetActive(false);
        mesa.SetLayer(CollisionLayer::ObjCamBullet);
        mesa.transform().SetPosition({0, 100, 500});
        mesa.AddComponent<engine::BoxCollider>()->size = {400, 200, 20};
        mesa.SetActive(true);
        h.Frame();
    }

    testing::ObjectsHarness h;
    Roster roster;
    Platform* first = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _templates;
};

TEST_F(PlatformTest, ALevelOffersThePiecesUnlockedByThenAndNothingWithoutLength) {
    test::LogCapture log;
    const SceneObject& early = Template("early", 0);
    const SceneObject& late = Template("late", 3);
    const SceneObject& flat = Template("flat", 0, 0.0f);
    PlatformCreator& c = Route({Entry(early, 5), Entry(late, 5), Entry(flat, 5), SpawnInfo{}});
    const struct {
        int level;
        std::vector<std::string> offered;
    } cases[] = {{0, {"early"}}, {2, {"early"}}, {3, {"early", "late"}}, {40, {"early", "late"}}};
    for (const auto& k : cases) {
        std::vector<std::string> names;
        for (const SpawnInfo& e : c.GetPlatforms(k.level)) {
            names.push_back(Deref(e.objects.front().get()).name());
        }
        EXPECT_EQ(names, k.offered) << "level " << k.level;
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("entry flat is no platform piece"), std::string::npos) << text;
    EXPECT_EQ(text.find("entry flat", text.find("entry flat") + 1), std::string::npos)
        << "told once";
}

TEST_F(PlatformTest, APieceIsLaidOnThePreviousExitFacingAlongIt) {
    const SceneObject& corner = Template("corner", 0, 80.0f, 90.0f);
    PlatformCreator& c = Route({Entry(corner, 1)});
    c.SetEnabled(false);  // stepped by hand
    first->transform().SetPositionAndRotation({100, 15, 200}, engine::Quaternion::Euler(0, 90, 0));
    ASSERT_EQ(c.CreatePlatforms(), 1);
    const Platform& a = Deref(c.lastPlatform.get());
    ASSERT_EQ(c.CreatePlatforms(), 1);
    const Platform& b = Deref(c.lastPlatform.get());
    EXPECT_NE(&a, &b);
    // The first piece's exit is 100 ahead of its entry (east): the corner starts there, facing
    // east, and turns south; the next corner starts on that exit, facing south.
    const Vector3 firstExit = Deref(first->p2.get()).transform().position();
    EXPECT_LT(Vector3::Distance(Deref(a.p1.get()).transform().position(), firstExit), 0.01f);
    EXPECT_LT(Vector3::Angle(a.transform().forward(), {1, 0, 0}), 0.01f);
    const engine::Transform& exitA = Deref(a.p2.get()).transform();
    EXPECT_LT(Vector3::Distance(Deref(b.p1.get()).transform().position(), exitA.position()), 0.01f);
    EXPECT_LT(Vector3::Angle(b.transform().forward(), {0, 0, -1}), 0.01f);
    EXPECT_NEAR(b.transform().position().y, 15.0f, 0.01f);
}

TEST_F(PlatformTest, APieceFacingAMountainIsDroppedAndTheChainGoesOnFromThePreviousOne) {
    test::LogCapture log;
    const SceneObject& straight = Template("straight", 0);
    PlatformCreator& c = Route({Entry(straight, 1)});
    c.SetEnabled(false);  // stepped by hand
    c.viewDistance = 250;
    Mesa();
    ASSERT_EQ(c.CreatePlatforms(), 1) << "an exit at 200 sees up to 450: clear";
    const Platform* laid = c.lastPlatform.get();
    // The next exit (300) sees the mesa within 250 at 150 up: dropped, logged, no contents.
    EXPECT_EQ(c.CreatePlatforms(), 0);
    EXPECT_EQ(c.lastPlatform.get(), laid);
    EXPECT_TRUE(log.Has("info Platform Destroyed -> straight")) << log.text();
    h.Run(1.0f);
    EXPECT_EQ(Pieces(), 2) << "the first and the one laid";
    EXPECT_EQ(roster.spawned.size(), 2u) << "the first and the laid piece, not the dropped one";
    int ammo = 0;
    for (const auto& r : Item::items()) {
        ammo += Deref(r.get()).platform.get() == &laid->object() ? 1 : 0;
    }
    EXPECT_EQ(ammo, 1);
    // Blocked, the generator waits between attempts rather than remaking pieces every frame.
    c.SetEnabled(true);
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 150}));
    (void)me;
    const std::size_t before = log.text().size();
    h.Run(2.0f);
    const std::string after = log.text().substr(before);
    int drops = 0;
    for (std::size_t at = after.find("Platform Destroyed"); at != std::string::npos;
         at = after.find("Platform Destroyed", at + 1)) {
        ++drops;
    }
    EXPECT_LE(drops, 5) << "at most one attempt each half second";
}

// A route of straights towards a mesa whose face stands 500 out: the end laid at 100–200 sees
// clear, every piece after it would face the mesa within 250.
class DeadEndTest : public PlatformTest {
protected:
    PlatformCreator& Towards() {
        const SceneObject& straight = Template("straight", 0);
        PlatformCreator& c = Route({Entry(straight, 1)});
        c.SetEnabled(false);  // stepped by hand
        c.viewDistance = 250;
        Mesa();
        EXPECT_EQ(c.CreatePlatforms(), 1);
        return c;
    }
};

// After two steps whose every draw was blocked the end is taken back and the route goes on
// from the piece before it.
TEST_F(DeadEndTest, TheEndIsTakenBackAndTheRouteGoesOnFromThePieceBefore) {
    test::LogCapture log;
    PlatformCreator& c = Towards();
    const Platform* end = c.lastPlatform.get();
    EXPECT_EQ(c.CreatePlatforms(), 0);
    EXPECT_EQ(c.lastPlatform.get(), end) << "one blocked step is not yet a dead end";
    EXPECT_EQ(c.CreatePlatforms(), 0);
    h.Frame();
    EXPECT_EQ(c.lastPlatform.get(), first);
    EXPECT_TRUE(log.Has("info Route backs up from straight (dead end)")) << log.text();
    EXPECT_EQ(Pieces(), 1);
    EXPECT_EQ(c.CreatePlatforms(), 1) << "on from the piece before";
    EXPECT_EQ(Deref(c.lastPlatform.get()).chainIndex(), 1);
}

// The piece the player is over stays, dead end or not.
TEST_F(DeadEndTest, TheEndThePlayerIsOverStays) {
    test::LogCapture log;
    PlatformCreator& c = Towards();
    const Platform* end = c.lastPlatform.get();
    h.Spawn(true, "u-1", "Me", 0, {0, 20, 150});
    h.Frame();
    ASSERT_EQ(c.activePlatform.get(), end);
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(c.CreatePlatforms(), 0);
    }
    h.Frame();
    EXPECT_EQ(c.lastPlatform.get(), end);
    EXPECT_FALSE(log.Has("Route backs up")) << log.text();
    EXPECT_EQ(Pieces(), 2);
}

TEST_F(PlatformTest, ALevelWithoutPiecesLaysNothingAndSaysSoOnce) {
    test::LogCapture log;
    const SceneObject& late = Template("late", 3);
    PlatformCreator& c = Route({Entry(late, 5)}, 3);
    Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 10}));
    h.Run(3.0f);
    EXPECT_EQ(Pieces(), 1);
    EXPECT_EQ(c.lastPlatform.get(), first);
    const std::string text = log.text();
    const std::string said = "no platform piece is offered at level 0";
    ASSERT_NE(text.find(said), std::string::npos) << text;
    EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos) << "once";

    // Weights of 0 offer nothing either; an empty table of entries neither.
    c.spawnObjects = {Entry(late, 0)};
    EXPECT_EQ(c.CreatePlatforms(), 0);
    c.spawnObjects.clear();
    EXPECT_EQ(c.CreatePlatforms(), 0);
    EXPECT_EQ(Pieces(), 1);
}

TEST_F(PlatformTest, ThePlayerOverAPieceRespawnsThereAndItsWallClosesOnceItIsPassed) {
    const SceneObject& straight = Template("straight", 0);
    PlatformCreator& c = Route({Entry(straight, 1)});
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, -50}));
    Platform& p = *first;
    EXPECT_FALSE(p.isWallActive());
    // Behind the exit line but never over the piece: the wall stays open.
    p.Step({60, 20, 150});
    EXPECT_FALSE(p.isWallActive());
    p.Step({0, 20, 40});
    EXPECT_TRUE(p.onPlatform());
    EXPECT_EQ(me.spawner(), p.spawner());
    EXPECT_EQ(c.activePlatform.get(), &p);
    p.Step({0, 20, 99});
    EXPECT_FALSE(p.isWallActive()) << "not past the exit yet";
    p.Step({0, 20, 101});
    EXPECT_TRUE(p.isWallActive());
    // Back across the exit line from behind: it stays closed.
    p.Step({0, 20, 90});
    EXPECT_TRUE(p.isWallActive());
}

TEST_F(PlatformTest, APassedPieceGoesWithItsBotsAndTheLootNobodyHoldsButNotWhileActive) {
    const SceneObject& straight = Template("straight", 0);
    PlatformCreator& c = Route({Entry(straight, 1)});
    c.SetEnabled(false);  // stepped by hand
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, -50}));
    ASSERT_EQ(c.CreatePlatforms(), 1);
    Platform& second = Deref(c.lastPlatform.get());
    h.Run(0.3f);
    EXPECT_FALSE(second.objectsCreated()) << "half a second after it is laid";
    h.Run(0.4f);
    ASSERT_TRUE(second.objectsCreated());
    ASSERT_EQ(roster.spawned.size(), 2u) << "both pieces' bots";
    ASSERT_EQ(Item::items().size(), 2u);
    Item* kept = nullptr;
    for (const auto& r : Item::items()) {
        if (Deref(r.get()).platform.get() == &second.object()) {
            kept = r.get();
        }
    }
    ASSERT_NE(kept, nullptr);
    kept->SetOwner(&me);

    // Over the second piece, past its exit, then far away while it is still the active one.
    second.Step({0, 20, 150});
    second.Step({0, 20, 201});
    ASSERT_TRUE(second.isWallActive());
    second.Step({0, 20, 5000});
    h.Frame();
    EXPECT_EQ(Pieces(), 2) << "the active piece stays however far";

    // Another piece becomes active: the second goes, with its bot, not with the held box.
    c.activePlatform = first;
    const int botsBefore = static_cast<int>(BaseObject::characters().size());
    second.Step({0, 20, 5000});
    h.Frame();
    EXPECT_EQ(Pieces(), 1);
    EXPECT_EQ(static_cast<int>(BaseObject::characters().size()), botsBefore - 1);
    ASSERT_EQ(Item::items().size(), 2u) << "the first piece's box and the held one";
    EXPECT_NE(kept->object().isDestroying(), true);
}

TEST_F(PlatformTest, APieceCutPastWithoutAVisitGoesOnceTheRouteIsBeyondItAndThePlayerFar) {
    const SceneObject& straight = Template("straight", 0);
    PlatformCreator& c = Route({Entry(straight, 1)}, 1);
    c.SetEnabled(false);  // stepped by hand
    ASSERT_EQ(c.CreatePlatforms(), 1);
    Platform& skipped = Deref(c.lastPlatform.get());
    ASSERT_EQ(c.CreatePlatforms(), 1);
    Platform& ahead = Deref(c.lastPlatform.get());
    EXPECT_EQ(skipped.chainIndex(), first->chainIndex() + 1);
    EXPECT_EQ(ahead.chainIndex(), skipped.chainIndex() + 1);
    Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, 250}));
    // The player is over the third piece, never having been over the second.
    ahead.Step({0, 20, 250});
    ASSERT_EQ(c.activePlatform.get(), &ahead);
    skipped.Step({0, 20, 250});
    h.Frame();
    EXPECT_EQ(Pieces(), 3) << "near: kept";
    skipped.Step({0, 20, 900});
    ahead.Step({0, 20, 900});
    h.Frame();
    EXPECT_EQ(Pieces(), 2) << "far and behind the route: gone";
    EXPECT_TRUE(c.activePlatform.get() == &ahead) << "the active piece stays";
}

TEST_F(PlatformTest, TheForwardFlightIsFullWhileTheActiveExitIsInView) {
    test::WorldProfile profile(h.world);
    profile.stats = UserStats::Create();
    InputManager::Initialize();
    Route({});
    SceneObject& o = Deref(h.world.CreateObject("LevelManager"));
    o.AddComponent<LevelManager>()->levels = {LevelData{}};
    Deref(h.Spawn(true, "u-1", "Me", 0, {0, 20, -50}));
    h.MakeCamera({0, 30, -60}, {0, 0, 100});
    h.Frames(2);
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Speed), LevelManager::kFullSpeed);
    h.MakeCamera({0, 30, -60}, {0, 0, -1000});
    h.Frames(2);
    EXPECT_EQ(InputManager::GetKeyAxis(Key::Speed), LevelManager::kSlowSpeed) << "facing away";
}

}  // namespace
}  // namespace game
