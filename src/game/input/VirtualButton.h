// An on-screen button that drives one logical key on a touch device: a press turns into Down,
// a hold into Press with a rising axis, a counted release into Up, each taken over into the
// key when the input route samples the frame, so it is seen in the frame it happened. It also
// carries the pictures and texts other widgets change (zoom icon, firing-mode icon, weapon slots,
// medic count).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "game/core/UIElement.h"
#include "game/input/Key.h"

namespace game {

class VirtualKey;

class VirtualButton : public UIElement,
                      public engine::PointerDownHandler,
                      public engine::PointerUpHandler,
                      public engine::PointerExitHandler {
public:
    Key key = Key::None;
    bool mustClick = false;  // the release counts only over the button
    bool mustExit = false;   // sliding off releases the key at once
    bool playSound = false;
    engine::Asset<engine::AudioClip> sound;
    // The colour while pressed; fully transparent means no change.
    engine::Color pressColor = engine::Color::clear();
    std::vector<engine::Asset<engine::Sprite>> icons;
    engine::Ref<engine::Image> image;  // its own
    engine::Ref<engine::Image> icon;   // child "icon"
    engine::Ref<engine::Text> text;    // child "text"
    std::shared_ptr<VirtualKey> data;

    static void DescribeFields(engine::FieldTable& t);

    // Binds the button to a key of the current key table.
    void DefineKey(Key value);
    bool HoverTest(engine::Vector2 screenPoint) const;
    void SetText(const std::string& value);
    void SetText(std::string_view objName, const std::string& value);
    void SetColor(const engine::Color& color);
    void SetColor(std::string_view objName, const engine::Color& value);
    void SetIcon(int index);
    void SetIcon(const std::shared_ptr<engine::Sprite>& sprite);
    // A click, unless this button's previous click still plays.
    void PlaySound();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnPointerExit(const engine::PointerEventData& e) override;

    // The status step the world's input route takes at the start of each frame (touch devices).
    void StatusStep();
    bool clickPlaying() const { return _sobj && _sobj->isPlaying(); }

private:
    engine::Color _defaultColor = engine::Color::white();
    bool _downActive = false;
    bool _upActive = false;
    std::unique_ptr<engine::AudioSource> _sobj;
};

}  // namespace game

// Templates name a button's key by its name ("Fire1").
RS_ENUM_NAMES(game::Key, {"None", 0}, {"Pause", 1}, {"Map", 2}, {"Nearby", 3}, {"Inventory", 4},
              {"Interact", 5}, {"FreeViewing", 6}, {"AutoMoving", 7}, {"Speed", 8},
              {"Horizontal", 9}, {"Vertical", 10}, {"Up", 11}, {"Down", 12}, {"FiringMode", 13},
              {"Reload", 14}, {"Fire1", 15}, {"Fire2", 16}, {"Repair", 17}, {"Weapon1", 18},
              {"Weapon2", 19}, {"Weapon3", 20}, {"Zoom", 21});
