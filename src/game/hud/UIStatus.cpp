/*
 * Drives the small status panels of the match HUD and the short-lived damage and hit effects. The
 * panels poll: Update fetches the HudMatch from the world, checks isGameStarting and a timer, and
 * passes the figures to Refresh, which writes the widgets. The start countdown and the joined
 * count run while isGameStarting is false, the game clock and the alive and kill counts while it
 * is true; the zone panel ignores the flag and refreshes each frame. UIDamage and UIHit do not
 * poll and act when their Show methods are called. Panels find their widgets in Awake, and a
 * missing widget is skipped.
 */
#include "game/hud/UIStatus.h"

#include <cmath>

#include "engine/math/Math.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/core/Utils.h"
#include "game/ui/BarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMessage.h"

namespace game {

namespace {

template <class T>
engine::Ref<T> Child(engine::Component& owner, std::string_view name) {
    engine::Transform* t = Utils::FindChild(&owner.transform(), name);
    return t != nullptr ? engine::Ref<T>(t->object().GetComponent<T>()) : engine::Ref<T>();
}

// Null without a world or a registered HudMatch; the timed panels then keep their last text, while
// UIZone hides itself.
const HudMatch* MatchOf(const engine::Component& c) {
    const engine::World* w = c.world();
    return w != nullptr ? w->Get<HudMatch>() : nullptr;
}

void SetShown(engine::Component* c, bool on) {
    if (c != nullptr) {
        c->object().SetActive(on);
    }
}

// Halves go to the even neighbour, as every rounding of the game does (2.5 reads 2).
std::string Rounded(float v) {
    // The cast to an integer drops the six decimals that to_string would print for a float.
    return std::to_string(static_cast<long long>(engine::Mathf::Round(v)));
}

}  // namespace

// A two-step bounce: the second scaling starts from the first one's completion callback, so they
// do not compete. Pop(g, 0.2, 6, 2) sets the scale to 0.2, grows it to 2 and settles at 1.
void Pop(engine::Graphic* g, float from, float speed, float peak) {
    if (g == nullptr) {
        return;
    }
    UIManager::SetScale(g, from);
    UIManager::Scale(g, speed, peak, [g, speed]() { UIManager::Scale(g, speed, 1.0f); });
}

// --- UIZone ----------------------------------------------------------------------------------

void UIZone::DescribeFields(engine::FieldTable& t) {
    t.Add("icon_time", &UIZone::icon_time);
    t.Add("icon_zone", &UIZone::icon_zone);
}

void UIZone::Awake() {
    Initialize();
    icon = Child<engine::Image>(*this, "icon");
    text = Child<engine::Text>(*this, "text");
    if (engine::Transform* b = Utils::FindChild(&transform(), "bar")) {
        bar = b->object().GetComponent<BarController>();
    }
    active.Set(this);
}

void UIZone::OnDestroy() {
    active.Clear(this);
}

void UIZone::Update() {
    const HudMatch* match = MatchOf(*this);
    HudZone zone;
    Refresh(match != nullptr && match->zone(zone) ? &zone : nullptr);
}

void UIZone::Refresh(const HudZone* zone) {
    // A negative zoneIndex counts as no zone, even when the match did supply one.
    const bool hasZone = zone != nullptr && zone->zoneIndex >= 0;
    if (engine::Graphic* g = graphic.get()) {
        g->SetEnabled(hasZone);
    }
    SetShown(icon.get(), hasZone);
    if (!hasZone) {
        SetShown(text.get(), false);
        SetShown(bar.get(), false);
        return;
    }
    engine::Image* img = icon.get();
    auto setIcon = [img](const engine::Asset<engine::Sprite>& s) {
        if (img != nullptr && s) {
            img->SetSprite(s.shared(), s.path());
        }
    };
    // When the zone is neither shrinking nor has time left, no branch runs and the text, bar and
    // icon stay as last set.
    if (zone->isShrinking) {
        SetShown(text.get(), false);
        SetShown(bar.get(), true);
        setIcon(icon_zone);
        if (BarController* b = bar.get()) {
            b->SetPercent(zone->shrinkPercent);
        }
    } else if (zone->remainingTime > 0.0f) {
        SetShown(text.get(), true);
        SetShown(bar.get(), false);
        setIcon(icon_time);
        if (engine::Text* t = text.get()) {
            t->SetText(Utils::TimeToSeconds(zone->remainingTime));
        }
    }
    // Compared with the stored flag so the pop plays once at the start and once at the end of a
    // shrink, not on each frame.
    if (zone->isShrinking != _isShrinking) {
        _isShrinking = zone->isShrinking;
        Pop(graphic.get(), 0.2f, 6.0f, 2.0f);
    }
}

// --- UIGameTime ------------------------------------------------------------------------------

void UIGameTime::DescribeFields(engine::FieldTable& t) {
    t.Add("countdownTime", &UIGameTime::countdownTime);
    t.Add("colorNormal", &UIGameTime::colorNormal);
    t.Add("colorCountdown", &UIGameTime::colorCountdown);
}

void UIGameTime::Awake() {
    Initialize();
    value = object().GetComponentInChildren<engine::Text>(true);
    active.Set(this);
}

void UIGameTime::OnDestroy() {
    active.Clear(this);
}

void UIGameTime::Update() {
    if (const HudMatch* match = MatchOf(*this)) {
        const HudClock clock = match->clock();
        if (clock.isGameStarting && _timer.IsFull(1.0f)) {
            Refresh(clock);
        }
    }
}

void UIGameTime::Refresh(const HudClock& clock) {
    engine::Text* t = value.get();
    if (t == nullptr) {
        return;
    }
    // A latch: with countdownTime 10, the first refresh at 10 or below pops the text, and from
    // then on the countdown colour stays, even if the remaining time rises again.
    if (!_isCountdown && clock.remainingGameTime <= static_cast<float>(countdownTime)) {
        _isCountdown = true;
        Pop(t, 0.1f, 5.0f, 2.0f);
    }
    t->color = _isCountdown ? colorCountdown : colorNormal;
    t->SetText(Utils::TimeToSeconds(clock.remainingGameTime));
}

// --- UIStartTime -----------------------------------------------------------------------------

void UIStartTime::DescribeFields(engine::FieldTable& t) {
    t.Add("colorWaiting", &UIStartTime::colorWaiting);
    t.Add("colorStarting", &UIStartTime::colorStarting);
}

void UIStartTime::Awake() {
    Initialize();
    text = object().GetComponent<engine::Text>();
    active.Set(this);
}

void UIStartTime::Start() {
    if (engine::Text* t = text.get()) {
        t->color = colorWaiting;
        t->SetText("Waiting for Players");
    }
}

void UIStartTime::OnDestroy() {
    active.Clear(this);
}

void UIStartTime::Update() {
    if (const HudMatch* match = MatchOf(*this)) {
        const HudClock clock = match->clock();
        if (!clock.isGameStarting && clock.isCountdown && _timer.IsFull(0.5f)) {
            Refresh(clock);
        }
    }
}

void UIStartTime::Refresh(const HudClock& clock) {
    if (engine::Text* t = text.get()) {
        t->color = colorStarting;
        t->SetText("Game Starting\n" + Utils::TimeToSeconds(clock.remainingTime));
    }
}

// Writes the final zero directly: Update stops refreshing once isGameStarting is true, so its last
// text may still show time left.
void UIStartTime::EndTime() {
    if (engine::Text* t = text.get()) {
        t->SetText("Game Starting\n0");
    }
}

// --- UIJoined --------------------------------------------------------------------------------

void UIJoined::Awake() {
    Initialize();
    text = Child<engine::Text>(*this, "text");
    active.Set(this);
}

void UIJoined::OnDestroy() {
    active.Clear(this);
}

void UIJoined::Update() {
    if (const HudMatch* match = MatchOf(*this)) {
        const HudClock clock = match->clock();
        if (!clock.isGameStarting && _timer.IsFull(1.0f)) {
            Refresh(clock);
        }
    }
}

void UIJoined::Refresh(const HudClock& clock) {
    if (clock.joinedPlayerCount != _playerCount) {
        _playerCount = clock.joinedPlayerCount;
        // The HUD's counter is a bare text under an empty rectangle: then the text pops.
        engine::Graphic* shown = graphic.get();
        Pop(shown != nullptr ? shown : text.get(), 0.2f, 6.0f, 1.5f);
    }
    // Written on each refresh, not just on a change, so the label is set even if the first count
    // equals the stored one.
    if (engine::Text* t = text.get()) {
        t->SetText("JOINED : " + std::to_string(_playerCount));
    }
}

// --- UIAlive ---------------------------------------------------------------------------------

void UIAlive::Awake() {
    Initialize();
    alive = Child<engine::Text>(*this, "alive");
    kills = Child<engine::Text>(*this, "kills");
    active.Set(this);
}

void UIAlive::OnDestroy() {
    active.Clear(this);
}

void UIAlive::Update() {
    if (const HudMatch* match = MatchOf(*this)) {
        if (match->clock().isGameStarting && _timer.IsFull(1.0f)) {
            Refresh(*match);
        }
    }
}

// Alive players are written first because they need no local character; when there is none, the
// kill label keeps its last number.
void UIAlive::Refresh(const HudMatch& match) {
    if (engine::Text* a = alive.get()) {
        a->SetText(std::to_string(match.alivePlayerCount()) + " ALIVE");
    }
    // Before the first spawn and after death there is no character to read.
    if (match.localPlayer() == nullptr) {
        return;
    }
    if (engine::Text* k = kills.get()) {
        k->SetText(std::to_string(match.localKills()) + " KILLED");
    }
}

// --- UIDamage --------------------------------------------------------------------------------

void UIDamage::DescribeFields(engine::FieldTable& t) {
    t.Add("bulletDamageTemplate", &UIDamage::bulletDamageTemplate);
    t.Add("zoneDamageTemplate", &UIDamage::zoneDamageTemplate);
}

void UIDamage::Awake() {
    Initialize();
    active.Set(this);
}

void UIDamage::OnDestroy() {
    active.Clear(this);
}

// Both damage effects share _lastDamageTime, so one also holds back the other. After a bullet
// effect at 10 s, zone damage at 13.5 s is dropped (3.5 is below 4) while bullet damage at 13.5 s
// is shown.
void UIDamage::ShowBulletDamage() {
    const float now = engine::Clock::time();
    if (now - _lastDamageTime < 3.0f) {
        return;
    }
    CreateEffect(bulletDamageTemplate);
    CreateEffect(bulletDamageTemplate);
    _lastDamageTime = now;
}

void UIDamage::ShowZoneDamage() {
    const float now = engine::Clock::time();
    if (now - _lastDamageTime < 4.0f) {
        return;
    }
    CreateEffect(zoneDamageTemplate);
    CreateEffect(zoneDamageTemplate);
    _lastDamageTime = now;
}

void UIDamage::CreateEffect(const std::string& templatePath) {
    engine::SceneObject* fx = InstantiateTemplate(*this, templatePath, &transform());
    if (fx == nullptr) {
        return;
    }
    fx->transform().SetLocalEulerAngles(
        {0.0f, 0.0f, static_cast<float>(engine::Random::Range(0, 360))});
    const float s = engine::Random::Range(0.5f, 1.0f);
    fx->transform().SetLocalScale({s, s, s});
    // Without a rectangle both ranges collapse to 0 and the effect stays at its anchor; a 1920 by
    // 1080 panel spreads it between -960 and 960 horizontally and between -540 and 540 vertically.
    const engine::RectTransform* own = rectTransform.get();
    const int w = own != nullptr ? static_cast<int>(own->width()) : 0;
    const int h = own != nullptr ? static_cast<int>(own->height()) : 0;
    if (auto* rt = fx->GetComponent<engine::RectTransform>()) {
        rt->SetAnchoredPosition({static_cast<float>(engine::Random::Range(-w / 2, w / 2)),
                                 static_cast<float>(engine::Random::Range(-h / 2, h / 2))});
    }
    if (auto* g = fx->GetComponent<engine::Graphic>()) {
        // The delayed call may run after the graphic is gone, so it holds a Ref and checks it. The
        // fade begins at 5 seconds and the object is destroyed at 6, which leaves it one second.
        engine::Ref<engine::Graphic> ref(g);
        UIManager::Trigger(fx, 5.0f, [ref]() {
            if (engine::Graphic* gg = ref.get()) {
                UIManager::Fade(gg, 0.75f, 0.0f);
            }
        });
    }
    if (engine::World* wd = world()) {
        wd->Destroy(fx, 6.0f);
    }
}

// --- UIHit -----------------------------------------------------------------------------------

void UIHit::DescribeFields(engine::FieldTable& t) {
    t.Add("hitPointTemplate", &UIHit::hitPointTemplate);
}

void UIHit::Awake() {
    Initialize();
    active.Set(this);
}

void UIHit::OnDestroy() {
    active.Clear(this);
}

void UIHit::Show(float damage) {
    const float now = engine::Clock::time();
    if (now - _lastHitTime < 0.5f) {
        if (engine::SceneObject* last = _lastObj.get()) {
            _lastDamage += damage;
            if (auto* t = last->GetComponentInChildren<engine::Text>(true)) {
                t->SetText(Rounded(_lastDamage));
            }
            return;
        }
    }
    engine::SceneObject* number = InstantiateTemplate(*this, hitPointTemplate, &transform());
    if (number == nullptr) {
        return;
    }
    auto* t = number->GetComponentInChildren<engine::Text>(true);
    if (t != nullptr) {
        t->SetText(Rounded(damage));
        UIManager::Fade(t, 0.3f, 0.0f);
        UIManager::Move(t, 150.0f, Directions::Up, 2.0f);
    }
    if (engine::World* w = world()) {
        w->Destroy(number, 2.0f);
    }
    // Remembered only once a number exists, so a failed template does not open a merge window.
    _lastObj = number;
    _lastDamage = damage;
    _lastHitTime = now;
}

}  // namespace game
