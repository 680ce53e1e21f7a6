// The weapons panel: the local player's current weapon (icon, magazine " / " reserve) and the
// two weapon slots (machine gun, rocket launcher) with the player's rounds for each. A slot's
// button or its weapon key switches weapons; the fire, reload and firing-mode buttons show only
// while a weapon is selected.
#pragma once

#include <memory>
#include <string>

#include "game/core/UIElement.h"

namespace game {

class VirtualButton;

// One weapon as the panel shows it.
struct HudWeapon {
    bool exists = false;
    std::shared_ptr<engine::Sprite> icon;
    int magazine = 0;
    int reserve = 0;
    int firingMode = 0;  // 0 Single, 1 Multi
};

// The local player's arsenal as the panel reads and drives it. Slot 1 is the machine gun (its
// rounds Mm30), slot 2 the rocket launcher (M260). The game's bridge implements it and
// registers it with world.Set<HudArsenal>(...).
class HudArsenal {
public:
    virtual ~HudArsenal() = default;
    // The local player's character is a player helicopter.
    virtual bool hasPlayer() const = 0;
    virtual bool isPlayerAlive() const = 0;
    virtual HudWeapon current() const = 0;
    // 0 when the current weapon is neither slot's.
    virtual int currentSlot() const = 0;
    virtual HudWeapon weapon(int slot) const = 0;
    virtual int weaponCount() const = 0;
    virtual int ammoCount(int slot) const = 0;
    // Selects the slot's weapon, cancelling any reload; reloads at once when its magazine is
    // empty.
    virtual void Select(int slot) = 0;
};

class UIWeapons : public UIElement {
public:
    static inline engine::Active<UIWeapons> active;
    engine::Color activeSlotColor = engine::Color::white();
    engine::Color deactiveSlotColor = engine::Color(1.0f, 1.0f, 1.0f, 0.4f);
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Text> info;
    // Child "hint": what to press when the current weapon cannot fire as it stands.
    engine::Ref<engine::Text> hint;
    engine::Ref<VirtualButton> slot1;
    engine::Ref<VirtualButton> slot2;

    static void DescribeFields(engine::FieldTable& t);

    // Nothing when the slot is already selected or holds no weapon.
    void SelectWeapon(int slot);
    void ShowButtons(bool showFire, bool showReload, bool showFiringMode);
    void UpdateUI();
    // What to press when the current weapon cannot fire as it stands -- an empty magazine with
    // rounds to load, or no rounds at all while the other slot's weapon has some -- such as
    // "Press R to Reload"; "" when it can fire, or when nothing the player presses helps. A
    // touch device names its buttons, a desktop its keys. The panel shows it in brackets.
    static std::string HintFor(const HudArsenal& a, bool touch);
    int activeSlot() const { return _activeSlot; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    HudArsenal* arsenal() const;
    VirtualButton* Slot(int slot) const;
    void UpdateHint(const HudArsenal* a);
    int _activeSlot = 0;
};

}  // namespace game
