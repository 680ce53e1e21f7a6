/*
 * Carries the state of the running match to the HUD widgets and answers their questions about it.
 * Awake registers the component in the world under four interfaces, and OnDestroy withdraws them.
 * Update polls: it copies the match clock and the play zone into the fields that clock() and
 * zone() hand out, then refreshes the menus, the gauges and the map icons. LateUpdate pushes: it
 * reads the match's events from the position kept in _events and passes them to Show, which picks
 * the widget. Team, weapon and ammunition queries are computed afresh from the game objects on
 * each call. Widgets and the local character are reached through "active" handles that can be
 * null, so each use is checked first.
 */
#include "game/hud/HudFeed.h"

#include <algorithm>
#include <cctype>

#include "game/aircraft/Aim.h"
#include "game/aircraft/Aircraft.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/core/App.h"
#include "game/core/MatchEvents.h"
#include "game/hud/MatchEnd.h"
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
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/LoadingController.h"
#include "game/ui/UIMessage.h"
#include "game/world/LevelManager.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"
#include "game/world/NetworkZone.h"

namespace game {

namespace {

// The name on the kill board; a friend of the local player carries a trailing "*".
std::string BoardName(std::string_view playerId) {
    const Character* c = Character::FindByPlayerId(playerId);
    // An id that matches no character is shown as it stands, so the board entry still names
    // somebody.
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

// Looks the value up in the enum's name table and lowers the letters; a value missing from the
// table gives an empty string. The lambda takes unsigned char because std::tolower is undefined
// for negative char values.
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

// Builds a snapshot of one team: the total comes from the team itself, the per-type rows from a
// walk over its objects. A null team gives a view whose exists flag is not set here, which callers
// rely on instead of checking first.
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
    auto add = [&v](const BaseObject* o) {
        if (o == nullptr) {
            return;
        }
        const int t = static_cast<int>(o->type);
        // Rows are kept in the order in which types first turn up, one row for each type.
        auto it = std::ranges::find_if(v.types, [t](const HudTypeCount& k) { return k.type == t; });
        if (it == v.types.end()) {
            v.types.push_back({t, LowerTypeName(o->type), 0});
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used below.
            it = v.types.end() - 1;
        }
        // The row is made before this test, so a type whose objects are all dead stays listed with
        // 0. Three objects of one type with one of them dead give a single row with alive 2.
        if (o->isAlive()) {
            ++it->alive;
        }
    };
    for (const auto& o : team->objects) {
        add(o.get());
    }
    return v;
}

// Copies what the weapons panel draws, so the widget holds no pointer to the weapon. For a null
// weapon the default view is returned, without the exists mark.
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

Inventory* InventoryOf(const Character* c) {
    return c != nullptr ? c->object().GetComponent<Inventory>() : nullptr;
}

// The match is exact, letter case included; a name that is not in the table falls back to Point.
Crosshair CrosshairNamed(std::string_view name) {
    for (const engine::EnumName& n : engine::EnumNames<Crosshair>::names) {
        if (name == n.name) {
            return static_cast<Crosshair>(n.value);
        }
    }
    return Crosshair::Point;
}

// Slot 2 is the rocket launcher and any other number counts as the machine gun, so a bad slot is
// not reported. currentSlot() maps the other way and must change together with this.
WeaponType SlotType(int slot) {
    return slot == 2 ? WeaponType::RocketLauncher : WeaponType::MachineGun;
}

// Carries out one bar operation for the health or the armour bar; the event is dropped when the
// bar does not exist.
void ApplyBar(BarController* bar, const MatchEvent& e) {
    if (bar == nullptr) {
        return;
    }
    switch (e.bar) {
        case BarOp::Set:
            bar->SetPercent(e.value);
            break;
        case BarOp::Animate:
            bar->ApplyNewPercent(e.value);
            break;
        case BarOp::Increase:
            bar->ApplyIncrease(e.value, e.otherValue);
            break;
        // Here value is the level the bar jumps to and otherValue the increase that starts from
        // it, so the order of the two calls matters. In Increase above, value is passed first
        // instead.
        case BarOp::SetThenIncrease:
            bar->SetPercent(e.value);
            bar->ApplyIncrease(e.otherValue);
            break;
    }
}

}  // namespace

// Each Set stores this object under a different interface, so users of the world ask for the
// interface and need not know this class.
void HudFeed::Awake() {
    if (engine::World* w = world()) {
        w->Set<HudMatch>(this);
        w->Set<HudArsenal>(this);
        w->Set<BoardPoster>(this);
        w->Set<MatchScreenKeys>(this);
    }
    // Reading starts at the current end of the stream, so events posted before this component woke
    // are not shown.
    _events = MatchEvents::Of(object()).end();
}

// Each entry is cleared only while it still points here. If another feed has registered itself in
// the meantime, its registration must survive the end of this one.
void HudFeed::OnDestroy() {
    if (engine::World* w = world()) {
        if (w->Get<MatchScreenKeys>() == this) {
            w->Set<MatchScreenKeys>(nullptr);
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
    // With no active match the clock is left alone: it keeps its initial values, or the last ones
    // copied from a match.
    if (const NetworkGame* match = NetworkGame::active) {
        matchClock.isGameStarting = match->isGameStarting;
        matchClock.isCountdown = match->isCountdown;
        matchClock.remainingTime = static_cast<float>(match->remainingTime);
        matchClock.remainingGameTime = static_cast<float>(match->remainingGameTime);
        matchClock.joinedPlayerCount = match->GetAlivePlayerCount();
    }
    // Cleared each frame and set again only if a zone is active. Without that, zone() would go on
    // handing out the last copied state after the zone had gone.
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
        // Set once, while the callback is still empty. The panel is looked up at the click and not
        // captured, so the button does not depend on the panel existing now or on its staying the
        // same one.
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

void HudFeed::LateUpdate() {
    // _events is this reader's own position in the stream; it is kept between frames so that an
    // event is not shown twice.
    MatchEvents::Of(object()).Read(_events, [this](const MatchEvent& e) { Show(e); });
}

// Turns one event into calls on the widgets. The meaning of text, otherText, number, value and
// flag depends on the kind: for Kill they hold the killer's id, the victim's id and the damage
// type, while for WeaponPicked the number goes to the weapons panel. An event whose widget is
// absent is dropped, not kept for later.
void HudFeed::Show(const MatchEvent& e) {
    switch (e.kind) {
        case MatchEventKind::Kill:
            OnKillEntry(e.text, e.otherText, static_cast<DamageType>(e.number));
            break;
        case MatchEventKind::ZoneDeath:
            OnZoneDeathEntry(e.text);
            break;
        case MatchEventKind::KillWritten:
            break;  // the board shows others' kills (Kill); one's own are messages
        case MatchEventKind::HitMarker:
            OnHitMarker(e.value);
            break;
        case MatchEventKind::BulletDamage:
            OnBulletDamage(static_cast<DamageType>(e.number));
            break;
        case MatchEventKind::ZoneDamage:
            if (UIDamage* flash = UIDamage::active) {
                flash->ShowZoneDamage();
            }
            break;
        case MatchEventKind::HealthBar:
            ApplyBar(UIHealth::active.get(), e);
            break;
        case MatchEventKind::ArmorBar:
            ApplyBar(UIArmor::active.get(), e);
            break;
        case MatchEventKind::WeaponsChanged:
            if (UIWeapons* panel = UIWeapons::active) {
                panel->UpdateUI();
            }
            break;
        case MatchEventKind::WeaponPicked:
            if (UIWeapons* panel = UIWeapons::active) {
                panel->SelectWeapon(e.number);
            }
            break;
        case MatchEventKind::OutOfAmmo:
            // The hint does not replace a message already on screen, and an empty hint shows
            // nothing.
            if (UIMessage* msg = UIMessage::active; msg != nullptr && !msg->isShowing()) {
                if (const std::string hint = UIWeapons::HintFor(*this, App::isMobilePlatform());
                    !hint.empty()) {
                    msg->Show(hint, engine::Color::white());
                }
            }
            break;
        case MatchEventKind::CountdownEnded:
            if (UIStartTime* start = UIStartTime::active) {
                start->EndTime();
            }
            break;
        case MatchEventKind::LocalStarted:
            if (UIObjects* list = UIObjects::active;
                list != nullptr && list->isActiveAndEnabled()) {
                list->Setup(*this);
            }
            if (MenuGame* menu = MenuGame::active) {
                menu->StartGame();
            }
            break;
        case MatchEventKind::TrainingDone:
            // The menu is looked up again when the dialog is answered, since the one active now
            // may be gone by then.
            DialogBox::Show(Aircraft::kTrainingCompleted, DialogButton::Ok, [](int) {
                if (MenuGame* menu = MenuGame::active) {
                    menu->ExitGame(1);
                }
            });
            break;
        case MatchEventKind::MatchEnded:
            if (MenuGame* menu = MenuGame::active) {
                menu->ShowEndGame(e.value);
            }
            break;
        case MatchEventKind::LocalDead: {
            // The map is closed on the player's death so that it does not stay open over what
            // follows.
            MenuGame* menu = MenuGame::active;
            if (menu != nullptr && menu->isMapShowing()) {
                menu->ShowMap(false);
            }
            if (UIHealth* bar = UIHealth::active) {
                // The animation is stopped first; one still running could move the bar away from
                // the zero set next.
                bar->StopAnimation();
                bar->SetPercent(0.0f);
            }
            // A death behind the result screen must not bring the HUD back over it.
            if (const MenuEndGame* end = MenuEndGame::active;
                end != nullptr && end->visibility() && menu != nullptr) {
                SetCanvasShown(menu->uiGame, false);
            }
            break;
        }
        case MatchEventKind::ToggleMap:
            if (MenuGame* menu = MenuGame::active) {
                menu->ShowMap(!menu->isMapShowing());
            }
            break;
        case MatchEventKind::LeaveMatch:
            if (MenuGame* menu = MenuGame::active) {
                menu->ExitGame(1);
            }
            break;
        case MatchEventKind::OpenMenu: {
            MenuGame* menu = MenuGame::active;
            const MenuEndGame* end = MenuEndGame::active;
            // The pause menu opens only if it is not already up and no result screen is visible; a
            // missing result screen counts as not visible.
            if (menu != nullptr && !menu->isMenuShowing() &&
                (end == nullptr || !end->visibility())) {
                menu->ShowMenu();
            }
            break;
        }
        case MatchEventKind::RunOver:
            if (MenuDead* menu = MenuDead::active) {
                // The callback holds a Ref and resolves it at the click. If the run has gone by
                // then, or the subject is not a LevelManager, the cast gives null and the button
                // does nothing. It is set before ShowMenu so that the menu never appears with the
                // callback of an earlier run.
                engine::Ref<engine::Component> run = e.subject;
                menu->onContinue = [run] {
                    if (auto* r = dynamic_cast<LevelManager*>(run.get())) {
                        r->OnGameContinue();
                    }
                };
                menu->ShowMenu();
            }
            break;
        case MatchEventKind::TakeUp:
            if (UITakeUp* notice = UITakeUp::active) {
                notice->Show(e.sprite);
            }
            break;
        case MatchEventKind::MedicKits:
            if (UIMedic* medic = UIMedic::active) {
                // The flag tells the two uses of the number apart: set, it goes to MedicAdded;
                // clear, it goes to UpdateUI.
                e.flag ? medic->MedicAdded(e.number) : medic->UpdateUI(e.number);
            }
            break;
        case MatchEventKind::EnemyDestroyed:  // the run scores it
        case MatchEventKind::ScreenMarker:    // the marker panel makes it
        case MatchEventKind::Message:         // the message line shows it
            break;
    }
}

// Returns true when a screen took the key, so that the caller can leave it alone, and false when
// neither screen is up. The death menu is asked first and tells the two keys apart; on the result
// screen both press Next.
bool HudFeed::TakeKey(bool confirm) {
    if (MenuDead* dead = MenuDead::active; dead != nullptr && dead->visibility()) {
        confirm ? dead->Continue_OnClick() : dead->Next_OnClick();
        return true;
    }
    if (MenuEndGame* end = MenuEndGame::active; end != nullptr && end->visibility()) {
        end->Next_OnClick();
        return true;
    }
    return false;
}

void HudFeed::PostScore(GameMode mode, std::int32_t score) {
    // Nothing is queued for later: without a sign-in the score stays in the profile only.
    if (Board::isConnected()) {
        Board::PostScore(mode, score, nullptr);
    }
}

void HudFeed::UpdateGauges() {
    const Character* me = Character::active;
    // Without a local character the gauges are left as they were last set.
    if (me == nullptr) {
        return;
    }
    if (Speedometer* speed = Speedometer::active) {
        speed->Apply(me->sch.speed(), me->sch.maxSpeed);
    }
    if (HeightIndicator* height = HeightIndicator::active) {
        const MapArea* area = MapArea::active;
        // With no map area the maximum passed is 0, so Apply has to cope with that value.
        height->Apply(me->transform().position().y, area != nullptr ? area->maxHeigth : 0.0f);
    }
}

void HudFeed::OnKillEntry(std::string_view killerId, std::string_view victimId,
                          DamageType damageType) {
    if (UIKillBoard* board = UIKillBoard::active) {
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

// The flash is the same for each damage type.
void HudFeed::OnBulletDamage(DamageType /*damageType*/) {
    if (UIDamage* flash = UIDamage::active) {
        flash->ShowBulletDamage();
    }
}

// Counts over the whole character registry, whatever the team and including the local player.
// Characters without the isPlayer mark are left out, as are empty references.
int HudFeed::alivePlayerCount() const {
    int n = 0;
    for (const auto& c : BaseObject::characters()) {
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

// When there is no zone the function returns false and leaves out untouched, so callers must test
// the result before reading it.
bool HudFeed::zone(HudZone& out) const {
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
            // The local character is the one live entry left out; if there is none, the whole
            // registry counts as rivals.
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
            // The total and the rows are raised together, so here the total equals the sum of the
            // rows. Two live objects of one type and a dead one of another give rows of 2 and 0
            // and a total of 2.
            if (o->isAlive()) {
                ++it->alive;
                ++v.alive;
            }
        }
        return v;
    }
    return TeamView(Team::rivalTeam());
}

// Stricter than having a local character: it must also pass isPlayerHeli().
bool HudFeed::hasPlayer() const {
    const Character* c = Character::active;
    return c != nullptr && c->isPlayerHeli();
}

HudWeapon HudFeed::current() const {
    const Character* c = Character::active;
    return ViewOf(c != nullptr ? c->GetWeapon() : nullptr);
}

// Returns 0 for no weapon in use, 2 for a rocket launcher and 1 for any other type.
int HudFeed::currentSlot() const {
    const Character* c = Character::active;
    const WeaponBase* w = c != nullptr ? c->GetWeapon() : nullptr;
    if (w == nullptr) {
        return 0;
    }
    return w->type == WeaponType::RocketLauncher ? 2 : 1;
}

// Looks in the inventory, so it also finds a weapon that is carried but not in use; current()
// reports the one in use.
HudWeapon HudFeed::weapon(int slot) const {
    const Inventory* inv = InventoryOf(Character::active);
    return ViewOf(inv != nullptr ? inv->GetWeapon(SlotType(slot)) : nullptr);
}

int HudFeed::weaponCount() const {
    const Inventory* inv = InventoryOf(Character::active);
    if (inv == nullptr) {
        return 0;
    }
    // Adds up just the two types the slots stand for; a weapon of another type would not be
    // counted.
    return inv->GetWeaponCount(WeaponType::MachineGun) +
           inv->GetWeaponCount(WeaponType::RocketLauncher);
}

int HudFeed::ammoCount(int slot) const {
    const Inventory* inv = InventoryOf(Character::active);
    // Follows the same slot rule as SlotType: 2 picks one ammunition type, any other number the
    // other.
    return inv != nullptr ? inv->GetAmmoCount(slot == 2 ? AmmoType::M260 : AmmoType::Mm30) : 0;
}

// Switches the local character to the weapon in the given slot and brings the loading bar and the
// crosshair into line with it. An empty slot leaves everything as it was, including a reload under
// way.
void HudFeed::Select(int slot) {
    Character* c = Character::active;
    Inventory* inv = InventoryOf(c);
    WeaponBase* w = inv != nullptr ? inv->GetWeapon(SlotType(slot)) : nullptr;
    // This also covers a missing character: InventoryOf gives null for it, so c can be used
    // without a check from here on.
    if (w == nullptr) {
        return;
    }
    // An aircraft goes through its own selection and has its reload cancelled; any other character
    // is just given the weapon.
    auto* heli = dynamic_cast<BaseAircraft*>(c);
    if (heli != nullptr) {
        heli->SelectWeapon(w);
        heli->CancelReloading();
    } else {
        c->SetWeapon(w);
    }
    if (UILoading* bar = UILoading::active) {
        bar->CancelLoading();
    }
    if (Aim* aim = Aim::active) {
        aim->SetCrosshair(CrosshairNamed(w->cursor));
    }
    // This comes last on purpose: started any earlier, the new reload would be undone by
    // CancelReloading or its bar by CancelLoading. A magazine with even one round left starts no
    // reload here.
    if (heli != nullptr && w->magazineAmmoCount <= 0) {
        heli->ReloadWeapon();
    }
}

// Compares the object registry with both maps each frame and adds what is missing. It removes an
// icon in one case, when the local character's has to be made anew.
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
            // An object that already has an icon on this map is skipped; without this check it
            // would gain another one each frame.
            if (map->FindObject(o) != nullptr) {
                continue;
            }
            // The player icon goes by object type: a bot helicopter looks like a player's.
            map->CreateObject(o, o->GetUIColor(), MatchRules::IsPlayerIn(o->world(), o->type),
                              false);
        }
    }
}

// One visible screen is enough, and a screen that does not exist counts as hidden. A new screen
// that needs the mouse has to be added here.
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
