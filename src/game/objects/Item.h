// The pick-ups lying on the map: the item base with its registry, its holder, its glow, its
// creation data and its state stream, and the kinds a character collects (crates, armour,
// repair kits, ammunition boxes). An item is asked for and taken through the character's
// Inventory.
//
// The registry is the world's match's, like every match registry (a new match starts it
// empty); it holds handles, so an item destroyed meanwhile reads as missing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Core.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"
#include "game/net/NetworkData.h"
#include "game/net/NetworkView.h"
#include "game/objects/ItemType.h"
#include "game/objects/ObjectType.h"

namespace engine {
struct Sprite;
class AudioClip;
}  // namespace engine

namespace game {

class Character;
class WeaponBase;

class Item : public NetworkBehaviour {
public:
    static std::vector<engine::Ref<Item>>& items();  // this world's match's

    // Seconds an ownership request stays open before the item may be asked for again.
    static constexpr float kRequestWindow = 3.0f;
    // The glow runs while the camera is nearer than this, in metres.
    static constexpr float kBlinkDistance = 25.0f;
    // The grounding ray: from 1 m above, at most this far down.
    static constexpr float kGroundRayLength = 100.0f;

    // --- template values ---
    bool active = true;  // may be collected; false while a taken item waits for its removal
    bool consumable = true;
    bool destructible = true;
    bool blinkEffect = true;
    engine::Asset<engine::Sprite> itemIcon;
    ItemType itemType = ItemType::None;
    std::string itemName;
    std::string fullMessage;
    std::int32_t amount = 1;
    float groundHeight = 0.0f;
    engine::Vector3 groundRotation;
    engine::Vector3 groundScale{1.0f, 1.0f, 1.0f};
    engine::Ref<engine::SoundSource> audio;

    // --- run-time state ---
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::ObjectRef platform;

    static void DescribeFields(engine::FieldTable& t);

    // --- registry ---
    static void Register(Item& item);
    static void Remove(const Item& item);
    static Item* FindByViewId(std::int32_t viewId);

    // --- creation data (an item spawner's): visibility, consumable, amount ---
    static engine::InstanceData CreateData(bool visibility, bool consumable, std::int16_t amount);

    // --- look ---
    bool visibility() const;
    void SetVisibility(bool value);

    // --- holder ---
    Character* owner() const;
    // Someone holds it (a weapon also when it was mounted without being picked up).
    virtual bool isHeld() const { return owner() != nullptr; }
    // Stores the holder; OnOwnerChanged runs when it differs from the previous one.
    void SetOwner(Character* newOwner);
    // The holder's view id, -1 when nobody holds the item.
    std::int32_t ownerId() const;
    bool isLocal() const;
    bool isNetwork() const;

    // --- mounting (Pivot numbers: None 0, Wing 1, LeftWeapon 2, RightWeapon 3) ---
    std::int32_t pivot() const;
    void SetPivot(std::int32_t p);

    // --- ownership requests ---
    bool isRequested() const;
    // Remembers the time and asks the service for the item's network ownership.
    void Request();

    // --- placing ---
    void Take(Character* taker);
    void Mount(std::int32_t p) { SetPivot(p); }
    void Drop(const engine::Vector3& position);
    // Straight down from 1 m above `position` against the eye mask; `position` when nothing
    // is hit.
    engine::Vector3 GetGroundedPosition(const engine::Vector3& position) const;
    float Distance(const engine::Vector3& v) const;
    void PlaySound(const engine::Asset<engine::AudioClip>& clip);
    void PlaySound(const engine::Asset<engine::AudioClip>& clip, float playTime);

    // --- state stream ---
    ItemNetworkData GetNetworkData() const;
    void ApplyNetworkData(const ItemNetworkData& data);
    void OnNetworkState(StateStream& stream) override;

    // --- glow ---
    bool isBlinking() const { return _blinkActive; }
    float brightness() const { return _brightness; }

    // --- hooks ---
    virtual void OnOwnerChanged(Character* newOwner) { (void)newOwner; }
    virtual void OnPivotChanged(std::int32_t newPivot) { (void)newPivot; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The holder's mounting point of that number, or nullptr (also for a number naming none).
    static engine::SceneObject* MountPointOf(const Character& holder, std::int32_t p);
    void ReadCreationData();
    void BlinkStep();
    void CancelBlink();
    void SetEmission(const engine::Color& color);

    engine::Ref<Character> _owner;
    std::int32_t _pivot = 0;
    bool _blinkActive = false;
    std::int32_t _dir = 1;
    float _speed = 0.15f;
    float _brightness = 0.0f;
    float _minBrightness = -0.1f;
    float _maxBrightness = 0.2f;
    engine::Color _color{0.0f, 0.0f, 0.0f, 1.0f};
    float _lastRequestTime = -1000.0f;
};

class Crate : public Item {
public:
    CrateType type = CrateType::Player;
    static void DescribeFields(engine::FieldTable& t);
};

class Armor : public Item {
public:
    // The percentage of a hit that armour absorbs.
    static float GetShieldRate(DamageType damageType) {
        return damageType == DamageType::Rocket ? 25.0f : 50.0f;
    }
};

class Medic : public Item {
public:
    static constexpr float usingTime = 5.0f;     // seconds one repair takes
    static constexpr float restoreRate = 20.0f;  // health percentage one repair restores
};

class Ammo : public Item {
public:
    AmmoType type = AmmoType::Mm30;
    static void DescribeFields(engine::FieldTable& t);
};

// A weapon lying on the map: the item is the weapon's own object, so taking it mounts the
// weapon on its holder (it is consumable, not destructible).
class Weapon : public Item {
public:
    // The weapon on the same object, found on waking.
    engine::Ref<WeaponBase> weapon;

    WeaponBase* weaponBase() const;
    bool isHeld() const override;
    void OnOwnerChanged(Character* newOwner) override;
    void OnPivotChanged(std::int32_t newPivot) override;
    void Awake() override;
};

}  // namespace game
