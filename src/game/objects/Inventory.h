// What a character holds: repair kits, crates, rounds per ammunition type, with fixed limits
// per item kind, and the requests for items asked for online and not yet settled (they count
// as held, so two requests cannot together pass a limit). Taking an item: offline at once;
// online after this client has won the item's network ownership, within 2 s.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/tasks/Tasks.h"
#include "game/net/NetworkView.h"
#include "game/objects/AmmoType.h"
#include "game/objects/ItemType.h"

namespace game {

class Ammo;
class Character;
class Crate;
class Item;
class Medic;
class Weapon;
class WeaponBase;
enum class WeaponType : std::int32_t;

// Also the rounds its character's weapons load from (AmmoSupply).
class Inventory : public NetworkBehaviour, public AmmoSupply {
public:
    // Seconds the hand-over waits for the item's ownership.
    static constexpr float kHandOverTime = 2.0f;
    // Seconds a taken item stays hidden before it is removed on every client.
    static constexpr float kRemoveDelay = 1.0f;

    engine::Ref<Character> owner;
    std::int32_t medics = 0;
    std::int32_t crates = 0;
    std::vector<engine::Ref<WeaponBase>> weapons;
    std::map<AmmoType, std::int32_t> ammo;
    std::map<ItemType, std::int32_t> limits;
    std::map<ItemType, std::int32_t> requests;

    static void DescribeFields(engine::FieldTable& t);

    Inventory();

    int GetItemAmountLimit(ItemType type) const;
    int GetRequestedItemAmount(ItemType type) const;
    int GetMedicCount() const { return medics; }
    int GetAmmoCount(AmmoType type) const;
    // Held weapons of that kind; of that ammunition.
    int GetWeaponCount(WeaponType type) const;
    int GetWeaponCount(AmmoType type) const;
    // The first held weapon of that kind, or nullptr.
    WeaponBase* GetWeapon(WeaponType type) const;

    void AddCrate(const Crate& crate);
    void AddMedic(const Medic& medic);
    void AddAmmo(const Ammo& box);
    void AddWeapon(WeaponBase& w);
    void RemoveWeapon(const WeaponBase& w);
    void RemoveMedic(int amount);
    void RemoveAmmo(AmmoType type, int amount);

    // --- what the weapons draw on ---
    std::int32_t AmmoCount(AmmoType type) const override { return GetAmmoCount(type); }
    // At most what is held; a count of 0 or less takes nothing.
    void TakeAmmo(AmmoType type, std::int32_t count) override;

    bool ItemIsReceivable(const Item& item) const;
    // Takes the item at once (offline, or a non-consumable one) or asks for it (online).
    void RequestItem(Item& item);

    void Awake() override;

private:
    void DoTakeItem(Item& item);
    void AddRequest(ItemType type, int amount);
    engine::Task HandOver(engine::Ref<Item> itemRef);
    bool isOnline() const;
};

}  // namespace game
