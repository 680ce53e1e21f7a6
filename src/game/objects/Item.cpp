/*
 * Runs a pick-up's life on the map: it joins the match's registry on waking, applies its creation
 * data on start, glows while the camera rig is near and leaves the registry when destroyed.
 * Changes of holder go through SetOwner and changes of mounting through SetPivot, whether they
 * come from local calls or from the state stream. Their hooks let Weapon pass the change on to the
 * WeaponBase on the same object. The holder must be set before the pivot, because mounting points
 * are looked up on the holder.
 */
#include "game/objects/Item.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <variant>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/core/Match.h"
#include "game/flight/CameraController.h"
#include "game/net/Network.h"
#include "game/objects/Character.h"
#include "game/objects/Weapon.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct ItemLists {
    std::vector<engine::Ref<Item>> items;
};

}  // namespace

std::vector<engine::Ref<Item>>& Item::items() {
    return Match::Current().Part<ItemLists>().items;
}

const char* ItemTypeName(ItemType type) {
    for (const engine::EnumName& n : engine::EnumNames<ItemType>::names) {
        if (n.value == static_cast<std::int64_t>(type)) {
            return n.name;
        }
    }
    return "Unknown";
}

void Item::DescribeFields(engine::FieldTable& t) {
    t.Add("active", &Item::active);
    t.Add("consumable", &Item::consumable);
    t.Add("destructible", &Item::destructible);
    t.Add("blinkEffect", &Item::blinkEffect);
    t.Add("itemIcon", &Item::itemIcon);
    t.Add("itemType", &Item::itemType);
    t.Add("itemName", &Item::itemName);
    t.Add("fullMessage", &Item::fullMessage);
    t.Add("amount", &Item::amount, engine::FieldRange::NotNegative());
    t.Add("groundHeight", &Item::groundHeight);
    t.Add("groundRotation", &Item::groundRotation);
    t.Add("groundScale", &Item::groundScale);
    t.Add("audio", &Item::audio);
}

// Being static, the base version does not run by itself: the explicit call gives a crate the
// fields shared by items.
void Crate::DescribeFields(engine::FieldTable& t) {
    Item::DescribeFields(t);
    t.Add("type", &Crate::type);
}

void Ammo::DescribeFields(engine::FieldTable& t) {
    Item::DescribeFields(t);
    t.Add("type", &Ammo::type);
}

// --- registry -------------------------------------------------------------------------------

void Item::Register(Item& item) {
    items().emplace_back(&item);
}

// Also drops handles whose item no longer exists.
void Item::Remove(const Item& item) {
    std::erase_if(items(), [&](const engine::Ref<Item>& r) {
        const Item* i = r.get();
        return i == nullptr || i == &item;
    });
}

Item* Item::FindByViewId(std::int32_t viewId) {
    for (const auto& r : items()) {
        if (Item* i = r.get(); i != nullptr && i->viewId() == viewId) {
            return i;
        }
    }
    return nullptr;
}

// ReadCreationData expects exactly this order and number of values, so the two must change
// together.
engine::InstanceData Item::CreateData(bool visibility, bool consumable, std::int16_t amount) {
    return {visibility, consumable, amount};
}

// --- look -----------------------------------------------------------------------------------

bool Item::visibility() const {
    // The first living renderer answers for all of them, which works because SetVisibility gives
    // them one value. With no renderer the item counts as hidden, so it does not glow either.
    for (const auto& r : renderers) {
        if (const engine::MeshRenderer* m = r.get()) {
            return m->enabled();
        }
    }
    return false;
}

void Item::SetVisibility(bool value) {
    for (const auto& r : renderers) {
        if (engine::MeshRenderer* m = r.get()) {
            m->SetEnabled(value);
        }
    }
}

// --- holder ---------------------------------------------------------------------------------

Character* Item::owner() const {
    return _owner.get();
}

void Item::SetOwner(Character* newOwner) {
    Character* previous = _owner.get();
    // Stored before the hook runs, so the hook already sees the new holder through owner().
    _owner = newOwner;
    if (previous != newOwner) {
        OnOwnerChanged(newOwner);
    }
}

std::int32_t Item::ownerId() const {
    const Character* c = owner();
    return c != nullptr ? c->viewId() : -1;
}

bool Item::isLocal() const {
    const Character* c = owner();
    return c != nullptr && c->isLocalPlayer;
}

bool Item::isNetwork() const {
    const Character* c = owner();
    return c != nullptr && c->isNetworkPlayer();
}

// --- mounting -------------------------------------------------------------------------------

std::int32_t Item::pivot() const {
    // The stored number counts only while the item has both a holder and a parent. Once either is
    // gone this reads 0, so a later stream record naming a mounting point mounts the item anew.
    if (owner() == nullptr || transform().parent() == nullptr) {
        return 0;
    }
    return _pivot;
}

void Item::SetPivot(std::int32_t p) {
    // Read before the parent and the stored number change, because pivot() depends on both.
    const std::int32_t before = pivot();
    if (p != 0) {
        // Mounting points belong to the holder's weapons; a holder without the point asked for
        // leaves the item as it is.
        Character* holder = owner();
        engine::SceneObject* point = holder != nullptr ? MountPointOf(*holder, p) : nullptr;
        if (point == nullptr) {
            return;
        }
        transform().SetParent(&point->transform(), false);
        transform().SetLocalPositionAndRotation(engine::Vector3::zero(),
                                                engine::Quaternion::identity());
        _pivot = p;
    } else {
        transform().SetParent(nullptr, true);
        _pivot = 0;
    }
    if (p != before) {
        OnPivotChanged(p);
    }
}

engine::SceneObject* Item::MountPointOf(const Character& holder, std::int32_t p) {
    // Numbers arrive from the network: only the three mounting points name one.
    if (p < static_cast<std::int32_t>(Pivot::Wing) ||
        p > static_cast<std::int32_t>(Pivot::RightWeapon)) {
        return nullptr;
    }
    PivotObject* point = holder.GetPivotObject(static_cast<Pivot>(p));
    return point != nullptr ? &point->object() : nullptr;
}

// --- ownership requests ---------------------------------------------------------------------

bool Item::isRequested() const {
    // Requested at 10 s, the item reads as requested until 13 s. The starting value of -1000 makes
    // an item not yet asked for read as free even at time 0.
    return engine::Clock::time() - _lastRequestTime < kRequestWindow;
}

void Item::Request() {
    _lastRequestTime = engine::Clock::time();
    if (NetworkView* view = networkView()) {
        view->RequestOwnership();
    }
}

// --- placing --------------------------------------------------------------------------------

void Item::Take(Character* taker) {
    SetOwner(taker);
    transform().SetLocalScale({1.0f, 1.0f, 1.0f});
}

// Holder and mounting are cleared first, then the ground values are set. If the ray meets the
// ground at height 12 and groundHeight is 0.5, the item rests at 12.5.
void Item::Drop(const engine::Vector3& position) {
    SetOwner(nullptr);
    SetPivot(0);
    transform().SetPosition(GetGroundedPosition(position) + engine::Vector3::up() * groundHeight);
    transform().SetEulerAngles(groundRotation);
    transform().SetLocalScale(groundScale);
}

engine::Vector3 Item::GetGroundedPosition(const engine::Vector3& position) const {
    auto* physics = GetSystem<engine::PhysicsSystem>();
    if (physics == nullptr) {
        return position;
    }
    engine::RaycastHit hit;
    // Starting 1 m up lets a position level with the ground, or slightly below it, still meet the
    // surface from above. The 100 m length therefore reaches 99 m below the position.
    const engine::Ray ray(position + engine::Vector3::up(), engine::Vector3::down());
    if (physics->Raycast(ray, kGroundRayLength, static_cast<engine::LayerMask>(CollisionMask::Eye),
                         hit)) {
        return hit.point;
    }
    return position;
}

float Item::Distance(const engine::Vector3& v) const {
    return engine::Vector3::Distance(transform().position(), v);
}

void Item::PlaySound(const engine::Asset<engine::AudioClip>& clip) {
    if (engine::SoundSource* source = audio.get()) {
        source->clip = clip;
        source->Play();
    }
}

void Item::PlaySound(const engine::Asset<engine::AudioClip>& clip, float playTime) {
    Invoke("PlaySound", playTime, [this, clip] { PlaySound(clip); });
}

// --- state stream ---------------------------------------------------------------------------

ItemNetworkData Item::GetNetworkData() const {
    return ItemNetworkData::Make(visibility(), ownerId(), pivot());
}

// A record that matches the present state changes nothing. The holder is applied before the pivot
// because SetPivot looks for the mounting point on the current holder; in the other order, an item
// without a holder would stay unmounted.
void Item::ApplyNetworkData(const ItemNetworkData& data) {
    if (data.visibility != visibility()) {
        SetVisibility(data.visibility);
    }
    if (data.ownerId != ownerId()) {
        // An id naming no character leaves the item without a holder.
        SetOwner(data.ownerId >= 0 ? Character::FindByViewId(data.ownerId) : nullptr);
        if (owner() != nullptr) {
            // The same scale Take sets, for a client that learns of the holder from the stream.
            transform().SetLocalScale({1.0f, 1.0f, 1.0f});
        }
    }
    if (data.pivot != pivot()) {
        SetPivot(data.pivot);
    }
}

void Item::OnNetworkState(StateStream& stream) {
    if (stream.isWriting()) {
        stream.Write(GetNetworkData());
    } else if (ItemNetworkData d; stream.Read(d)) {
        ApplyNetworkData(d);
    }
}

// --- lifecycle ------------------------------------------------------------------------------

void Item::Awake() {
    Register(*this);
    if (audio.get() == nullptr) {
        audio = GetComponent<engine::SoundSource>();
    }
    renderers.clear();
    // Gathered once: a renderer added to the object later takes no part in visibility or glow.
    for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        renderers.emplace_back(r);
    }
}

void Item::Start() {
    // A weapon mounted straight from its template keeps the size its mounting gave it.
    if (!isHeld()) {
        transform().SetLocalScale(groundScale);
    }
    ReadCreationData();
}

void Item::ReadCreationData() {
    const engine::InstanceData& data = object().instantiationData();
    if (data.empty()) {
        return;
    }
    // The size test comes first in each line, so values are read by index only when there are
    // three. Nothing is applied until all three have passed, so malformed data leaves the template
    // values whole.
    const auto* vis = data.size() == 3 ? std::get_if<bool>(&data[0]) : nullptr;
    const auto* cons = data.size() == 3 ? std::get_if<bool>(&data[1]) : nullptr;
    std::int32_t units = 0;
    bool hasAmount = false;
    if (data.size() == 3) {
        if (const auto* a16 = std::get_if<std::int16_t>(&data[2])) {
            units = *a16;
            hasAmount = true;
        } else if (const auto* a32 = std::get_if<std::int32_t>(&data[2])) {
            // Carried wider by some senders; kept within the 16 bits the data has.
            units = std::clamp<std::int32_t>(*a32, INT16_MIN, INT16_MAX);
            hasAmount = true;
        }
    }
    if (vis == nullptr || cons == nullptr || !hasAmount) {
        spdlog::warn(
            "{}: creation data of {} values refused (expected visibility, consumable, amount)",
            object().name(), data.size());
        return;
    }
    SetVisibility(*vis);
    consumable = *cons;
    // Zero or less keeps the template's amount. A 32-bit value of 40000 arrives here as 32767.
    if (units > 0) {
        amount = units;
    }
}

void Item::Update() {
    // The rig, not its camera held behind it: the glow is for what the helicopter flies near.
    const bool cameraNear =
        CameraController::active != nullptr &&
        CameraController::DistanceToRoot(transform().position()) < kBlinkDistance;
    // When a condition ends, _blinkActive is still set, so the emission is cleared once and not
    // again in each idle frame.
    if (!isHeld() && blinkEffect && visibility() && Game::isUIReady() && cameraNear) {
        BlinkStep();
    } else if (_blinkActive) {
        CancelBlink();
    }
}

// Moves the brightness up and down between -0.1 and 0.2 at 0.15 per second, so one leg takes about
// 2 s. The direction turns in the frame after a bound was passed; testing _dir along with the
// bound keeps a value still outside it from turning back again.
void Item::BlinkStep() {
    if (_dir == -1 && _brightness < _minBrightness) {
        _dir = 1;
    } else if (_dir == 1 && _brightness > _maxBrightness) {
        _dir = -1;
    }
    _brightness += _speed * engine::Clock::deltaTime() * static_cast<float>(_dir);
    _color = {_brightness, _brightness, 0.0f, _color.a};
    _blinkActive = true;
    SetEmission(_color);
}

// Makes the next glow start from zero and rising, whatever point the last one had reached.
void Item::CancelBlink() {
    _brightness = 0.0f;
    _dir = 1;
    _blinkActive = false;
    SetEmission(engine::Color::black());
}

void Item::SetEmission(const engine::Color& color) {
    for (const auto& r : renderers) {
        if (engine::MeshRenderer* m = r.get()) {
            m->material().emissionColor = color;
        }
    }
}

void Item::OnDestroy() {
    Remove(*this);
}

// --- weapon pick-ups -------------------------------------------------------------------------

WeaponBase* Weapon::weaponBase() const {
    return weapon.get();
}

// A weapon can have a holder through WeaponBase alone. Start then leaves its mounted scale as it
// is, and Update keeps it from glowing.
bool Weapon::isHeld() const {
    const WeaponBase* w = weapon.get();
    return Item::isHeld() || (w != nullptr && w->owner.get() != nullptr);
}

void Weapon::Awake() {
    // The base call registers the item and gathers its renderers; without it FindByViewId could
    // not find the weapon.
    Item::Awake();
    weapon = GetComponent<WeaponBase>();
}

// Keeps the WeaponBase's own holder in step with the item's for Take, Drop and the stream alike,
// since each changes the holder through SetOwner.
void Weapon::OnOwnerChanged(Character* newOwner) {
    if (WeaponBase* w = weapon.get()) {
        w->owner = newOwner;
    }
}

void Weapon::OnPivotChanged(std::int32_t newPivot) {
    if (WeaponBase* w = weapon.get()) {
        // The cast holds because SetPivot passes only 0 or a number for which MountPointOf found a
        // point.
        w->SetPivot(static_cast<Pivot>(newPivot));
    }
}

}  // namespace game
