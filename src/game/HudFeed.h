// The bridge between the match and its HUD. The HUD's widgets sit below the object floor, so a
// component of the HUD scene stands above every floor and carries what passes between them:
// it reports the fight to the kill board, the hit numbers and the hit flash (CombatFeed), it
// answers the widgets' questions about the match (HudMatch) and the player's weapons
// (HudArsenal), and each frame it puts the
// registry's objects on the big map and the minimap.
#pragma once

#include "game/hud/HudMatch.h"
#include "game/hud/UIWeapons.h"
#include "game/objects/CombatFeed.h"
#include "game/world/BoardPoster.h"

namespace game {

class HudFeed : public engine::Component,
                public CombatFeed,
                public HudMatch,
                public HudArsenal,
                public BoardPoster {
public:
    // The match clock as the match lifecycle announces it; it writes here while it runs.
    // Offline without one the match counts as started.
    HudClock matchClock{true, false, 0.0f, 0.0f, 1};
    // The play zone, while the match has one (the zone writes it).
    bool hasZone = false;
    HudZone zoneState;

    // --- CombatFeed ---
    void OnKillEntry(std::string_view killerId, std::string_view victimId,
                     DamageType damageType) override;
    void OnZoneDeathEntry(std::string_view victimId) override;
    void OnHitMarker(float damage) override;
    void OnBulletDamage(DamageType damageType) override;
    void OnEnemyDestroyed(BaseObject& victim) override;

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

    // The speed and height read-outs follow the local character.
    void UpdateGauges();
    // The registry's objects onto both maps (new ones get icons; gone ones leave by themselves).
    void SyncMaps();
    // Whether a screen that needs the mouse is up: the big map, the pause menu, the death menu,
    // the result screen, the settings panel, a dialog.
    static bool isCursorNeeded();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace game
