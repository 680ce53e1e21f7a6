// Who is still in the fight: the object list (per team one icon for each kind of object it
// fields with the number alive, and in team play a bar that splits between the teams) and the
// kill board (the latest kills as short messages that fade in, stay and fade out).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/Timer.h"
#include "game/core/UIElement.h"
#include "game/hud/HudMatch.h"

namespace game {

class BarController;

enum class Alignment : std::int32_t { Left = 0, Right = 1, Center = 2 };

class UIObjects : public UIElement {
public:
    static inline engine::Active<UIObjects> active;
    float slotSpacing = 60.0f;
    engine::Color colorDead = engine::Color(0.4f, 0.4f, 0.4f, 1.0f);
    std::string prefObj;
    // Found by sprite name: the lower-case object type name ("heli", "tank", ...).
    std::vector<engine::Asset<engine::Sprite>> icons;
    engine::Ref<BarController> bar;

    static void DescribeFields(engine::FieldTable& t);

    // The player's team on the left and the rival on the right; without a team of the player
    // only the rival's icons and no bar.
    void Setup(const HudMatch& match);
    const engine::Asset<engine::Sprite>* GetIcon(std::string_view typeName) const;
    engine::SceneObject* CreateSlot(std::string_view typeName);
    std::map<int, engine::Ref<engine::Image>> CreateSlots(const HudTeam& team, Alignment alignment);
    // Tints and counts one icon; the number pops when it changes.
    static void UpdateSlot(engine::Image& img, int count, const engine::Color& teamColor,
                           const engine::Color& colorDead);
    // Mine against the rival's alive counts in percent; an even split when both are 0.
    static float BalancePercent(int mine, int rival);
    void Refresh(const HudMatch& match);

    const std::map<int, engine::Ref<engine::Image>>& objects1() const { return _objects1; }
    const std::map<int, engine::Ref<engine::Image>>& objects2() const { return _objects2; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::map<int, engine::Ref<engine::Image>> _objects1;
    std::map<int, engine::Ref<engine::Image>> _objects2;
    bool _hasTeam = false;
    bool _isSetup = false;
    Timer _timer;
};

class UIKillMessage : public UIElement {
public:
    engine::Ref<engine::Image> action;
    engine::Ref<engine::Text> killed;
    engine::Ref<engine::Text> dying;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class UIKillBoard : public UIElement {
public:
    static inline engine::Active<UIKillBoard> active;
    engine::Asset<engine::Sprite> iconSkull;
    engine::Asset<engine::Sprite> iconMGun;
    engine::Asset<engine::Sprite> iconRocket;
    std::string messageTemplate;
    int maxMessageCount = 4;
    std::vector<engine::Ref<UIKillMessage>> controls;

    static void DescribeFields(engine::FieldTable& t);

    // damageType: 1 a bullet, 2 a rocket, anything else the skull.
    const engine::Asset<engine::Sprite>& GetIcon(int damageType) const;
    // Names already carry the friend mark ("*").
    void CreateKillMessage(const std::string& killer, const std::string& victim, int damageType);
    void CreateZoneDeadMessage(const std::string& victim);
    UIKillMessage* CreateControl(const std::string& text1, const std::string& text2,
                                 const engine::Asset<engine::Sprite>& icon);
    void RemoveControl(const UIKillMessage* control);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
