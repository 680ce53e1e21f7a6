/*
 * Draws the weapons panel from the world's arsenal and turns weapon keys into selections. Update
 * runs each frame: it refreshes the hint, then passes a pressed weapon key to SelectWeapon, which
 * recolours the slot buttons, tells the arsenal and redraws through UpdateUI. The arsenal is
 * looked up anew on each use and may be absent, so the callers test it. The counts and icons
 * change only when UpdateUI runs, while the hint also follows the arsenal every frame.
 */
#include "game/hud/UIWeapons.h"

#include <fmt/format.h>

#include "game/core/App.h"
#include "game/core/Utils.h"
#include "game/input/InputManager.h"
#include "game/input/VirtualButton.h"
#include "game/ui/LoadingController.h"

namespace game {

namespace {

// A missing child gives an empty reference, so the panel works with any part left out as long as
// each use tests its reference first.
template <class T>
engine::Ref<T> Child(engine::Component& owner, std::string_view name) {
    engine::Transform* t = Utils::FindChild(&owner.transform(), name);
    return t != nullptr ? engine::Ref<T>(t->object().GetComponent<T>()) : engine::Ref<T>();
}

// A key with no on-screen button bound is passed over.
void ShowKey(Key key, bool show) {
    if (VirtualButton* b = InputManager::GetKeyButton(key).get()) {
        b->SetVisibility(show);
    }
}

}  // namespace

void UIWeapons::DescribeFields(engine::FieldTable& t) {
    t.Add("activeSlotColor", &UIWeapons::activeSlotColor);
    t.Add("deactiveSlotColor", &UIWeapons::deactiveSlotColor);
}

void UIWeapons::Awake() {
    Initialize();
    icon = Child<engine::Image>(*this, "icon");
    text = Child<engine::Text>(*this, "text");
    info = Child<engine::Text>(*this, "info");
    hint = Child<engine::Text>(*this, "hint");
    // Hidden until UpdateHint has a phrase to show.
    if (engine::Text* h = hint.get()) {
        h->object().SetActive(false);
    }
    // Set last, so whoever reaches the panel through active finds its children already looked up.
    active.Set(this);
}

// The buttons are looked up once; one bound to a weapon key after this is not picked up here.
void UIWeapons::Start() {
    slot1 = InputManager::GetKeyButton(Key::Weapon1);
    slot2 = InputManager::GetKeyButton(Key::Weapon2);
}

void UIWeapons::OnDestroy() {
    active.Clear(this);
}

HudArsenal* UIWeapons::arsenal() const {
    engine::World* w = world();
    return w != nullptr ? w->Get<HudArsenal>() : nullptr;
}

// Any slot but 1 and 2 gives null. That covers the initial _activeSlot of 0, so the first
// selection has no old button to dim.
VirtualButton* UIWeapons::Slot(int slot) const {
    return slot == 1 ? slot1.get() : slot == 2 ? slot2.get() : nullptr;
}

void UIWeapons::Update() {
    HudArsenal* a = arsenal();
    const bool playing = a != nullptr && a->hasPlayer() && a->isPlayerAlive();
    // Runs before the early return, so that the hint disappears when the player dies or is gone.
    UpdateHint(playing ? a : nullptr);
    if (!playing) {
        return;
    }
    // When both weapon keys go down in one frame, slot 1 wins.
    if (InputManager::GetKeyDown(Key::Weapon1)) {
        SelectWeapon(1);
    } else if (InputManager::GetKeyDown(Key::Weapon2)) {
        SelectWeapon(2);
    }
}

// Moves the highlight from the old slot's button to the new one. The buttons are optional: without
// them the weapon still changes.
void UIWeapons::SelectWeapon(int slot) {
    HudArsenal* a = arsenal();
    if (a == nullptr || slot == _activeSlot || !a->weapon(slot).exists) {
        return;
    }
    if (VirtualButton* old = Slot(_activeSlot); old != nullptr && old->image.get() != nullptr) {
        old->image->color = deactiveSlotColor;
    }
    _activeSlot = slot;
    if (VirtualButton* b = Slot(slot); b != nullptr && b->image.get() != nullptr) {
        b->image->color = activeSlotColor;
    }
    // Select must come before UpdateUI, which reads the arsenal's current weapon and would
    // otherwise draw the one being put away.
    a->Select(slot);
    UpdateUI();
}

// Tries the cheapest remedy first. A magazine of 0 with 30 in reserve asks for a reload. With 0
// and 0 on slot 1, and slot 2 holding a weapon with an empty magazine but 4 rounds, a desktop gets
// "Press 2 for Rockets" and a touch device "Tap Rockets".
std::string UIWeapons::HintFor(const HudArsenal& a, bool touch) {
    const HudWeapon w = a.current();
    if (!w.exists) {
        return {};  // the info line says "[ No Select ]" or "[ No Weapon ]"
    }
    // The keys are the desktop bindings of config/input.json: Reload R, Weapon1 1, Weapon2 2.
    if (w.magazine <= 0 && w.reserve > 0) {
        return touch ? "Tap Reload" : "Press R to Reload";
    }
    // Reached with rounds in the magazine or with none at all, so a positive sum means the weapon
    // can fire and needs no hint.
    if (w.magazine + w.reserve > 0) {
        return {};
    }
    for (const int slot : {1, 2}) {
        const HudWeapon other = a.weapon(slot);
        // A current slot of 0 matches neither, so both slots are tried and slot 1 comes first.
        if (slot == a.currentSlot() || !other.exists || other.magazine + a.ammoCount(slot) <= 0) {
            continue;
        }
        const char* name = slot == 1 ? "Gun" : "Rockets";
        return touch ? fmt::format("Tap {}", name) : fmt::format("Press {} for {}", slot, name);
    }
    return {};
}

// A null arsenal means there is nobody to advise and hides the hint.
void UIWeapons::UpdateHint(const HudArsenal* a) {
    engine::Text* h = hint.get();
    if (h == nullptr) {
        return;
    }
    // While a reload runs its bar says what happens; the hint would only repeat the key.
    const UILoading* bar = UILoading::active;
    const bool reloading = bar != nullptr && bar->visibility();
    const std::string phrase =
        a != nullptr && !reloading ? HintFor(*a, App::isMobilePlatform()) : std::string();
    const std::string shown = phrase.empty() ? phrase : "[ " + phrase + " ]";
    h->object().SetActive(!shown.empty());
    // Update comes here every frame, so the text is set only when it differs.
    if (h->text != shown) {
        h->SetText(shown);
    }
}

void UIWeapons::ShowButtons(bool showFire, bool showReload, bool showFiringMode) {
    ShowKey(Key::Fire1, showFire);
    ShowKey(Key::Fire2, showFire);
    ShowKey(Key::Reload, showReload);
    ShowKey(Key::FiringMode, showFiringMode);
}

void UIWeapons::UpdateUI() {
    HudArsenal* a = arsenal();
    // Before the first spawn and after death there is nobody's arsenal to show.
    if (a == nullptr || !a->hasPlayer()) {
        return;
    }
    // A player who is present but dead loses the hint, while the rest of the panel is still drawn.
    UpdateHint(a->isPlayerAlive() ? a : nullptr);
    const HudWeapon w = a->current();
    engine::Image* i = icon.get();
    engine::Text* t = text.get();
    engine::Text* n = info.get();
    if (!w.exists) {
        if (i != nullptr) {
            i->object().SetActive(false);
        }
        if (t != nullptr) {
            t->object().SetActive(false);
        }
        if (n != nullptr) {
            n->object().SetActive(true);
            n->SetText(a->weaponCount() > 0 ? "[ No Select ]" : "[ No Weapon ]");
        }
        ShowButtons(false, false, false);
    } else {
        if (i != nullptr) {
            i->object().SetActive(true);
            // A weapon without an icon leaves the previous sprite in place.
            if (w.icon) {
                i->SetSprite(w.icon);
            }
        }
        if (t != nullptr) {
            t->object().SetActive(true);
            t->SetText(std::to_string(w.magazine) + " / " + std::to_string(w.reserve));
            // Red means nothing is left to load either: 0 / 30 stays white, 0 / 0 turns red.
            t->color = w.magazine + w.reserve != 0 ? engine::Color::white() : engine::Color::red();
        }
        if (n != nullptr) {
            n->object().SetActive(false);
        }
        ShowButtons(true, true, true);
        if (VirtualButton* mode = InputManager::GetKeyButton(Key::FiringMode).get()) {
            mode->SetIcon(w.firingMode);
        }
    }
    // Drawn whether or not a weapon is selected. The icon's colour tells if the slot holds a
    // weapon, and the number is the arsenal's count for the slot, shown even without one.
    for (int slot : {1, 2}) {
        VirtualButton* b = Slot(slot);
        if (b == nullptr) {
            continue;
        }
        if (engine::Image* si = b->icon.get()) {
            si->color = a->weapon(slot).exists ? engine::Color::white() : engine::Color::red();
        }
        if (engine::Text* st = b->text.get()) {
            st->color = engine::Color::white();
            st->SetText(std::to_string(a->ammoCount(slot)));
        }
    }
}

}  // namespace game
