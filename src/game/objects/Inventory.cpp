/*
 * Counts what a character holds and brings items from the map into those counts. ItemIsReceivable
 * compares a limit with what is held plus what is already requested; RequestItem does not repeat
 * that test, so it belongs before the call. Offline, RequestItem goes straight to DoTakeItem.
 * Online, a consumable item is first entered in requests, then HandOver waits for its network
 * ownership, withdraws the entry and, if the item was won, calls DoTakeItem.
 */
#include "game/objects/Inventory.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/net/Network.h"
#include "game/objects/Character.h"
#include "game/objects/Item.h"
#include "game/objects/Weapon.h"

namespace game {

namespace {

constexpr ItemType kAllTypes[] = {ItemType::Crate,         ItemType::Armor, ItemType::Medic,
                                  ItemType::Mm30,          ItemType::M260,  ItemType::MachineGun,
                                  ItemType::RocketLauncher};

}  // namespace

void Inventory::DescribeFields(engine::FieldTable& t) {
    t.Add("medics", &Inventory::medics);
    t.Add("crates", &Inventory::crates);
}

Inventory::Inventory() {
    ammo = {{AmmoType::Mm30, 0}, {AmmoType::M260, 0}};
    // Fixed: the game's balance rests on them.
    limits = {{ItemType::Crate, 100},       {ItemType::Armor, 1},  {ItemType::Medic, 15},
              {ItemType::Mm30, 1500},       {ItemType::M260, 300}, {ItemType::MachineGun, 1},
              {ItemType::RocketLauncher, 1}};
    for (ItemType type : kAllTypes) {
        requests[type] = 0;
    }
}

void Inventory::Awake() {
    owner = GetComponent<Character>();
}

// A kind with no entry, such as None, has limit 0.
int Inventory::GetItemAmountLimit(ItemType type) const {
    auto it = limits.find(type);
    return it != limits.end() ? it->second : 0;
}

int Inventory::GetRequestedItemAmount(ItemType type) const {
    auto it = requests.find(type);
    return it != requests.end() ? it->second : 0;
}

int Inventory::GetAmmoCount(AmmoType type) const {
    auto it = ammo.find(type);
    return it != ammo.end() ? it->second : 0;
}

int Inventory::GetWeaponCount(WeaponType type) const {
    int n = 0;
    for (const auto& r : weapons) {
        const WeaponBase* w = r.get();
        n += w != nullptr && w->type == type ? 1 : 0;
    }
    return n;
}

int Inventory::GetWeaponCount(AmmoType type) const {
    int n = 0;
    for (const auto& r : weapons) {
        const WeaponBase* w = r.get();
        n += w != nullptr && w->ammoType == type ? 1 : 0;
    }
    return n;
}

WeaponBase* Inventory::GetWeapon(WeaponType type) const {
    for (const auto& r : weapons) {
        if (WeaponBase* w = r.get(); w != nullptr && w->type == type) {
            return w;
        }
    }
    return nullptr;
}

void Inventory::AddWeapon(WeaponBase& w) {
    weapons.emplace_back(&w);
}

// Matches by identity and, in the same pass, sweeps out handles whose weapon no longer exists.
void Inventory::RemoveWeapon(const WeaponBase& w) {
    std::erase_if(weapons, [&](const engine::Ref<WeaponBase>& r) {
        const WeaponBase* held = r.get();
        return held == nullptr || held == &w;
    });
}

void Inventory::AddCrate(const Crate& crate) {
    crates += crate.amount;
}

void Inventory::AddMedic(const Medic& medic) {
    medics += medic.amount;
}

void Inventory::AddAmmo(const Ammo& box) {
    ammo[box.type] += box.amount;
}

void Inventory::RemoveMedic(int amount) {
    medics -= amount;
}

// Subtracts without a floor, so the amount must not exceed the stock; TakeAmmo clamps before it
// calls this.
void Inventory::RemoveAmmo(AmmoType type, int amount) {
    ammo[type] -= amount;
}

void Inventory::TakeAmmo(AmmoType type, std::int32_t count) {
    const std::int32_t held = GetAmmoCount(type);
    // With 30 rounds held, a count of 50 takes 30 and a count of -5 takes 0. The inner max keeps
    // the upper bound from dropping below the lower one, which std::clamp requires.
    const std::int32_t taken = std::clamp(count, 0, std::max(held, 0));
    if (taken > 0) {
        RemoveAmmo(type, taken);
    }
}

bool Inventory::ItemIsReceivable(const Item& item) const {
    const int limit = GetItemAmountLimit(item.itemType);
    // The item's own amount is added up front, so the limit tests below ask whether the total
    // after taking it still fits. With 12 kits held and 2 requested, one more gives 15 against the
    // limit of 15 and is accepted; an item of 2 gives 16 and is refused.
    const int requested = GetRequestedItemAmount(item.itemType) + item.amount;
    if (dynamic_cast<const Armor*>(&item) != nullptr) {
        const Character* c = owner.get();
        // With a limit of 1, a second single piece of armour is refused while the first request is
        // still open.
        return c != nullptr && c->armorPercent() < 50.0f && limit >= requested;
    }
    if (dynamic_cast<const Medic*>(&item) != nullptr) {
        return limit >= requested + medics;
    }
    if (const auto* box = dynamic_cast<const Ammo*>(&item)) {
        return limit >= requested + GetAmmoCount(box->type);
    }
    if (const auto* pickup = dynamic_cast<const Weapon*>(&item)) {
        // At most one weapon per kind of ammunition.
        const WeaponBase* w = pickup->weaponBase();
        return w != nullptr && limit >= requested + GetWeaponCount(w->ammoType);
    }
    if (dynamic_cast<const Crate*>(&item) != nullptr) {
        return true;
    }
    return false;
}

bool Inventory::isOnline() const {
    engine::World* w = world();
    return Connection::IsOnline() && w != nullptr && !Network::Of(*w).isOffline();
}

void Inventory::RequestItem(Item& item) {
    if (isOnline() && item.consumable) {
        item.Request();
        // Reserved before the task starts, because HandOver withdraws the same amount when its
        // wait ends.
        AddRequest(item.itemType, item.amount);
        StartTask(HandOver(engine::Ref<Item>(&item)), "HandOver");
        return;
    }
    DoTakeItem(item);
    if (item.consumable && item.destructible) {
        if (engine::World* w = world()) {
            w->Destroy(&item.object());
        }
    }
}

void Inventory::AddRequest(ItemType type, int amount) {
    requests[type] += amount;
    spdlog::info("{} / {}", ItemTypeName(type), amount);
}

engine::Task Inventory::HandOver(engine::Ref<Item> itemRef) {
    Item* item = itemRef.get();
    if (item == nullptr) {
        co_return;
    }
    // Copied now, since the request must still be withdrawn if the item is gone after the wait.
    const ItemType type = item->itemType;
    const int units = item->amount;
    float t = 0.0f;
    // Compares the actors that own the two network views; if either view is missing, the answer is
    // no.
    auto ownsIt = [this](const Item& i) {
        const NetworkView* mine = networkView();
        const NetworkView* its = i.networkView();
        return mine != nullptr && its != nullptr && its->ownerActor() == mine->ownerActor();
    };
    // The item may be destroyed by someone else while we wait: re-read the handle each frame.
    while ((item = itemRef.get()) != nullptr && !ownsIt(*item)) {
        t += engine::Clock::deltaTime();
        co_await engine::NextFrame();
        // With frames of 0.5 s, the fourth brings t to 2.0 and ends the wait. Ownership is tested
        // again after the loop, so a grant arriving during that last frame still counts.
        if (t >= kHandOverTime) {
            break;
        }
    }
    // Withdrawn whether the item was won, lost or timed out. This comes before DoTakeItem so the
    // same units are not counted as both requested and held.
    AddRequest(type, -units);
    item = itemRef.get();
    if (item != nullptr && ownsIt(*item) && item->isMine()) {
        DoTakeItem(*item);
        if (item->destructible) {
            // The contents are already counted, so the item is marked as no longer collectable and
            // hidden during the delay before its removal.
            item->active = false;
            item->SetVisibility(false);
            co_await engine::Seconds(kRemoveDelay);
            if (Item* gone = itemRef.get()) {
                if (NetworkView* view = gone->networkView()) {
                    if (engine::World* w = world()) {
                        Network::Of(*w).Destroy(*view);
                    }
                }
            }
        }
    }
    spdlog::info("{} / {}", ItemTypeName(type), GetRequestedItemAmount(type));
}

// Adds the contents first, so the holder's OnItemReceived runs with the new counts in place.
// Armour matches no branch and changes no count here; the holder learns of it through that call. A
// non-consumable item is counted too but gets no holder.
void Inventory::DoTakeItem(Item& item) {
    if (const auto* m = dynamic_cast<const Medic*>(&item)) {
        AddMedic(*m);
    } else if (const auto* a = dynamic_cast<const Ammo*>(&item)) {
        AddAmmo(*a);
    } else if (const auto* pickup = dynamic_cast<const Weapon*>(&item)) {
        if (WeaponBase* w = pickup->weaponBase()) {
            AddWeapon(*w);
        }
    } else if (const auto* c = dynamic_cast<const Crate*>(&item)) {
        AddCrate(*c);
    }
    Character* holder = owner.get();
    if (item.consumable) {
        item.Take(holder);
    }
    if (holder != nullptr) {
        holder->OnItemReceived(&item);
    }
}

}  // namespace game
