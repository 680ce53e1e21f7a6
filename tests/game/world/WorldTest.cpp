// The map helpers: the area's clamping, spawn points and the free-point choice, weighted loot
// tables and item spawners offline and online, mode filters, and the small test map that puts
// them together with a pilot collecting loot and coming back at a free pad.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../objects/ObjectsHarness.h"
#include "engine/time/Time.h"
#include "game/objects/Inventory.h"
#include "game/objects/Item.h"
#include "game/objects/Weapon.h"
#include "game/world/BotSpawner.h"
#include "game/world/Destroyer.h"
#include "game/world/ItemSpawner.h"
#include "game/world/MapArea.h"
#include "game/world/PlayerSpawner.h"
#include "game/world/SpawnPoints.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

// Builds pads, loot points and areas in the harness world. Each is dressed while inactive, so its
// fields are set before it wakes. The spawners, items and active area are then reached through
// static registries.
class WorldTest : public ::testing::Test {
protected:
    // The mode and the active area are static and would carry over into the next test. This body
    // runs before h is destroyed, so the area is let go while its world still exists.
    ~WorldTest() override {
        Game::gameMode() = GameMode::None;
        MapArea::active.Reset();
    }
    // An inactive object to dress, then woken with SetActive(true).
    SceneObject& Dressed(const std::string& name, Vector3 at = {}, SceneObject* parent = nullptr) {
        SceneObject& o =
            Deref(h.world.CreateObject(name, parent != nullptr ? &parent->transform() : nullptr));
        o.SetActive(false);
        o.transform().SetPosition(at);
        return o;
    }
    // Not grounded, so the pad stays exactly at the given place and the distances in the tests
    // hold.
    PlayerSpawner& Pad(int id, Vector3 at) {
        SceneObject& o = Dressed("Pad " + std::to_string(id), at);
        auto* p = o.AddComponent<PlayerSpawner>();
        p->id = id;
        p->grounded = false;
        o.SetActive(true);
        return *p;
    }
    // The rate is a percentage: 0 places nothing and 100 places something on every Spawn, provided
    // the table has something to give.
    ItemSpawner& Loot(Vector3 at, int rate, std::vector<SpawnInfo> list) {
        SceneObject& o = Dressed("Loot", at);
        auto* s = o.AddComponent<ItemSpawner>();
        s->spawnRate = rate;
        s->list = std::move(list);
        o.SetActive(true);
        return *s;
    }
    engine::ObjectRef Template(const std::string& name) {
        return engine::ObjectRef(h.db.LoadTemplate("Items/" + name));
    }
    // Leaves out references that have gone empty and items already marked for destruction, and
    // keeps the registry's order. The result is a separate list, so callers may destroy or take
    // items while they loop over it.
    std::vector<Item*> LiveItems() const {
        std::vector<Item*> out;
        for (const auto& r : Item::items()) {
            if (Item* i = r.get(); i != nullptr && !i->object().isDestroying()) {
                out.push_back(i);
            }
        }
        return out;
    }
    ObjectsHarness h;
};

TEST_F(WorldTest, TheAreaBoundsSidewaysAndFromAboveAndTheFloorOnlyWhenAskedFor) {
    SceneObject& o = Dressed("Area", {0, 0, 0});
    auto* area = o.AddComponent<MapArea>();
    area->size = 2500;
    area->minHeigth = 140;
    area->maxHeigth = 450;
    o.SetActive(true);
    ASSERT_EQ(MapArea::active.get(), area);
    EXPECT_FLOAT_EQ(area->radius(), 1250.0f);
    struct Case {
        Vector3 from;
        Vector3 clamped;         // ClampPosition(t)
        Vector3 clampedNoFloor;  // ClampPosition(t, -1000)
    };
    // The third case shows the two floors apart: y 10 rises to minHeigth 140 by default but stays
    // at 10 with a floor of -1000. The last case sits exactly on the limits and must not move.
    const Case cases[] = {
        {{2000, 300, 0}, {1250, 300, 0}, {1250, 300, 0}},
        {{0, 600, -1300}, {0, 450, -1250}, {0, 450, -1250}},
        {{10, 10, 10}, {10, 140, 10}, {10, 10, 10}},  // never pushed up from below
        {{-1250, 450, 1250}, {-1250, 450, 1250}, {-1250, 450, 1250}},
    };
    SceneObject& heli = Deref(h.world.CreateObject("Heli"));
    for (const Case& c : cases) {
        heli.transform().SetPosition(c.from);
        area->ClampPosition(heli.transform());
        EXPECT_EQ(heli.transform().position(), c.clamped) << c.from.x << "," << c.from.y;
        // Put back first, since the clamp above has already moved the helicopter.
        heli.transform().SetPosition(c.from);
        area->ClampPosition(heli.transform(), -1000.0f);
        EXPECT_EQ(heli.transform().position(), c.clampedNoFloor);
    }
    // The box was taken when the area woke.
    o.transform().SetPosition({5000, 0, 0});
    // The bounds still run from -1250 to 1250, so x 2000 comes back to 1250. Bounds that followed
    // the area to x 5000 would begin at 3750 and give that instead.
    heli.transform().SetPosition({2000, 0, 0});
    area->ClampPosition(heli.transform(), -1000.0f);
    EXPECT_EQ(heli.transform().position(), Vector3(1250, 0, 0));
}

TEST_F(WorldTest, AGroundedPointSitsItsClearanceAboveItsColliderAndFacesLevel) {
    SceneObject& hill = Dressed("Hill", {0, 20, 0});
    auto* box = hill.AddComponent<engine::BoxCollider>();
    box->size = {50, 10, 50};  // top at 25
    hill.SetActive(true);
    h.Frame();
    SceneObject& o = Dressed("AA Site", {3, 200, 4});
    // Tilted downwards, so that the level facing checked below has something to correct.
    o.transform().SetForward({0, -1, 1});
    auto* point = o.AddComponent<BotSpawner>();
    point->groundCollider = box;
    point->groundClearance = 2.0f;
    o.SetActive(true);
    // Waking alone sets the height from the assigned collider: its top at 25 plus the clearance of
    // 2, with x and z kept. The 200 it was placed at plays no part.
    EXPECT_EQ(point->position(), Vector3(3, 27, 4));
    h.Frame();  // started: dropped onto whatever is below within 10 units
    // The point at 27 finds the hill 2 units below, well within reach, and the drop does away with
    // the clearance.
    EXPECT_NEAR(point->position().y, 25.0f, 1e-3f);
    EXPECT_NEAR(point->transform().forward().y, 0.0f, 1e-4f);
    EXPECT_EQ(BotSpawner::Find(point->id), point);
    EXPECT_EQ(BotSpawner::Find(point->id, &hill), nullptr);  // not on that platform

    // Not grounded: left where the map put it.
    SceneObject& air = Dressed("Air", {0, 150, 0});
    auto* high = air.AddComponent<BotSpawner>();
    high->grounded = false;
    // A collider is assigned here as well, which shows that grounded being false is enough to
    // leave the point alone.
    high->groundCollider = box;
    air.SetActive(true);
    h.Frame();
    EXPECT_EQ(high->position(), Vector3(0, 150, 0));
}

TEST_F(WorldTest, SpawnPointsSortByIdAndTheFirstFreeOneIsChosen) {
    Pad(3, {20, 0, 0});
    Pad(1, {0, 0, 0});
    Pad(2, {10, 0, 0});
    // Until Sort is called the registry keeps the order in which the pads woke, here 3, 1, 2.
    EXPECT_EQ(PlayerSpawner::spawners().front().get()->id, 3);
    PlayerSpawner::Sort();
    std::vector<int> ids;
    for (const auto& r : PlayerSpawner::spawners()) {
        ids.push_back(r.get()->id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    // The scan takes the first free pad in list order, so the lowest id wins only because the list
    // was sorted.
    EXPECT_EQ(Deref(PlayerSpawner::ScanAndFind(1.0f)).id, 1);
    EXPECT_EQ(Deref(PlayerSpawner::Find(2)).id, 2);
    EXPECT_EQ(PlayerSpawner::Find(7), nullptr);

    // Exactly 1 unit away leaves the point free, 0.99 takes it.
    Character& c = Deref(h.Spawn(true, "p2", "Two", 0, {1.0f, 0, 0}));
    EXPECT_TRUE(PlayerSpawner::IsAvailable(*PlayerSpawner::Find(1), 1.0f));
    c.transform().SetPosition({0.99f, 0, 0});
    EXPECT_FALSE(PlayerSpawner::IsAvailable(*PlayerSpawner::Find(1), 1.0f));
    EXPECT_EQ(Deref(PlayerSpawner::ScanAndFind(1.0f)).id, 2);
    // A wreck blocks as well as a live one.
    Character& wreck = Deref(h.Spawn(false, "bot", "Bot", 0, {10.2f, 0, 0}));
    wreck.SetAlive(false);
    EXPECT_EQ(Deref(PlayerSpawner::ScanAndFind(1.0f)).id, 3);
    // All taken: the first of the list (players then overlap).
    h.Spawn(false, "bot2", "Bot 2", 0, {20, 0, 0.5f});
    // With pad 3 blocked from 0.5 away no pad is free, and the answer is still a pad, not null.
    EXPECT_EQ(Deref(PlayerSpawner::ScanAndFind(1.0f)).id, 1);

    // Characters find their points through the map's lookup.
    SpawnPoints lookup;
    EXPECT_EQ(lookup.FindPlayerSpawner(2), &PlayerSpawner::Find(2)->object());
    EXPECT_EQ(lookup.FindPlayerSpawner(9), nullptr);
}

TEST_F(WorldTest, NoSpawnPointAtAllGivesNone) {
    // An empty registry has no first pad to fall back on, so this is the case in which the scan
    // returns null.
    EXPECT_EQ(PlayerSpawner::ScanAndFind(1.0f), nullptr);
}

TEST_F(WorldTest, WeightedChoiceFollowsTheWeightsAndEmptyTablesSelectNothing) {
    // The weights add up to 4, so the first entry should get 2000 of the 8000 draws and the third
    // 6000. The margin of 200 is about five standard deviations, wide enough for chance.
    const std::vector<SpawnInfo> table{{1, {}}, {0, {}}, {3, {}}};
    std::array<int, 3> counts{};
    constexpr int kDraws = 8000;
    for (int i = 0; i < kDraws; ++i) {
        const SpawnInfo* e = SpawnInfo::SelectRandom(table);
        ASSERT_NE(e, nullptr);
        // SelectRandom returns a pointer into the table it was given, so subtracting the table's
        // start gives the index. The table must outlive that pointer.
        ++counts[static_cast<std::size_t>(e - table.data())];
    }
    EXPECT_NEAR(counts[0], kDraws / 4, 200);
    EXPECT_EQ(counts[1], 0);
    EXPECT_NEAR(counts[2], kDraws * 3 / 4, 200);

    EXPECT_EQ(SpawnInfo::SelectRandom({}), nullptr);
    const std::vector<SpawnInfo> zeros{{0, {}}, {0, {}}};
    EXPECT_EQ(SpawnInfo::SelectRandom(zeros), nullptr);
    // A negative weight counts as nothing rather than eating the others' share.
    const std::vector<SpawnInfo> negative{{-5, {}}, {2, {}}};
    // The total weight is 2, not -3, so every draw must land on the second entry. Repeating it
    // guards against a lucky pick.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(SpawnInfo::SelectRandom(negative), &negative[1]);
    }
    // An entry without objects has nothing to choose from and gives null.
    EXPECT_EQ(SpawnInfo{}.SelectRandomObject(), nullptr);
}

TEST_F(WorldTest, TheSpawnRateIsTheChanceThatAnythingIsPlaced) {
    struct Case {
        int rate;
        int low;
        int high;
    };
    // Rates 0 and 100 must hold exactly. At 30 about 120 of the 400 tries should place something,
    // and the bounds allow 25 either way.
    for (const Case c : {Case{0, 0, 0}, Case{100, 400, 400}, Case{30, 95, 145}}) {
        ItemSpawner& s = Loot({}, c.rate, {{1, {Template("crate_player")}}});
        int placed = 0;
        for (int i = 0; i < 400; ++i) {
            // Spawn returns how many items it placed, which is 0 or 1 here because the entry holds
            // one template.
            placed += s.Spawn();
        }
        EXPECT_GE(placed, c.low) << c.rate;
        EXPECT_LE(placed, c.high) << c.rate;
        // Clears the items so they do not pile up from case to case; the frame afterwards carries
        // the removal out.
        for (Item* i : LiveItems()) {
            h.world.Destroy(&i->object());
        }
        h.Frame();
    }
}

TEST_F(WorldTest, OneTemplateLandsOnTheSpawnerSeveralOneUnitAwayWithARandomYaw) {
    ItemSpawner& single = Loot({10, 0, 10}, 100, {{1, {Template("medic_kit")}}});
    ASSERT_EQ(single.Spawn(), 1);
    h.Frame();
    std::vector<Item*> items = LiveItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->transform().position(), Vector3(10, 5, 10));  // raised by groundHeight
    // The kit has to go before the next spawner runs, or the count of three below would include
    // it.
    h.world.Destroy(&items[0]->object());
    h.Frame();

    ItemSpawner& triple =
        Loot({-10, 0, 0}, 100,
             {{1, {Template("ammo_m30"), Template("ammo_m260"), Template("crate_player")}}});
    ASSERT_EQ(triple.Spawn(), 3);
    h.Frame();
    items = LiveItems();
    ASSERT_EQ(items.size(), 3u);
    for (Item* i : items) {
        const Vector3 p = i->transform().position();
        // Measured on the ground plane from the spawner at x -10, hence the + 10. Height is
        // checked apart from it.
        EXPECT_NEAR(std::hypot(p.x + 10.0f, p.z), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 5.0f);
        const Vector3 e = i->transform().eulerAngles();
        EXPECT_NEAR(e.y, std::round(e.y), 0.01f);  // whole degrees
        // Adding 360 and taking the remainder makes a pitch reported as 360 count as 0.
        EXPECT_NEAR(std::fmod(e.x + 360.0f, 360.0f), 0.0f, 0.01f);
    }
    // Items are made in the order in which the entry lists its templates.
    EXPECT_EQ(items[0]->object().name(), "ammo_m30");
}

TEST_F(WorldTest, TheSpawnersDataReachesTheItemsAndBrokenTablesPlaceNothing) {
    ItemSpawner& s = Loot({}, 100, {{1, {Template("ammo_m30")}}});
    // Changed after the spawner woke, so Spawn has to read these fields when it is called, not
    // when it wakes.
    s.amount = 40;
    s.visibility = false;
    s.consumable = false;
    s.Spawn();
    h.Frame();
    // Calling front() on an empty list is undefined, so an empty result is passed to Deref as null
    // instead.
    Item& box = Deref(LiveItems().empty() ? nullptr : LiveItems().front());
    EXPECT_EQ(box.amount, 40);
    EXPECT_FALSE(box.visibility());
    EXPECT_FALSE(box.consumable);

    // The rate is 100 for all three broken tables, so a count of 0 comes from the table and not
    // from chance.
    ItemSpawner& empty = Loot({}, 100, {});
    EXPECT_EQ(empty.Spawn(), 0);
    ItemSpawner& zero = Loot({}, 100, {{0, {Template("ammo_m30")}}});
    EXPECT_EQ(zero.Spawn(), 0);
    // This entry has weight and is chosen, but its only object reference is empty, so it still
    // counts as nothing placed.
    ItemSpawner& hollow = Loot({}, 100, {{5, {engine::ObjectRef()}}});
    EXPECT_EQ(hollow.Spawn(), 0);
    h.Frame();
    EXPECT_EQ(LiveItems().size(), 1u);
}

// The room's objects as the test sees them.
class RecordingRoom : public testing::RoomNetwork {
public:
    using RoomNetwork::RoomNetwork;
    // One record for each room object, in the order of the requests, so it lines up with
    // roomObjects.
    std::vector<engine::InstanceData> data;
    NetworkView* InstantiateRoomObject(std::string_view path, const Vector3& p,
                                       const engine::Quaternion& q,
                                       engine::InstanceData d) override {
        // The copy must be taken before d is moved into the base call, which may leave it empty.
        data.push_back(d);
        return RoomNetwork::InstantiateRoomObject(path, p, q, std::move(d));
    }
};

TEST_F(WorldTest, OnlineTheItemsAreTheRoomsObjectsByResourcePath) {
    // The room has to exist before Spawn, which then places its items through
    // InstantiateRoomObject.
    RecordingRoom room{h.world};
    ItemSpawner& s = Loot({}, 100, {{1, {Template("ammo_m260"), Template("crate_ammo")}}});
    s.Spawn();
    EXPECT_EQ(room.roomObjects, (std::vector<std::string>{"Items/ammo_m260", "Items/crate_ammo"}));
    ASSERT_EQ(room.data.size(), 2u);
    // Nothing was set on this spawner beyond its rate and table, so the data is what its default
    // fields give.
    EXPECT_EQ(room.data[0], Item::CreateData(true, true, -1));
    EXPECT_TRUE(LiveItems().empty());  // nothing made locally
}

TEST_F(WorldTest, ADestroyerRemovesItsObjectInItsModesAndOnlyItselfInTheOthers) {
    for (GameMode mode : {GameMode::Training, GameMode::Solo, GameMode::Team}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Game::gameMode() = mode;
        SceneObject& base = Dressed("Base");
        // Only Training is listed, so the Solo and Team passes must keep the base and the pad
        // beneath it.
        base.AddComponent<Destroyer>()->gameModes = {GameMode::Training};
        SceneObject& pad = Deref(h.world.CreateObject("Pad", &base.transform()));
        auto* point = pad.AddComponent<PlayerSpawner>();
        point->id = 5;
        point->grounded = false;
        // Taken while the base exists, because in Training the plain reference dangles once the
        // frame has run and only this one can be asked.
        const engine::ObjectRef baseRef(&base);
        // Asked of the child pad, the answer comes from the Destroyer on its parent, and it is
        // already right before the base has woken.
        EXPECT_EQ(Destroyer::IsDestroying(pad), mode == GameMode::Training);
        base.SetActive(true);
        h.Frame();
        const bool removed = mode == GameMode::Training;
        EXPECT_EQ(baseRef.get() == nullptr, removed);
        EXPECT_EQ(PlayerSpawner::Find(5) != nullptr, !removed);
        // Only in this branch is base still a live object that may be touched. It is then removed
        // by hand so the next mode starts without it.
        if (!removed) {
            EXPECT_EQ(base.GetComponent<Destroyer>(), nullptr);
            h.world.Destroy(&base);
            h.Frame();
        }
        // The registry is static; emptied here, the next pass can find pad 5 only if its own pad
        // registers.
        PlayerSpawner::spawners().clear();
    }
}

// Runs the fixture's helpers on the map_test scene, loaded for a chosen mode, instead of on
// objects built by hand.
class TestMapTest : public WorldTest {
protected:
    // The mode must be set before the scene loads, because the map's Destroyers decide by it what
    // stays. The frames afterwards let them finish and let grounded points drop to the ground.
    void Load(GameMode mode) {
        // As the lobby does before a map: the match registries start empty.
        Game::gameMode() = mode;
        Game::Initialize(true);
        h.world.LoadScene("map_test");
        h.Frame();
        h.Frame();
        ASSERT_TRUE(h.db.errors().empty());
    }
    // Sorts the shared registry itself, not a copy, so the expected ids are written in rising
    // order and later scans see that order too.
    static std::vector<int> PadIds() {
        PlayerSpawner::Sort();
        std::vector<int> ids;
        for (const auto& r : PlayerSpawner::spawners()) {
            ids.push_back(Deref(r.get()).id);
        }
        return ids;
    }
};

TEST_F(TestMapTest, EachModeKeepsItsOwnPadsBotPointsAndBase) {
    struct Case {
        GameMode mode;
        std::vector<int> pads;
        std::vector<int> bots;
        bool redBase;
        std::size_t lootPoints;
    };
    const Case cases[] = {
        {GameMode::Training, {21}, {31, 41}, true, 2},
        {GameMode::Solo, {11, 12}, {41}, false, 3},
        {GameMode::Team, {1, 2, 3}, {41}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Load(c.mode);
        EXPECT_EQ(PadIds(), c.pads);
        // Bot points are read in registry order, without a sort, so the expected ids depend on the
        // order in which they register.
        std::vector<int> bots;
        for (const auto& r : BotSpawner::spawners()) {
            bots.push_back(Deref(r.get()).id);
        }
        EXPECT_EQ(bots, c.bots);
        // Each Destroyer has either taken its object with it or removed itself, so none is left in
        // any mode.
        EXPECT_EQ(h.world.FindObjectsOfType<Destroyer>().size(), 0u);
        bool hasBase = false;
        // The base is recognised by a box collider on an object named HQ.
        for (auto* col : h.world.FindObjectsOfType<engine::BoxCollider>()) {
            hasBase = hasBase || col->object().name() == "HQ";
        }
        EXPECT_EQ(hasBase, c.redBase);
        EXPECT_EQ(ItemSpawner::spawners().size(), c.lootPoints);
        ASSERT_NE(MapArea::active.get(), nullptr);
        EXPECT_FLOAT_EQ(MapArea::active->maxY(), 200.0f);
        // The ground bot point was dropped onto the ground.
        EXPECT_NEAR(Deref(BotSpawner::Find(41)).position().y, 0.0f, 1e-3f);
    }
}

TEST_F(TestMapTest, APilotCollectsLootWithinItsLimitsAndComesBackAtAFreePad) {
    Load(GameMode::Team);
    PlayerSpawner::Sort();  // as the match does once it has started
    for (const auto& r : ItemSpawner::spawners()) {
        Deref(r.get()).Spawn();
    }
    h.Frame();
    ASSERT_GE(LiveItems().size(), 3u);  // the cache's three at least

    // The first pilot takes pad 1, the next the first free one.
    auto at = [](const PlayerSpawner* p) { return Deref(p).position(); };
    // The scan runs before each spawn. The first pilot already stands on pad 1 when the second
    // scan is made, so that one yields pad 2.
    Character& me = Deref(h.Spawn(true, "u-1", "Me", 1, at(PlayerSpawner::ScanAndFind(1.0f))));
    EXPECT_EQ(me.position(), at(PlayerSpawner::Find(1)));
    Character& two = Deref(h.Spawn(true, "p2", "Two", 2, at(PlayerSpawner::ScanAndFind(1.0f))));
    EXPECT_EQ(two.position(), at(PlayerSpawner::Find(2)));
    me.object().AddComponent<Inventory>();
    Inventory& inv = Deref(me.GetComponent<Inventory>());
    // Chosen so that exactly one box of 150 still fits under the limit of 1500.
    inv.ammo[AmmoType::Mm30] = 1300;

    // Everything within 10 m of the pad's cache that the limits allow.
    int taken = 0;
    int refused = 0;
    for (Item* item : LiveItems()) {
        // Loot from the map's other points is random and lies further off; skipping it keeps the
        // counts below fixed.
        if (item->Distance(me.position()) > 10.0f) {
            continue;
        }
        // Each check must see what the requests before it added, with no frame in between: the
        // first box brings 1300 to 1450, and the second would make 1600 and is refused.
        if (inv.ItemIsReceivable(*item)) {
            inv.RequestItem(*item);
            ++taken;
        } else {
            ++refused;
        }
    }
    h.Frame();
    EXPECT_EQ(taken, 2);    // the twin gun and one gun box (1300 + 150 <= 1500)
    EXPECT_EQ(refused, 1);  // the second box would pass 1500
    EXPECT_EQ(inv.GetAmmoCount(AmmoType::Mm30), 1450);
    EXPECT_EQ(inv.GetWeaponCount(WeaponType::MachineGun), 1);
    // The gun stays in the world with its taker; the box is gone.
    int lying = 0;
    for (Item* item : LiveItems()) {
        // A held item is not counted, so the one left lying is the refused ammo box.
        lying += item->Distance(me.position()) <= 10.0f && !item->isHeld() ? 1 : 0;
    }
    EXPECT_EQ(lying, 1);

    // Shot down at the pad: the wreck keeps pad 1 taken, so the respawn goes to pad 3.
    me.SetAlive(false);
    // Pad 2 is still held by the second pilot, who has not moved.
    EXPECT_EQ(Deref(PlayerSpawner::ScanAndFind(1.0f)).id, 3);
}

}  // namespace
}  // namespace game
