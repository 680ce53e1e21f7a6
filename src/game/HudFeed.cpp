/*
 * Bridges the match and the HUD in both directions. Awake publishes the component in its world
 * under four interfaces, through which match events come in and HUD queries are answered. Update
 * refreshes snapshots of the match clock and the zone, then wires the menus, feeds the gauges and
 * keeps the icons of both maps in step. The team, weapon and ammo queries read the live match when
 * called, while zone() hands out the snapshot of the last Update. Widgets and managers are reached
 * through static active pointers that may be null, so a missing one just drops its part of the
 * work.
 */
#include "game/HudFeed.h"

#include <algorithm>
#include <cctype>

#include "game/MatchEnd.h"
#include "game/aircraft/Aim.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/hud/MenuDead.h"
#include "game/hud/MenuEndGame.h"
#include "game/hud/MenuGame.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/hud/UIStatus.h"
#include "game/menus/SettingsPanel.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/Inventory.h"
#include "game/objects/MatchRules.h"
#include "game/objects/Team.h"
#include "game/objects/Weapon.h"
#include "game/services/Board.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/LoadingController.h"
#include "game/world/LevelManager.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"
#include "game/world/NetworkZone.h"

namespace game {

namespace {

// The name on the kill board; a friend of the local player carries a trailing "*".
std::string BoardName(std::string_view playerId) {
    // An id that matches no character is shown as it stands, so the entry still names someone.
    // With no local player, nobody gets the star.
    const Character* c = Character::FindByPlayerId(playerId);
    if (c == nullptr) {
        return std::string(playerId);
    }
    std::string name = c->playerName;
    const Character* me = Character::active;
    if (me != nullptr && me->IsFriend(*c)) {
        name += "*";
    }
    return name;
}

// The scan doesn't stop at a match, so if two names shared a value the later one would win. A
// value missing from the table gives an empty string. The lambda takes an unsigned char because
// std::tolower is undefined for negative values other than EOF.
std::string LowerTypeName(ObjectType type) {
    std::string s;
    for (const engine::EnumName& n : engine::EnumNames<ObjectType>::names) {
        if (n.value == static_cast<std::int64_t>(type)) {
            s = n.name;
        }
    }
    std::ranges::transform(s, s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
}

// A null team returns the view at its defaults. The alive total comes from the team itself, while
// the rows per type are tallied here from its object list.
HudTeam TeamView(const Team* team) {
    HudTeam v;
    if (team == nullptr) {
        return v;
    }
    v.exists = true;
    v.color = team->color;
    // The object list and the balance bar weigh what a team fields besides its players
    // (buildings, guns, vehicles): the players have the alive counter and the scoreboard.
    v.alive = team->GetAliveObjectCount();
    // A dead object still gets its type a row, so a type that is wiped out stays listed with 0.
    // Two vehicles, one of them destroyed, give one row with alive 1.
    auto add = [&v](const BaseObject* o) {
        if (o == nullptr) {
            return;
        }
        const int t = static_cast<int>(o->type);
        auto it = std::ranges::find_if(v.types, [t](const HudTypeCount& k) { return k.type == t; });
        if (it == v.types.end()) {
            v.types.push_back({t, LowerTypeName(o->type), 0});
            // push_back may move the vector's storage, which leaves the old iterator invalid, so
            // it is taken again from the end.
            it = v.types.end() - 1;
        }
        if (o->isAlive()) {
            ++it->alive;
        }
    };
    for (const auto& o : team->objects) {
        add(o.get());
    }
    return v;
}

HudWeapon ViewOf(const WeaponBase* w) {
    HudWeapon v;
    if (w == nullptr) {
        return v;
    }
    v.exists = true;
    v.icon = w->icon.shared();
    v.magazine = w->magazineAmmoCount;
    v.reserve = w->GetAmmoCount();
    v.firingMode = static_cast<int>(w->firingMode);
    return v;
}

// Gives null both for no character and for a character without an inventory, so callers need a
// single test.
Inventory* InventoryOf(const Character* c) {
    return c != nullptr ? c->object().GetComponent<Inventory>() : nullptr;
}

// The match is exact, including case. An unknown or empty name falls back to Point.
Crosshair CrosshairNamed(std::string_view name) {
    for (const engine::EnumName& n : engine::EnumNames<Crosshair>::names) {
        if (name == n.name) {
            return static_cast<Crosshair>(n.value);
        }
    }
    return Crosshair::Point;
}

// Slot 2 is the rocket launcher and any other number means the machine gun; nothing is rejected
// here. currentSlot() is the reverse mapping and adds 0 for empty hands.
WeaponType SlotType(int slot) {
    return slot == 2 ? WeaponType::RocketLauncher : WeaponType::MachineGun;
}

}  // namespace

void HudFeed::Awake() {
    if (engine::World* w = world()) {
        w->Set<CombatFeed>(this);
        w->Set<HudMatch>(this);
        w->Set<HudArsenal>(this);
        w->Set<BoardPoster>(this);
    }
}

void HudFeed::OnDestroy() {
    // Each entry is cleared only if it still points at this feed. If another feed has registered
    // since, its entry must survive this one's destruction.
    if (engine::World* w = world()) {
        if (w->Get<CombatFeed>() == this) {
            w->Set<CombatFeed>(nullptr);
        }
        if (w->Get<HudMatch>() == this) {
            w->Set<HudMatch>(nullptr);
        }
        if (w->Get<HudArsenal>() == this) {
            w->Set<HudArsenal>(nullptr);
        }
        if (w->Get<BoardPoster>() == this) {
            w->Set<BoardPoster>(nullptr);
        }
    }
}

void HudFeed::Update() {
    // With no match active the clock keeps its last values, unlike the zone, whose flag is dropped
    // below on every update.
    if (const NetworkGame* match = NetworkGame::active) {
        matchClock.isGameStarting = match->isGameStarting;
        matchClock.isCountdown = match->isCountdown;
        matchClock.remainingTime = static_cast<float>(match->remainingTime);
        matchClock.remainingGameTime = static_cast<float>(match->remainingGameTime);
        matchClock.joinedPlayerCount = match->GetAlivePlayerCount();
    }
    // Cleared first so that zone() reports none as soon as the zone is gone; the old numbers stay
    // in zoneState but are no longer handed out.
    hasZone = false;
    if (const NetworkZone* z = NetworkZone::active) {
        hasZone = true;
        zoneState.zoneIndex = z->zoneIndex;
        zoneState.zoneCount = static_cast<int>(z->zones.size());
        zoneState.isShrinking = z->isShrinking;
        zoneState.shrinkPercent = z->shrinkPercent();
        zoneState.remainingTime = z->remainingTime;
        zoneState.center = z->zonePosition();
        zoneState.radius = z->zoneRadius();
        zoneState.safeCenter = z->safeZonePosition();
        zoneState.safeRadius = z->safeZoneRadius();
    }
    // The pause menu wakes only when first shown: it gets its settings button's panel then.
    if (MenuGame* menu = MenuGame::active; menu != nullptr && !menu->onSettings) {
        // The panel is looked up when the button is used, not now, so it may appear or go after
        // the wiring. The lambda captures nothing and so doesn't depend on this feed's lifetime.
        menu->onSettings = [] {
            if (SettingsPanel* panel = SettingsPanel::active) {
                panel->Show();
            }
        };
    }
    WireMatchMenus();
    UpdateGauges();
    SyncMaps();
}

void HudFeed::PostScore(GameMode mode, std::int32_t score) {
    // Nothing is queued for later: without a sign-in the score stays in the profile only.
    if (Board::isConnected()) {
        Board::PostScore(mode, score, nullptr);
    }
}

void HudFeed::UpdateGauges() {
    // Without a local character the gauges are left at their last reading.
    const Character* me = Character::active;
    if (me == nullptr) {
        return;
    }
    if (Speedometer* speed = Speedometer::active) {
        speed->Apply(me->sch.speed(), me->sch.maxSpeed);
    }
    if (HeightIndicator* height = HeightIndicator::active) {
        const MapArea* area = MapArea::active;
        height->Apply(me->transform().position().y, area != nullptr ? area->maxHeigth : 0.0f);
    }
}

void HudFeed::OnKillEntry(std::string_view killerId, std::string_view victimId,
                          DamageType damageType) {
    if (UIKillBoard* board = UIKillBoard::active) {
        // The names are temporaries that die when this call ends, so the board has to keep its own
        // copies. The damage type crosses as a plain int.
        board->CreateKillMessage(BoardName(killerId), BoardName(victimId),
                                 static_cast<int>(damageType));
    }
}

void HudFeed::OnZoneDeathEntry(std::string_view victimId) {
    if (UIKillBoard* board = UIKillBoard::active) {
        board->CreateZoneDeadMessage(BoardName(victimId));
    }
}

void HudFeed::OnHitMarker(float damage) {
    if (UIHit* hit = UIHit::active) {
        hit->Show(damage);
    }
}

void HudFeed::OnBulletDamage(DamageType /*damageType*/) {
    if (UIDamage* flash = UIDamage::active) {
        flash->ShowBulletDamage();
    }
}

void HudFeed::OnEnemyDestroyed(BaseObject& victim) {
    // The run's score belongs to the HeliRun level manager.
    if (LevelManager* run = LevelManager::active) {
        run->OnEnemyDestroyed(victim);
    }
}

int HudFeed::alivePlayerCount() const {
    int n = 0;
    for (const auto& c : BaseObject::characters()) {
        // An entry in the list may resolve to null, so it is tested before use. Characters not
        // marked as players are left out.
        if (const Character* ch = c.get(); ch != nullptr && ch->isPlayer && ch->isAlive()) {
            ++n;
        }
    }
    return n;
}

engine::Component* HudFeed::localPlayer() const {
    return static_cast<Character*>(Character::active);
}

bool HudFeed::isLocalPlayerAlive() const {
    const Character* c = Character::active;
    return c != nullptr && c->isAlive();
}

int HudFeed::localKills() const {
    const Character* c = Character::active;
    return c != nullptr ? c->stats.kills : 0;
}

bool HudFeed::zone(HudZone& out) const {
    // On false the caller's out is left untouched.
    if (!hasZone) {
        return false;
    }
    out = zoneState;
    return true;
}

HudTeam HudFeed::myTeam() const {
    return TeamView(Team::myTeam());
}

HudTeam HudFeed::rivalTeam() const {
    // Without two teams there is no rival: everybody else is.
    if (Team::teams().size() < 2) {
        HudTeam v;
        v.exists = true;
        v.color = engine::Color::red();
        const Character* me = Character::active;
        for (const auto& ref : BaseObject::objects()) {
            const BaseObject* o = ref.get();
            if (o == nullptr || o == me) {
                continue;
            }
            const int t = static_cast<int>(o->type);
            auto it =
                std::ranges::find_if(v.types, [t](const HudTypeCount& k) { return k.type == t; });
            if (it == v.types.end()) {
                v.types.push_back({t, LowerTypeName(o->type), 0});
                it = v.types.end() - 1;
            }
            if (o->isAlive()) {
                ++it->alive;
                ++v.alive;
            }
        }
        return v;
    }
    return TeamView(Team::rivalTeam());
}

bool HudFeed::hasPlayer() const {
    const Character* c = Character::active;
    // A local character that isn't a player helicopter counts as no player here.
    return c != nullptr && c->isPlayerHeli();
}

HudWeapon HudFeed::current() const {
    const Character* c = Character::active;
    return ViewOf(c != nullptr ? c->GetWeapon() : nullptr);
}

int HudFeed::currentSlot() const {
    const Character* c = Character::active;
    const WeaponBase* w = c != nullptr ? c->GetWeapon() : nullptr;
    if (w == nullptr) {
        return 0;
    }
    // Any held weapon other than a rocket launcher reports slot 1, matching SlotType().
    return w->type == WeaponType::RocketLauncher ? 2 : 1;
}

HudWeapon HudFeed::weapon(int slot) const {
    const Inventory* inv = InventoryOf(Character::active);
    return ViewOf(inv != nullptr ? inv->GetWeapon(SlotType(slot)) : nullptr);
}

int HudFeed::weaponCount() const {
    const Inventory* inv = InventoryOf(Character::active);
    if (inv == nullptr) {
        return 0;
    }
    // Adds up just the two types a slot can stand for.
    return inv->GetWeaponCount(WeaponType::MachineGun) +
           inv->GetWeaponCount(WeaponType::RocketLauncher);
}

int HudFeed::ammoCount(int slot) const {
    const Inventory* inv = InventoryOf(Character::active);
    // Counts by ammo type, following the same slot rule as SlotType(), and doesn't ask whether the
    // slot holds a weapon.
    return inv != nullptr ? inv->GetAmmoCount(slot == 2 ? AmmoType::M260 : AmmoType::Mm30) : 0;
}

// Switches to the slot's weapon, or does nothing if the inventory has none. The order matters: the
// running reload and its progress bar are cancelled before the new weapon may start its own reload
// at the end, otherwise the cancelling would hit the new one.
void HudFeed::Select(int slot) {
    Character* c = Character::active;
    Inventory* inv = InventoryOf(c);
    WeaponBase* w = inv != nullptr ? inv->GetWeapon(SlotType(slot)) : nullptr;
    if (w == nullptr) {
        return;
    }
    auto* heli = dynamic_cast<BaseAircraft*>(c);
    if (heli != nullptr) {
        heli->SelectWeapon(w);
        heli->CancelReloading();
    } else {
        // c can't be null here: a weapon was found, so there was an inventory, and that came from
        // a character.
        c->SetWeapon(w);
    }
    if (UILoading* bar = UILoading::active) {
        bar->CancelLoading();
    }
    if (Aim* aim = Aim::active) {
        aim->SetCrosshair(CrosshairNamed(w->cursor));
    }
    // An empty magazine starts reloading at once; with even one round left the weapon stays as it
    // is. Characters that aren't aircraft get no automatic reload.
    if (heli != nullptr && w->magazineAmmoCount <= 0) {
        heli->ReloadWeapon();
    }
}

// Walks all objects for each map on every update and creates the icons that are missing. Either
// map may be absent, and the two are handled independently.
void HudFeed::SyncMaps() {
    UIMapController* maps[] = {UIMapBig::active, UIMapMini::active};
    const Character* me = Character::active;
    for (UIMapController* map : maps) {
        if (map == nullptr) {
            continue;
        }
        for (const auto& ref : BaseObject::objects()) {
            BaseObject* o = ref.get();
            if (o == nullptr) {
                continue;
            }
            const bool isLocal = o == me;
            if (isLocal) {
                // The local character may have been seen before it became the local one.
                if (map->player.obj.get() != o) {
                    map->RemoveObject(o);
                    map->CreateObject(o, o->GetUIColor(), true, true);
                }
                continue;
            }
            // An object that already has an icon is skipped, which prevents duplicates. Its colour
            // and kind are therefore those of the moment it was first seen.
            if (map->FindObject(o) != nullptr) {
                continue;
            }
            // The player icon goes by object type: a bot helicopter looks like a player's.
            map->CreateObject(o, o->GetUIColor(), MatchRules::IsPlayerIn(o->world(), o->type),
                              false);
        }
    }
}

// Reads only static state and no member of the feed, so the answer doesn't depend on a feed being
// present. One open screen is enough, and the big map shown by the pause menu counts as one.
bool HudFeed::isCursorNeeded() {
    if (const MenuGame* menu = MenuGame::active) {
        if (menu->isMenuShowing() || menu->isMapShowing()) {
            return true;
        }
    }
    if (const MenuEndGame* end = MenuEndGame::active; end != nullptr && end->visibility()) {
        return true;
    }
    if (const MenuDead* dead = MenuDead::active; dead != nullptr && dead->visibility()) {
        return true;
    }
    if (const SettingsPanel* settings = SettingsPanel::active;
        settings != nullptr && settings->visibility()) {
        return true;
    }
    return DialogBox::isShowing();
}

}  // namespace game
