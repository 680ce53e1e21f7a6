// The settings panel (edits stay in its widgets until Apply) and the desktop keys of every menu:
// Enter confirms and Escape goes back, topmost screen first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"

namespace game {

class SettingsPanel : public UIElement {
public:
    static inline engine::Active<SettingsPanel> active;

    engine::Ref<engine::Dropdown> renderQuality;
    engine::Ref<engine::Dropdown> frameRate;
    engine::Ref<engine::Toggle> showStats;
    engine::Ref<engine::Toggle> playSounds;
    engine::Ref<engine::Toggle> playMusic;
    engine::Ref<engine::Slider> soundVolume;
    engine::Ref<engine::Slider> normalAimSens;
    engine::Ref<engine::Slider> zoomAimSens;
    engine::Ref<engine::Slider> freeLookSens;
    engine::Ref<engine::Image> selColor;
    std::vector<engine::Ref<engine::Image>> crosshairColors;

    static void DescribeFields(engine::FieldTable& t);

    bool isOpen() const;
    int selectedColor() const { return _selColor; }
    void Show();
    void Close();
    void UpdateUI();
    void Color_OnClick(int id);
    void Reset_OnClick();
    void Apply_OnClick();
    // "%75" for a volume of 0.75; "3.0" for a sensitivity of 3.
    static std::string VolumeText(float value);
    static std::string SensitivityText(float value);

    void Awake() override;
    void OnDestroy() override;

private:
    int _selColor = 0;
};

// The match's screens above the menus (the death menu, the result screen) take Enter and Escape
// through this, registered with their world (world.Set<MatchScreenKeys>(...)).
class MatchScreenKeys {
public:
    virtual ~MatchScreenKeys() = default;
    // What Enter (confirm true) or Escape did; false when no screen of the match took it.
    virtual bool TakeKey(bool confirm) = 0;
};

// Enter and Escape for the screen on top: a dialog, the settings panel, the match's screens, the
// repair menu, the mode chooser and controls help, and the profile screen's Next.
class MenuKeys : public engine::Component {
public:
    void Update() override;
    // What Enter (confirm true) or Escape did; false when nothing was open to take it.
    bool Press(bool confirm);
};

}  // namespace game
