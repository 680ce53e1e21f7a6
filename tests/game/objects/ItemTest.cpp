// Items and the inventory: the shipped templates, the limits as receivability, taking offline
// and the online hand-over with its time-outs, creation data, the state stream and the glow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectsHarness.h"
#include "engine/time/Time.h"
#include "game/objects/Inventory.h"
#include "game/objects/Item.h"
#include "game/objects/Weapon.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

// A pilot that remembers what it was handed.
class CollectingPilot : public Character {
public:
    // Names in the order the hook was called. Names are kept rather than pointers because a taken
    // item can be destroyed a frame later, and the list must still be comparable then.
    std::vector<std::string> received;
    void OnItemReceived(Item* item) override { received.push_back(item->object().name()); }
};

// The room seen from actor 1 with ownership requests that wait for the test to answer them
// and a network destroy that removes the copy here.
class HandOverNetwork : public testing::RoomNetwork {
public:
    using RoomNetwork::RoomNetwork;
    // Counts the ownership requests. The override changes no owner, so a request stays open until
    // a test calls Give, or until the time-outs end it.
    int requests = 0;
    int destroyed = 0;
    void RequestOwnership(NetworkView&) override { ++requests; }
    // Counts the call before removing the object, so a test can tell an item that is only hidden
    // (count 0) from one that is really gone (count 1).
    void Destroy(NetworkView& view) override {
        ++destroyed;
        world().Destroy(&view.object());
    }
    // Plays the room's answer by setting the owner directly. Actor 1 is this client, 0 is the room
    // itself, and another number such as 2 stands for a different player.
    void Give(Item& item, std::int32_t actor) { SetOwner(Deref(item.networkView()), actor); }
};

// Shared fixture: Pilot makes a character with an Inventory, Make makes a started item from a game
// template, and the harness supplies the world, the template database and the frames that move
// both along.
class ItemTest : public ::testing::Test {
protected:
    ItemTest() {
        // The component must be registered under this name before the text below is parsed,
        // because the template refers to it by name.
        engine::ComponentRegistry::Global().Add<CollectingPilot>("CollectingPilot");
        std::string text = testing::kTestCharacter;
        // The length 11 is the nine letters of Character plus its two quotes. If the quoted name
        // were missing from the text, find would return npos and replace would throw
        // std::out_of_range.
        text.replace(text.find("\"Character\""), 11, "\"CollectingPilot\"");
        pilotTemplate = h.db.ParseTemplate(text, "tests/CollectingPilot.json");
    }
    // The template belongs to no world, so it is released from the unique_ptr and given to
    // DeleteDetached instead of being deleted by the pointer. This runs in the destructor body,
    // while the harness member still exists.
    ~ItemTest() override {
        if (pilotTemplate) {
            engine::SceneObject::DeleteDetached(pilotTemplate.release());
        }
    }
    CollectingPilot& Pilot(const std::string& id = "u-1") {
        engine::SceneObject& o = Deref(
            h.world.Instantiate(*pilotTemplate, Vector3{0, 20, 0}, engine::Quaternion::identity(),
                                nullptr, Character::CreateData(true, id, "Pilot", 0, 0, 0)));
        // The Inventory is not part of the template. It is added before the frame runs, so it goes
        // through that first frame together with the pilot.
        o.AddComponent<Inventory>();
        h.Frame();
        return Deref(o.GetComponent<CollectingPilot>());
    }
    static Inventory& InventoryOf(Character& c) { return Deref(c.GetComponent<Inventory>()); }
    // An item from the game's template at `name`, started.
    Item& Make(const std::string& name, Vector3 at = {5, 20, 0}, engine::InstanceData data = {}) {
        const engine::SceneObject* tpl = h.db.LoadTemplate("Items/" + name);
        engine::SceneObject& o = Deref(h.world.Instantiate(
            Deref(tpl), at, engine::Quaternion::identity(), nullptr, std::move(data)));
        h.Frame();
        return Deref(o.GetComponent<Item>());
    }
    // Declared before the template so that it is constructed first and destroyed last; the
    // constructor body parses the template through its database.
    ObjectsHarness h;
    std::unique_ptr<engine::SceneObject> pilotTemplate;
};

TEST_F(ItemTest, TheShippedTemplatesCarryTheDataSheetsValues) {
    struct Case {
        const char* name;
        ItemType type;
        int amount;
        float scale;
        const char* itemName;
        const char* fullMessage;
    };
    // One row per shipped item. The scale is the size while lying in the world; other tests rely
    // on it shrinking to 1 when the item is taken and coming back on a drop.
    const Case cases[] = {
        {"crate_player", ItemType::Crate, 1, 2.0f, "Bonus Crate", ""},
        {"crate_medic", ItemType::Crate, 1, 2.0f, "Repair Crate", ""},
        {"crate_ammo", ItemType::Crate, 1, 2.0f, "Ammo Crate", ""},
        {"armor_plate", ItemType::Armor, 1, 1.8f, "Armour", "Armour above 50%"},
        {"medic_kit", ItemType::Medic, 1, 1.8f, "Repair Kit", "Repair kits full"},
        {"ammo_m30", ItemType::Mm30, 150, 1.8f, "Gun Ammo", "Gun ammo full"},
        {"ammo_m260", ItemType::M260, 12, 1.8f, "Rockets", "Rocket ammo full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item& item = Make(c.name);
        EXPECT_EQ(item.itemType, c.type);
        EXPECT_EQ(item.amount, c.amount);
        EXPECT_EQ(item.itemName, c.itemName);
        EXPECT_EQ(item.fullMessage, c.fullMessage);
        EXPECT_FLOAT_EQ(item.groundHeight, 5.0f);
        EXPECT_FLOAT_EQ(item.transform().localScale().x, c.scale);
        EXPECT_TRUE(item.consumable && item.destructible && item.blinkEffect && item.active);
        EXPECT_TRUE(item.itemIcon.get() != nullptr);
        EXPECT_TRUE(item.visibility());
    }
    // The casts check the concrete class as well as the type field, which the table above cannot
    // see through the Item base.
    EXPECT_EQ(Deref(dynamic_cast<Crate*>(&Make("crate_medic"))).type, CrateType::Medic);
    EXPECT_EQ(Deref(dynamic_cast<Ammo*>(&Make("ammo_m260"))).type, AmmoType::M260);
    // Checked last so that it covers every template loaded above.
    EXPECT_TRUE(h.db.errors().empty());
}

TEST_F(ItemTest, LimitsDecideWhatIsReceivableCountingOpenRequests) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    EXPECT_EQ(inv.GetItemAmountLimit(ItemType::Mm30), 1500);
    EXPECT_EQ(inv.GetItemAmountLimit(ItemType::Medic), 15);
    EXPECT_EQ(inv.GetItemAmountLimit(ItemType::None), 0);

    Item& gun150 = Make("ammo_m30");
    Item& gun100 = Make("ammo_m30");
    gun100.amount = 100;
    // The limit itself may be reached: 1400 held plus 100 is exactly 1500 and passes, while 1400
    // plus 150 does not.
    inv.ammo[AmmoType::Mm30] = 1400;
    EXPECT_FALSE(inv.ItemIsReceivable(gun150));  // 1550 > 1500
    EXPECT_TRUE(inv.ItemIsReceivable(gun100));
    // Rockets are counted apart.
    EXPECT_TRUE(inv.ItemIsReceivable(Make("ammo_m260")));

    Item& medic = Make("medic_kit");
    // 14 held plus this kit makes 15, just at the limit. With the open request below it would be
    // 14 + 1 + 1 = 16, so the same kit is then refused.
    inv.medics = 14;
    EXPECT_TRUE(inv.ItemIsReceivable(medic));
    inv.requests[ItemType::Medic] = 1;  // one kit asked for and not yet settled
    EXPECT_FALSE(inv.ItemIsReceivable(medic));

    Item& armor = Make("armor_plate");
    // Armour is judged by the percentage worn, not by a count of plates. Exactly 50 is already
    // refused and 49.9 is still accepted, which fixes the side the boundary belongs to.
    me.SetArmorPercent(50.0f);
    EXPECT_FALSE(inv.ItemIsReceivable(armor));
    me.SetArmorPercent(49.9f);
    EXPECT_TRUE(inv.ItemIsReceivable(armor));
    me.maxArmor = 0.0f;  // no armour at all reads as 0 %, so a plate is welcome
    EXPECT_TRUE(inv.ItemIsReceivable(armor));

    Item& crate = Make("crate_player");
    // Bonus crates are still accepted at a count far above the limits of the other kinds.
    inv.crates = 5000;
    EXPECT_TRUE(inv.ItemIsReceivable(crate));
}

TEST_F(ItemTest, WeaponsDrawAtMostTheRoundsHeldAndANonPositiveCountTakesNothing) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    // The rounds are drawn through the AmmoSupply interface while the test fills the Inventory's
    // own store, so this also shows that both work on the same numbers.
    AmmoSupply& supply = Deref(dynamic_cast<AmmoSupply*>(&inv));
    inv.ammo[AmmoType::M260] = 10;
    struct Case {
        std::int32_t take;
        std::int32_t left;
    };
    // The rows share one supply, so their order matters: 10 - 4 leaves 6, then 0 and -20 leave it
    // at 6, and 50 takes the remaining 6 and stops at 0. Were a negative count subtracted as it
    // stands, -20 would add rounds.
    for (const Case c : {Case{4, 6}, Case{0, 6}, Case{-20, 6}, Case{50, 0}}) {
        supply.TakeAmmo(AmmoType::M260, c.take);
        EXPECT_EQ(supply.AmmoCount(AmmoType::M260), c.left) << c.take;
    }
    // An ammunition that was never stored reads as 0.
    EXPECT_EQ(supply.AmmoCount(AmmoType::Mm30), 0);
}

TEST_F(ItemTest, OfflineAConsumableItemIsCountedHandedOverAndDestroyedInTheSameFrame) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    Item& medic = Make("medic_kit");
    Item& box = Make("ammo_m260");
    Item& crate = Make("crate_player");
    // A Ref reads as null once its object is gone. The plain reference must not be used after the
    // frame below, so the check there goes through this one.
    const engine::Ref<Item> medicRef(&medic);
    inv.RequestItem(medic);
    inv.RequestItem(box);
    inv.RequestItem(crate);
    // No frame has run since the requests: without a network, RequestItem counts the item and
    // calls the hook before it returns.
    EXPECT_EQ(inv.GetMedicCount(), 1);
    EXPECT_EQ(inv.GetAmmoCount(AmmoType::M260), 12);
    EXPECT_EQ(inv.crates, 1);
    EXPECT_EQ(medic.owner(), &me);
    EXPECT_FLOAT_EQ(medic.transform().localScale().x, 1.0f);
    EXPECT_EQ(me.received, (std::vector<std::string>{"medic_kit", "ammo_m260", "crate_player"}));
    // The items are still listed here although already counted; they leave the list only in the
    // next frame, which is why medic could still be read above.
    EXPECT_EQ(Item::items().size(), 3u);
    h.Frame();
    EXPECT_EQ(medicRef.get(), nullptr);
    EXPECT_TRUE(Item::items().empty());
}

TEST_F(ItemTest, ANonConsumableItemStaysAndCanBeTakenAgainWithinTheLimit) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    // The creation data holds visible, consumable and amount, in that order: a visible box that is
    // not used up, with 700 rounds instead of the template's 150.
    Item& box = Make("ammo_m30", {5, 20, 0}, Item::CreateData(true, false, 700));
    EXPECT_FALSE(box.consumable);
    EXPECT_EQ(box.amount, 700);
    // Two rounds succeed, 0 to 700 and 700 to 1400; a third would make 2100, above 1500, so the
    // receivable check ends the loop. The bound of 3 only keeps a wrong check from looping on.
    for (int i = 0; i < 3 && inv.ItemIsReceivable(box); ++i) {
        inv.RequestItem(box);
        h.Frame();
    }
    EXPECT_EQ(inv.GetAmmoCount(AmmoType::Mm30), 1400);
    // Taking from such a box gives it no holder, so it stays free for the next request.
    EXPECT_EQ(box.owner(), nullptr);
    EXPECT_EQ(Item::items().size(), 1u);
}

TEST_F(ItemTest, CreationDataSetsVisibilityConsumableAndAPositiveAmountOnly) {
    Item& hidden = Make("ammo_m30", {}, Item::CreateData(false, true, -1));
    EXPECT_FALSE(hidden.visibility());
    EXPECT_EQ(hidden.amount, 150);  // -1 keeps the template's amount
    // The amount is held at 32767, the largest signed 16-bit value. Cut to 16 bits instead, 90000
    // would wrap to 24464.
    Item& wide = Make("ammo_m30", {}, engine::InstanceData{true, true, std::int32_t{90000}});
    EXPECT_EQ(wide.amount, 32767);
    // A damaged array is refused whole.
    Item& broken = Make("ammo_m30", {}, engine::InstanceData{std::string("x"), true});
    EXPECT_TRUE(broken.visibility());
    EXPECT_EQ(broken.amount, 150);
}

TEST_F(ItemTest, StateStreamAppliesVisibilityAndHolderAndAnUnknownHolderMeansNone) {
    CollectingPilot& me = Pilot();
    Item& item = Make("armor_plate");
    // A holder that arrives by the stream has the same effect on the item as a local pick-up: the
    // owner is found from the view id and the scale goes to 1.
    item.ApplyNetworkData(ItemNetworkData::Make(false, me.viewId(), 0));
    EXPECT_FALSE(item.visibility());
    EXPECT_EQ(item.owner(), &me);
    EXPECT_FLOAT_EQ(item.transform().localScale().x, 1.0f);
    EXPECT_EQ(item.ownerId(), me.viewId());
    EXPECT_TRUE(item.isLocal());

    // No character has view id 4321. The previous holder must be cleared, not kept, and the owner
    // id then reads -1 rather than the unknown number.
    item.ApplyNetworkData(ItemNetworkData::Make(true, 4321, 0));
    EXPECT_EQ(item.owner(), nullptr);
    EXPECT_EQ(item.ownerId(), -1);
    EXPECT_TRUE(item.visibility());

    // Written by the controller, read back elsewhere.
    item.SetOwner(&me);
    // A stream made empty is for writing and one made from values is for reading; OnNetworkState
    // serves both directions, so the two sides have to agree on the order of the fields.
    StateStream out;
    item.OnNetworkState(out);
    Item& other = Make("armor_plate");
    StateStream in(out.TakeValues());
    other.OnNetworkState(in);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(other.owner(), &me);
    // A stream of the wrong record changes nothing.
    StateStream wrong(NetValues{ToNetValue(3.0f)});
    // The stream holds a single float where an item record is expected. The read marks it as not
    // ok, and the holder from the good read before must survive.
    other.OnNetworkState(wrong);
    EXPECT_FALSE(wrong.ok());
    EXPECT_EQ(other.owner(), &me);
}

TEST_F(ItemTest, MountingOnAPointTheHolderLacksIsIgnoredAndDroppingGroundsTheItem) {
    CollectingPilot& me = Pilot();
    Item& item = Make("medic_kit");
    // Take sets the holder directly, without going through an Inventory, so nothing is counted
    // here.
    item.Take(&me);
    item.Mount(1);  // Wing: this pilot has no mounting points
    EXPECT_EQ(item.pivot(), 0);
    EXPECT_EQ(item.transform().parent(), nullptr);

    // The box is 2 m high and centred at -1, so its top face lies at height 0.
    engine::SceneObject* ground = h.world.CreateObject("Ground");
    ground->SetActive(false);
    ground->SetLayer(CollisionLayer::ObjCamBullet);
    ground->transform().SetPosition({0, -1, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {200, 2, 200};
    ground->SetActive(true);
    h.Frame();
    // The drop looks for ground 100 m down at most and then adds the item's groundHeight of 5.
    // From 130 nothing is found, so the drop point itself is the base and the result is 130 + 5 =
    // 135.
    item.Drop({10, 130, 10});
    EXPECT_EQ(item.owner(), nullptr);
    EXPECT_NEAR(item.transform().position().y, 135.0f, 1e-3f);  // nothing within 100 m below
    item.Drop({10, 50, 10});
    EXPECT_NEAR(item.transform().position().y, 5.0f, 1e-3f);  // ground at 0, 5 m above it
    // Dropping also undoes the held size: the template's 1.8 is back.
    EXPECT_FLOAT_EQ(item.transform().localScale().x, 1.8f);
}

TEST_F(ItemTest, OfflineTheCrateOfAFallenCharacterIsABonusCrateAtItsPlace) {
    CollectingPilot& me = Pilot();
    me.CreateCrate();
    // The crate is read from the item list only after a frame, so that it has started.
    h.Frame();
    ASSERT_EQ(Item::items().size(), 1u);
    auto& crate = Deref(dynamic_cast<Crate*>(Item::items().front().get()));
    EXPECT_EQ(crate.type, CrateType::Player);
    EXPECT_EQ(crate.transform().position(), me.position());
    InventoryOf(me).RequestItem(crate);
    EXPECT_EQ(InventoryOf(me).crates, 1);
}

// A pilot with the helicopter's three mounting points under its root.
class WeaponPickupTest : public ItemTest {
protected:
    // Pilot alone yields a character without mounting points. The pivots are made afterwards as
    // children of its root and entered in the list by hand, which the mounting tests depend on.
    CollectingPilot& ArmedPilot() {
        CollectingPilot& me = Pilot();
        engine::Transform& root = Deref(me.root.get()).transform();
        for (const char* name : {"Wing", "LeftWeapon", "RightWeapon"}) {
            engine::SceneObject* p = h.world.CreateObject(name, &root);
            p->AddComponent<PivotObject>();
            me.pivots.emplace_back(p->GetComponent<PivotObject>());
        }
        return me;
    }
    Weapon& Pickup(const std::string& name) {
        const engine::SceneObject* tpl = h.db.LoadTemplate("Weapons/" + name);
        engine::SceneObject& o = Deref(
            h.world.Instantiate(Deref(tpl), Vector3{5, 20, 0}, engine::Quaternion::identity()));
        h.Frame();
        // The component is looked up as an Item and then cast, which shows that a weapon pick-up
        // really is an item that the Inventory can handle.
        return Deref(dynamic_cast<Weapon*>(o.GetComponent<Item>()));
    }
};

TEST_F(WeaponPickupTest, TheWeaponTemplatesAreItemsThatStayWithTheirTaker) {
    struct Case {
        const char* name;
        ItemType type;
        const char* itemName;
        const char* fullMessage;
    };
    for (const Case& c :
         {Case{"wpn_mg_m30", ItemType::MachineGun, "M30 Twin Gun", "Gun already mounted"},
          Case{"wpn_rl_hydra", ItemType::RocketLauncher, "Hydra Pods", "Rockets already mounted"},
          Case{"wpn_rl_viper", ItemType::RocketLauncher, "Viper Rack",
               "Rockets already mounted"}}) {
        SCOPED_TRACE(c.name);
        Weapon& w = Pickup(c.name);
        EXPECT_EQ(w.itemType, c.type);
        EXPECT_EQ(w.itemName, c.itemName);
        EXPECT_EQ(w.fullMessage, c.fullMessage);
        EXPECT_TRUE(w.consumable);
        // Consumable but not destructible is the pair that makes a weapon stay with its taker: it
        // gets a holder like a kit, yet the object outlives the pick-up.
        EXPECT_FALSE(w.destructible);
        EXPECT_FLOAT_EQ(w.transform().localScale().x, 2.5f);
        EXPECT_NE(w.weaponBase(), nullptr);
    }
    EXPECT_TRUE(h.db.errors().empty());
}

TEST_F(WeaponPickupTest, OneWeaponPerAmmunitionIsTakenMountedOnTheWingAndKept) {
    CollectingPilot& me = ArmedPilot();
    Inventory& inv = InventoryOf(me);
    Weapon& gun = Pickup("wpn_mg_m30");
    Weapon& secondGun = Pickup("wpn_mg_m30");
    Weapon& pods = Pickup("wpn_rl_hydra");
    ASSERT_TRUE(inv.ItemIsReceivable(gun));
    inv.RequestItem(gun);
    h.Frame();
    EXPECT_EQ(inv.GetWeaponCount(WeaponType::MachineGun), 1);
    // The same gun is counted by weapon type and by ammunition. The count by ammunition is the one
    // that blocks a second gun, while the pods use other rounds and stay receivable.
    EXPECT_EQ(inv.GetWeaponCount(AmmoType::Mm30), 1);
    EXPECT_EQ(inv.GetWeapon(WeaponType::MachineGun), gun.weaponBase());
    EXPECT_EQ(inv.GetWeapon(WeaponType::RocketLauncher), nullptr);
    EXPECT_EQ(gun.owner(), &me);
    EXPECT_EQ(Deref(gun.weaponBase()).owner.get(), &me);  // the hook reached the weapon
    EXPECT_EQ(Item::FindByViewId(gun.viewId()), &gun);    // not destroyed: it is the weapon
    EXPECT_FALSE(inv.ItemIsReceivable(secondGun));
    EXPECT_TRUE(inv.ItemIsReceivable(pods));

    // Mounted on the wing: the item hangs on the pivot and the twin gun's bodies on the
    // weapon pivots.
    gun.Mount(static_cast<std::int32_t>(Pivot::Wing));
    EXPECT_EQ(gun.pivot(), static_cast<std::int32_t>(Pivot::Wing));
    EXPECT_EQ(gun.object().parent(), &Deref(me.GetPivotObject(Pivot::Wing)).object());
    // The twin gun has bodies of its own, which move to the side pivots while the item itself
    // hangs on the wing.
    auto& twin = Deref(dynamic_cast<WeaponHeli*>(gun.weaponBase()));
    EXPECT_EQ(Deref(twin.bodyL.get()).parent(),
              &Deref(me.GetPivotObject(Pivot::LeftWeapon)).object());
    // A pivot number from the wire that names no point is refused.
    gun.Mount(9);
    // A refused number leaves the earlier mounting as it was, instead of taking the gun off.
    EXPECT_EQ(gun.pivot(), static_cast<std::int32_t>(Pivot::Wing));
    // Pivot 0 means not mounted: the item is detached from the wing, and its body returns from the
    // side pivot to the item.
    gun.Mount(0);
    EXPECT_EQ(gun.object().parent(), nullptr);
    EXPECT_EQ(Deref(twin.bodyL.get()).parent(), &gun.object());

    // Removing the weapon frees its ammunition, so the second gun that was refused above becomes
    // receivable.
    inv.RemoveWeapon(Deref(gun.weaponBase()));
    EXPECT_EQ(inv.GetWeaponCount(AmmoType::Mm30), 0);
    EXPECT_TRUE(inv.ItemIsReceivable(secondGun));
}

TEST_F(WeaponPickupTest, AWeaponMountedStraightFromItsTemplateNeitherGrowsNorGlows) {
    CollectingPilot& me = ArmedPilot();
    const engine::SceneObject* tpl = h.db.LoadTemplate("Weapons/wpn_mg_m30");
    engine::Transform& root = Deref(me.root.get()).transform();
    // Placed directly under the pilot's root and handed over by SetWeapon, so neither RequestItem
    // nor Take has run on the item. It must still find out that it is held.
    engine::SceneObject& o = Deref(h.world.Instantiate(Deref(tpl), &root));
    auto& w = Deref(o.GetComponent<WeaponBase>());
    me.SetWeapon(&w);
    // The camera is about 8 m away and the HUD is ready, so both other conditions for a glow are
    // met and only being held can keep it off.
    h.MakeCamera(me.position() + Vector3{0, 2, -8}, me.position());
    Game::isUIReady() = true;
    h.Frames(3);
    auto& item = Deref(dynamic_cast<Weapon*>(o.GetComponent<Item>()));
    EXPECT_TRUE(item.isHeld());
    EXPECT_FALSE(item.isBlinking());
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f);
}

class ItemHandOverTest : public ItemTest {
protected:
    // Built after the harness in the base class, whose world it needs, and destroyed before it.
    // With this network present, RequestItem waits for ownership instead of finishing at once.
    HandOverNetwork net{h.world};
};

TEST_F(ItemHandOverTest, OwnershipArrivingAfterOneAndAHalfSecondsTakesHidesAndRemovesTheItem) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    Item& medic = Make("medic_kit");
    const engine::Ref<Item> ref(&medic);
    net.Give(medic, 0);  // the room's, as a spawned item is
    inv.RequestItem(medic);
    EXPECT_EQ(net.requests, 1);
    EXPECT_TRUE(medic.isRequested());
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Medic), 1);
    EXPECT_EQ(inv.GetMedicCount(), 0);

    // 1.5 s is inside the two seconds that a request stays open, so the late answer must still
    // count.
    h.Run(1.5f);
    net.Give(medic, 1);
    // The waiting request needs frames to notice the new owner.
    h.Frames(2);
    EXPECT_EQ(inv.GetMedicCount(), 1);
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Medic), 0);
    EXPECT_EQ(me.received.size(), 1u);
    // Once given, the item is switched off and hidden at once, but the network destroy follows
    // only about a second later. The 1.1 s run below passes that delay.
    EXPECT_FALSE(medic.active);
    EXPECT_FALSE(medic.visibility());
    EXPECT_EQ(net.destroyed, 0);
    h.Run(1.1f);
    EXPECT_EQ(net.destroyed, 1);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ItemHandOverTest, OwnershipThatNeverArrivesReleasesTheRequestAfterTwoSeconds) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    Item& box = Make("ammo_m30");
    net.Give(box, 2);  // another player won it
    // 1300 held plus the 150 asked for is 1450 and fits; a second box would make 1600, over 1500,
    // as long as the request is open.
    inv.ammo[AmmoType::Mm30] = 1300;
    inv.RequestItem(box);
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Mm30), 150);
    // While asked for, the open request counts: a second box would pass the limit.
    Item& second = Make("ammo_m30");
    EXPECT_FALSE(inv.ItemIsReceivable(second));
    // Two separate times are tested. The Inventory's reservation is still there at 1.9 s and gone
    // at 2.1 s, while the item's own requested mark outlasts it and is gone at 3.1 s.
    h.Run(1.9f);
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Mm30), 150);
    h.Run(0.2f);
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Mm30), 0);
    EXPECT_EQ(inv.GetAmmoCount(AmmoType::Mm30), 1300);
    EXPECT_EQ(box.owner(), nullptr);
    EXPECT_TRUE(box.visibility());
    EXPECT_TRUE(box.isRequested());  // 3 s window still open
    h.Run(1.0f);
    EXPECT_FALSE(box.isRequested());
}

TEST_F(ItemHandOverTest, AnItemDestroyedWhileWaitingReleasesTheRequestAndGivesNothing) {
    CollectingPilot& me = Pilot();
    Inventory& inv = InventoryOf(me);
    Item& medic = Make("medic_kit");
    net.Give(medic, 0);
    inv.RequestItem(medic);
    // A few frames let the wait get under way before the item is destroyed beneath it. The
    // reference to the item must not be used after that.
    h.Frames(3);
    h.world.Destroy(&medic.object());
    h.Frames(3);
    // Only a few frames have passed, so the release comes from noticing that the item is gone, not
    // from the two-second time-out.
    EXPECT_EQ(inv.GetRequestedItemAmount(ItemType::Medic), 0);
    EXPECT_EQ(inv.GetMedicCount(), 0);
    EXPECT_TRUE(me.received.empty());
}

TEST_F(ItemTest, TheItemGlowsOnlyNearTheCameraOnceTheHudIsReady) {
    Item& crate = Make("crate_player", {0, 5, 10});
    h.MakeCamera({0, 5, 0}, {0, 5, 10});
    h.Frames(5);
    EXPECT_FALSE(crate.isBlinking());  // the HUD is not ready
    Game::isUIReady() = true;
    h.Frames(5);
    EXPECT_TRUE(crate.isBlinking());
    EXPECT_GT(crate.brightness(), 0.0f);
    const auto* model =
        Deref(crate.object().FindChild("model")).GetComponent<engine::MeshRenderer>();
    // The glow is written to the model's emission colour: red follows the brightness and blue
    // stays at 0.
    EXPECT_FLOAT_EQ(Deref(model).material().emissionColor.r, crate.brightness());
    EXPECT_FLOAT_EQ(model->material().emissionColor.b, 0.0f);
    // The pulse turns between its bounds.
    h.Run(6.0f);
    // The pulse runs between -0.1 and 0.2; the extra 0.01 on each side allows for a small step
    // past a bound.
    EXPECT_LE(crate.brightness(), 0.2f + 0.01f);
    EXPECT_GE(crate.brightness(), -0.1f - 0.01f);
    // At 40 m the crate is out of range. One frame must both end the glow and set the emission
    // back to 0, or the crate would stay lit at its last brightness.
    crate.transform().SetPosition({0, 5, 40});
    h.Frame();
    EXPECT_FALSE(crate.isBlinking());
    EXPECT_FLOAT_EQ(model->material().emissionColor.r, 0.0f);
}

// The glow follows the rig (where the player's helicopter is), not its camera held 20 m
// behind it.
TEST_F(ItemTest, TheGlowDistanceIsMeasuredFromTheCameraRig) {
    Game::isUIReady() = true;
    CameraController& rig = h.MakeCamera({0, 5, 0}, {0, 5, 10});
    // The camera now sits at z -20 while the rig stays at z 0, so the two distances differ enough
    // for the cases to tell them apart.
    Deref(rig.cam.get()).transform().SetLocalPosition({0, 0, -20});
    const struct {
        Vector3 at;
        bool glows;
    } cases[] = {
        {{0, 5, 10}, true},    // 10 m from the rig, 30 m from the camera
        {{0, 5, -35}, false},  // 35 m from the rig, 15 m from the camera
        {{0, 5, 24}, true},
        {{0, 5, 26}, false},
    };
    // The last two cases enclose the limit: 24 m from the rig glows and 26 m does not, though the
    // camera is 44 m and 46 m away.
    for (const auto& c : cases) {
        Item& crate = Make("crate_player", c.at);
        h.Frames(3);
        EXPECT_EQ(crate.isBlinking(), c.glows) << "at z " << c.at.z;
        // Each crate is removed, with a frame to complete it, before the next one is made, so the
        // cases do not share the scene.
        h.world.Destroy(&crate.object());
        h.Frame();
    }
}

}  // namespace
}  // namespace game
