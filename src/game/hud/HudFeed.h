// The HUD's reader of the match. The HUD sits above the match's floors: each frame, after the
// match has run, this component reads the match's events and shows them (the kill board, the
// hit marker and flash, the health and armour bars, the weapons panel, the pause, death and
// result menus, the map), it answers the widgets' questions about the match (HudMatch) and the
// player's weapons (HudArsenal), and it puts the registry's objects on the big map and the
// minimap.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/hud/HudMatch.h"
#include "game/hud/UIWeapons.h"
#include "game/menus/SettingsPanel.h"
#include "game/objects/ObjectType.h"
#include "game/world/BoardPoster.h"

namespace game {

struct MatchEvent;

class HudFeed : public engine::Component,
                public HudMatch,
                public HudArsenal,
                public BoardPoster,
                public MatchScreenKeys {
public:
    // The match clock as the match lifecycle announces it; it writes here while it runs.
    // Offline without one the match counts as started.
    HudClock matchClock{true, false, 0.0f, 0.0f, 1};
    // The play zone, while the match has one (the zone writes it).
    bool hasZone = false;
    HudZone zoneState;

    // --- the fight, as the match's events report it ---
    // A kill between two other players for the kill board.
    void OnKillEntry(std::string_view killerId, std::string_view victimId, DamageType damageType);
    // A character lost outside the play zone, for the kill board.
    void OnZoneDeathEntry(std::string_view victimId);
    // The local player's projectile dealt `damage` (the hit marker).
    void OnHitMarker(float damage);
    // The local player's character was hit (the hit flash).
    void OnBulletDamage(DamageType damageType);
    // Shows one event of the match.
    void Show(const MatchEvent& e);

    // --- HudMatch ---
    HudClock clock() const override { return matchClock; }
    int alivePlayerCount() const override;
    engine::Component* localPlayer() const override;
    bool isLocalPlayerAlive() const override;
    int localKills() const override;
    bool zone(HudZone& out) const override;
    HudTeam myTeam() const override;
    HudTeam rivalTeam() const override;

    // --- HudArsenal ---
    bool hasPlayer() const override;
    bool isPlayerAlive() const override { return isLocalPlayerAlive(); }
    HudWeapon current() const override;
    int currentSlot() const override;
    HudWeapon weapon(int slot) const override;
    int weaponCount() const override;
    int ammoCount(int slot) const override;
    void Select(int slot) override;

    // --- BoardPoster ---
    void PostScore(GameMode mode, std::int32_t score) override;

    // --- MatchScreenKeys ---
    // Enter and Escape on the death menu and the result screen.
    bool TakeKey(bool confirm) override;

    // The speed and height read-outs follow the local character.
    void UpdateGauges();
    // The registry's objects onto both maps (new ones get icons; gone ones leave by themselves).
    void SyncMaps();
    // Whether a screen that needs the mouse is up: the big map, the pause menu, the death menu,
    // the result screen, the settings panel, a dialog.
    static bool isCursorNeeded();

    void Awake() override;
    void Update() override;
    // The match's events of this frame (read after every per-frame handler has run).
    void LateUpdate() override;
    void OnDestroy() override;

private:
    std::uint64_t _events = 0;  // the match's events read so far
};

}  // namespace game
