/*
 * Lets the player edit the settings and routes the confirm and cancel keys through the menus.
 * UpdateUI copies the Settings into the widgets; the player's edits stay in the widgets until
 * Apply_OnClick copies them back, saves, applies and closes. Close alone therefore drops the
 * edits, and the next Show draws the Settings afresh. The chosen crosshair colour has no widget
 * value of its own and is held in _selColor. MenuKeys sends each key press to the first open layer
 * in a fixed order, calling the same handlers as the buttons.
 */
#include "game/menus/SettingsPanel.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/scene/Scene.h"
#include "game/aircraft/Aim.h"
#include "game/data/Profile.h"
#include "game/input/InputRoute.h"
#include "game/menus/Hangar.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuInit.h"
#include "game/menus/MenuUtil.h"
#include "game/ui/DialogBox.h"

namespace game {

void SettingsPanel::DescribeFields(engine::FieldTable& t) {
    t.Add("renderQuality", &SettingsPanel::renderQuality);
    t.Add("frameRate", &SettingsPanel::frameRate);
    t.Add("showStats", &SettingsPanel::showStats);
    t.Add("playSounds", &SettingsPanel::playSounds);
    t.Add("playMusic", &SettingsPanel::playMusic);
    t.Add("soundVolume", &SettingsPanel::soundVolume);
    t.Add("normalAimSens", &SettingsPanel::normalAimSens);
    t.Add("zoomAimSens", &SettingsPanel::zoomAimSens);
    t.Add("freeLookSens", &SettingsPanel::freeLookSens);
    t.Add("selColor", &SettingsPanel::selColor);
    t.Add("crosshairColors", &SettingsPanel::crosshairColors);
}

std::string SettingsPanel::VolumeText(float value) {
    // A volume of 0.35 reads "%35". Rounding matters because the float product can fall just under
    // a whole number, and a plain cast would then show one less.
    return "%" + fmt::format("{}", static_cast<int>(std::lround(value * 100.0f)));
}

std::string SettingsPanel::SensitivityText(float value) {
    return menu::Fixed(value, 1);
}

void SettingsPanel::Awake() {
    Initialize();
    active.Set(this);
    if (auto* c = canvas.get()) {
        // Only the canvas is switched off, so the panel stays hidden until Show while its object
        // remains as it was.
        c->SetEnabled(false);
    }
    menu::Bind(object(), "btn_apply", [this] { Apply_OnClick(); });
    menu::Bind(object(), "btn_reset", [this] { Reset_OnClick(); });
    menu::Bind(object(), "btn_close", [this] { Close(); });
    for (std::size_t i = 0; i < crosshairColors.size(); ++i) {
        if (engine::Image* swatch = crosshairColors[i].get()) {
            const int id = static_cast<int>(i);
            // The path "." makes Find return the swatch itself, so the Button has to sit on the
            // same object as the Image. The index is captured by value because the loop variable
            // moves on.
            menu::Bind(swatch->object(), ".", [this, id] { Color_OnClick(id); });
            // Each swatch wears the colour its index gives the crosshair, from the crosshair's
            // own table, so the two never drift apart.
            if (engine::Color c; Aim::ColorOf(id, c)) {
                swatch->color = c;
            }
        }
    }
    auto label = [](engine::Slider* s, std::string (*format)(float)) {
        if (s == nullptr) {
            return;
        }
        // The listener holds a Ref and not the pointer it was given, so a slider that is gone by
        // then is skipped.
        engine::Ref<engine::Slider> ref(s);
        s->onValueChanged.AddListener([ref, format](float v) {
            if (engine::Slider* again = ref.get()) {
                menu::SetText(again->object(), "Value", format(v));
            }
        });
    };
    label(soundVolume.get(), &VolumeText);
    label(normalAimSens.get(), &SensitivityText);
    label(zoomAimSens.get(), &SensitivityText);
    label(freeLookSens.get(), &SensitivityText);
}

void SettingsPanel::OnDestroy() {
    active.Clear(this);
}

bool SettingsPanel::isOpen() const {
    const engine::Canvas* c = canvas.get();
    // Both conditions count, since Close leaves the object active and a hidden parent leaves the
    // canvas enabled. Without a canvas the panel reads as closed and MenuKeys passes it over.
    return c != nullptr && c->enabled() && object().activeInHierarchy();
}

void SettingsPanel::Show() {
    if (Profile* profile = Profile::Of(*this); profile != nullptr && profile->settingsReseted) {
        // Has to happen before UpdateUI, which would otherwise draw the values from before the
        // reload.
        profile->LoadSettings();
    }
    object().SetActive(true);
    if (auto* c = canvas.get()) {
        c->SetEnabled(true);
    }
    UpdateUI();
}

void SettingsPanel::Close() {
    if (auto* c = canvas.get()) {
        c->SetEnabled(false);
    }
}

void SettingsPanel::UpdateUI() {
    const Settings* s = Profile::SettingsOf(*this);
    if (s == nullptr) {
        return;
    }
    auto setSlider = [](engine::Slider* slider, float v, std::string (*format)(float)) {
        if (slider != nullptr) {
            slider->SetValueWithoutNotify(v);
            // The silent setter does not run the label listener from Awake, so the text is written
            // here. It uses the slider's own value, so the label matches what the slider holds.
            menu::SetText(slider->object(), "Value", format(slider->value));
        }
    };
    if (auto* t = showStats.get()) {
        t->SetIsOnWithoutNotify(s->showStats);
    }
    if (auto* d = renderQuality.get()) {
        // The list runs opposite to the limit: limit 0 is entry 2 and limit 2 is entry 0.
        // Apply_OnClick uses the same subtraction to go back.
        d->SetValueWithoutNotify(2 - s->masterTextureLimit);
    }
    if (auto* d = frameRate.get()) {
        // A rate other than 30 or 50 selects the third entry, which Apply_OnClick then stores as
        // 60.
        d->SetValueWithoutNotify(s->targetFrameRate == 30 ? 0 : s->targetFrameRate == 50 ? 1 : 2);
    }
    setSlider(soundVolume.get(), s->soundVolume, &VolumeText);
    setSlider(normalAimSens.get(), s->normalAimSens, &SensitivityText);
    setSlider(zoomAimSens.get(), s->zoomAimSens, &SensitivityText);
    setSlider(freeLookSens.get(), s->freeLookSens, &SensitivityText);
    if (auto* t = playSounds.get()) {
        t->SetIsOnWithoutNotify(s->soundActive);
    }
    if (auto* t = playMusic.get()) {
        t->SetIsOnWithoutNotify(s->musicActive);
    }
    // Goes through the click handler so that _selColor is set too; without it, Apply would store a
    // colour left from earlier instead of the current one.
    Color_OnClick(s->crosshairColor);
}

void SettingsPanel::Color_OnClick(int id) {
    // A stored index may not fit the list in the scene, so it falls back to the first swatch. The
    // list can also be empty, which is why the index is tested again below.
    if (id < 0 || static_cast<std::size_t>(id) >= crosshairColors.size()) {
        id = 0;
    }
    _selColor = id;
    engine::Image* frame = selColor.get();
    engine::Image* swatch = static_cast<std::size_t>(id) < crosshairColors.size()
                                ? crosshairColors[static_cast<std::size_t>(id)].get()
                                : nullptr;
    if (frame != nullptr && swatch != nullptr) {
        engine::RectTransform* from = swatch->rectTransform();
        engine::RectTransform* to = frame->rectTransform();
        if (from != nullptr && to != nullptr) {
            to->SetAnchoredPosition(from->anchoredPosition);
        }
    }
}

void SettingsPanel::Reset_OnClick() {
    if (Profile* profile = Profile::Of(*this)) {
        profile->ResetSettings();
    }
    // The widgets still show the old values at this point, and a following Apply would write those
    // back over the reset ones.
    UpdateUI();
}

void SettingsPanel::Apply_OnClick() {
    Profile* profile = Profile::Of(*this);
    Settings* s = profile != nullptr ? profile->settings.get() : nullptr;
    // With no settings to write to, nothing is saved and the panel stays open.
    if (s == nullptr) {
        return;
    }
    // Each widget is optional; when one is missing from the scene, its setting keeps the value it
    // had.
    if (auto* d = renderQuality.get()) {
        // The clamp keeps the result within 0 to 2 whatever the list holds: an entry of 5 counts
        // as 2 and gives limit 0.
        s->masterTextureLimit = 2 - std::clamp(d->value, 0, 2);
    }
    if (auto* d = frameRate.get()) {
        s->targetFrameRate = d->value == 0 ? 30 : d->value == 1 ? 50 : 60;
    }
    s->crosshairColor = _selColor;
    if (auto* t = showStats.get()) {
        s->showStats = t->isOn;
    }
    if (auto* t = playSounds.get()) {
        s->soundActive = t->isOn;
    }
    if (auto* t = playMusic.get()) {
        s->musicActive = t->isOn;
    }
    if (auto* v = soundVolume.get()) {
        s->soundVolume = v->value;
    }
    if (auto* v = normalAimSens.get()) {
        s->normalAimSens = v->value;
    }
    if (auto* v = zoomAimSens.get()) {
        s->zoomAimSens = v->value;
    }
    if (auto* v = freeLookSens.get()) {
        s->freeLookSens = v->value;
    }
    // Saving and applying come after all fields are copied, so both work on the complete set.
    profile->SaveSettings();
    profile->ApplySettings(world());
    Close();
}

// --- MenuKeys ----------------------------------------------------------------------------------

void MenuKeys::Update() {
    const InputRoute& route = InputRoute::Current();
    // Confirm is tested first, so when both keys go down in one frame only the confirmation is
    // carried out.
    if (route.ShortcutDown(Shortcut::Confirm)) {
        Press(true);
    } else if (route.ShortcutDown(Shortcut::Cancel)) {
        Press(false);
    }
}

// The checks run in order of priority and the first layer that takes the key ends the search, so
// one press does not act on two layers. The result tells whether the key was used.
bool MenuKeys::Press(bool confirm) {
    if (DialogBox* d = DialogBox::active(); d != nullptr && DialogBox::isShowing()) {
        engine::Graphic* b1 = d->btn1.get();
        engine::Graphic* b2 = d->btn2.get();
        const bool has1 = b1 != nullptr && b1->object().activeSelf();
        const bool has2 = b2 != nullptr && b2->object().activeSelf();
        // With both buttons shown, confirm presses the first and cancel the second. With only the
        // first shown, cancel presses it too, so a plain message closes with either key; with only
        // the second, confirm goes there.
        if ((confirm && has1) || (!confirm && !has2)) {
            DialogBox::Button1_OnClick();
        } else {
            DialogBox::Button2_OnClick();
        }
        return true;
    }
    if (SettingsPanel* panel = SettingsPanel::active; panel != nullptr && panel->isOpen()) {
        confirm ? panel->Apply_OnClick() : panel->Close();
        return true;
    }
    // The match's last screens (the HUD's): Enter takes the first choice, Escape goes on.
    // A detached reader (a test's) asks the current world.
    if (engine::World* w = world() != nullptr ? world() : engine::Context::Current().world()) {
        // The screens may decline the key by returning false, and it then goes on to the menus
        // below.
        if (MatchScreenKeys* screens = w->Get<MatchScreenKeys>();
            screens != nullptr && screens->TakeKey(confirm)) {
            return true;
        }
    }
    // An open repair page closes on cancel. Confirm does nothing there and is reported as unused,
    // but the return still keeps it from reaching the pages behind. During a running repair the
    // page is skipped.
    if (MenuRepair* repair = MenuRepair::active;
        repair != nullptr && repair->visibility() && !repair->isRepairing()) {
        if (!confirm) {
            repair->Close();
        }
        return !confirm;
    }
    if (MenuPlay* play = MenuPlay::active; play != nullptr && play->object().activeInHierarchy()) {
        engine::SceneObject* modes = play->pnlGameModes.get();
        // The mode list is asked before the key help, so with both open cancel closes the list
        // first. Confirm is not handled by the list and falls through to the help check.
        if (modes != nullptr && modes->activeSelf() && !confirm) {
            play->Click_CloseModes();
            return true;
        }
        engine::SceneObject* help = play->pnlKeybinds.get();
        if (help != nullptr && help->activeSelf()) {
            // On the key help, confirm starts the match and cancel just hides the help.
            confirm ? play->Click_Start() : help->SetActive(false);
            return true;
        }
    }
    // Escape on the Shop or Stats page goes back to Play.
    if (PnlTop* top = PnlTop::active; top != nullptr && !confirm && PnlTop::activeMenuId() > 0) {
        top->Click_Play();
        return true;
    }
    if (MenuInit* boot = MenuInit::active;
        boot != nullptr && confirm && boot->object().activeInHierarchy()) {
        boot->Click_Next();
        return true;
    }
    return false;
}

}  // namespace game
