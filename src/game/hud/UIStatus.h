// Small HUD widgets that report the state of the match: the play zone's timer or shrink
// progress, the remaining match time, the waiting and countdown text before the start, the
// joined and alive counters, the flashes when the player takes damage and the floating
// numbers of the damage the player deals. Most refresh at most once per second.
#pragma once

#include <string>

#include "game/core/Timer.h"
#include "game/core/UIElement.h"
#include "game/hud/HudMatch.h"

namespace game {

class BarController;

// Pops a graphic: from `from` at `speed` to `peak`, then at `speed` to 1.
void Pop(engine::Graphic* g, float from, float speed, float peak);

class UIZone : public UIElement {
public:
    static inline engine::Active<UIZone> active;
    engine::Asset<engine::Sprite> icon_time;
    engine::Asset<engine::Sprite> icon_zone;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> text;
    engine::Ref<BarController> bar;

    static void DescribeFields(engine::FieldTable& t);
    // One frame against a zone, or none.
    void Refresh(const HudZone* zone);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool _isShrinking = true;
};

class UIGameTime : public UIElement {
public:
    static inline engine::Active<UIGameTime> active;
    int countdownTime = 60;
    engine::Color colorNormal = engine::Color::white();
    engine::Color colorCountdown = engine::Color::red();
    engine::Ref<engine::Text> value;

    static void DescribeFields(engine::FieldTable& t);
    void Refresh(const HudClock& clock);
    bool isCountdown() const { return _isCountdown; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Timer _timer;
    bool _isCountdown = false;
};

class UIStartTime : public UIElement {
public:
    static inline engine::Active<UIStartTime> active;
    engine::Color colorWaiting = engine::Color::white();
    engine::Color colorStarting = engine::Color::yellow();
    engine::Ref<engine::Text> text;

    static void DescribeFields(engine::FieldTable& t);
    void Refresh(const HudClock& clock);
    // The match started.
    void EndTime();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Timer _timer;
};

class UIJoined : public UIElement {
public:
    static inline engine::Active<UIJoined> active;
    engine::Ref<engine::Text> text;
    int playerCount() const { return _playerCount; }

    void Refresh(const HudClock& clock);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Timer _timer;
    int _playerCount = 0;
};

class UIAlive : public UIElement {
public:
    static inline engine::Active<UIAlive> active;
    engine::Ref<engine::Text> alive;
    engine::Ref<engine::Text> kills;

    void Refresh(const HudMatch& match);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Timer _timer;
};

class UIDamage : public UIElement {
public:
    static inline engine::Active<UIDamage> active;
    std::string bulletDamageTemplate;
    std::string zoneDamageTemplate;

    static void DescribeFields(engine::FieldTable& t);
    // Two flashes, unless one of either kind came less than 3 s ago.
    void ShowBulletDamage();
    // Two flashes, unless one came less than 4 s ago.
    void ShowZoneDamage();
    void CreateEffect(const std::string& templatePath);

    void Awake() override;
    void OnDestroy() override;

private:
    float _lastDamageTime = -1.0e9f;
};

class UIHit : public UIElement {
public:
    static inline engine::Active<UIHit> active;
    std::string hitPointTemplate;

    static void DescribeFields(engine::FieldTable& t);
    // A floating number; hits within 0.5 s of the number's creation add up on it.
    void Show(float damage);
    engine::SceneObject* lastNumber() const { return _lastObj.get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::ObjectRef _lastObj;
    float _lastDamage = 0.0f;
    float _lastHitTime = -1.0e9f;
};

}  // namespace game
