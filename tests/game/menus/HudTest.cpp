// The match HUD's widgets: the map views' geometry, the kill board, the object list, the hit
// numbers and flashes, the match clock, the pause menu; then the HUD scene itself, loaded
// headless and rendered at 1280x720 and 1024x768 into test-output/hud_*.png.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "../support/OnlineSeam.h"
#include "../ui/UiHarness.h"
#include "engine/platform/Window.h"
#include "game/HudFeed.h"
#include "game/MatchEnd.h"
#include "game/aircraft/Aim.h"
#include "game/core/Game.h"
#include "game/flight/CameraController.h"
#include "game/hud/HudMatch.h"
#include "game/hud/MenuDead.h"
#include "game/hud/MenuEndGame.h"
#include "game/hud/MenuGame.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/hud/UIStatus.h"
#include "game/hud/UIWeapons.h"
#include "game/input/VirtualButton.h"
#include "game/menus/SettingsPanel.h"
#include "game/objects/ObjectType.h"
#include "game/ui/BarController.h"
#include "game/ui/GridControl.h"
#include "game/ui/LoadingController.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using testing::Deref;
using testing::kDt;
using testing::Must;
using testing::Target;
using testing::UiHarness;

// The match as a test sets it.
class FakeMatch : public HudMatch {
public:
    HudClock clockState{true, false, 0.0f, 300.0f, 1};
    int alive = 0;
    // This one pointer answers both localPlayer and isLocalPlayerAlive, so null means no living
    // player. The fake does not own it.
    engine::Component* local = nullptr;
    int kills = 0;
    bool hasZone = false;
    HudZone zoneState;
    HudTeam mine;
    HudTeam rival;
    HudClock clock() const override { return clockState; }
    int alivePlayerCount() const override { return alive; }
    engine::Component* localPlayer() const override { return local; }
    bool isLocalPlayerAlive() const override { return local != nullptr; }
    int localKills() const override { return kills; }
    bool zone(HudZone& out) const override {
        // The zone is copied out even when there is none, so a caller has to go by the return
        // value and not by the contents of `out`.
        out = zoneState;
        return hasZone;
    }
    HudTeam myTeam() const override { return mine; }
    HudTeam rivalTeam() const override { return rival; }
};

// The player's weapons as a test sets them; Select records its calls.
class FakeArsenal : public HudArsenal {
public:
    bool player = true;
    // The array is indexed by slot number. Slots 1 and 2 hold weapons, while 0 stands for nothing
    // selected, for which current() returns an empty HudWeapon.
    HudWeapon slots[3];
    int selected = 0;
    int selects = 0;
    // These counts are independent of the reserve inside each HudWeapon, so a test that needs the
    // two to agree has to set both.
    int ammo[3] = {0, 0, 0};
    bool hasPlayer() const override { return player; }
    bool isPlayerAlive() const override { return player; }
    HudWeapon current() const override { return selected != 0 ? slots[selected] : HudWeapon{}; }
    int currentSlot() const override { return selected; }
    HudWeapon weapon(int slot) const override { return slots[slot]; }
    int weaponCount() const override {
        return (slots[1].exists ? 1 : 0) + (slots[2].exists ? 1 : 0);
    }
    int ammoCount(int slot) const override { return ammo[slot]; }
    // The slot is taken without checking that it holds a weapon. The counter therefore shows
    // whether the panel itself filtered out a useless selection.
    void Select(int slot) override {
        selected = slot;
        ++selects;
    }
};

class HudWidgets : public ::testing::Test {
protected:
    HudWidgets() { h.world.Set<HudMatch>(&match); }
    // The world keeps a bare pointer to `match`, which is declared after `h` and so is destroyed
    // before it. Clearing the pointer first keeps the world from holding the address of a dead
    // object.
    ~HudWidgets() override { h.world.Set<HudMatch>(nullptr); }

    // A view `height` units high with the player's icon and a marker, tracking world size 1000.
    UIMapController& MapView(float height) {
        SceneObject* v = h.Ui("Map", nullptr, {height, height});
        v->AddComponent<engine::Image>();
        h.Ui("player", v, {20, 20})->AddComponent<engine::Image>();
        h.Ui("marker", v, {10, 10})->AddComponent<engine::Image>();
        auto* map = v->AddComponent<UIMapMini>();
        // With a world size of 1000 the scale is height / 1000, so a 500 unit view gives 0.5 and a
        // 1000 unit view gives 1.
        map->worldResolution = 1000.0f;
        map->prefMapObj = "UI/MapIcon";
        return *map;
    }
    // The world owns the object. The returned Target stays usable until the object is destroyed.
    Target& Object(Vector3 at, bool alive = true) {
        SceneObject* o = h.world.CreateObject("obj");
        o->transform().SetPosition(at);
        auto* t = o->AddComponent<Target>();
        t->alive = alive;
        return *t;
    }

    UiHarness h;
    FakeMatch match;
};

TEST_F(HudWidgets, MapViewScalesWorldToMapAndBack) {
    UIMapController& map = MapView(500.0f);
    EXPECT_FLOAT_EQ(map.unitScale(), 0.5f);
    // World x and z become map x and y, and the height of 7 is dropped: 100 x 0.5 = 50 and -40 x
    // 0.5 = -20. The way back cannot recover the height and returns 0 for it.
    const Vector2 p = map.WorldToMapPosition({100, 7, -40});
    EXPECT_FLOAT_EQ(p.x, 50.0f);
    EXPECT_FLOAT_EQ(p.y, -20.0f);
    const Vector3 w = map.MapToWorldPosition({50, -20});
    EXPECT_FLOAT_EQ(w.x, 100.0f);
    EXPECT_FLOAT_EQ(w.y, 0.0f);
    EXPECT_FLOAT_EQ(w.z, -40.0f);
    // At a scale of 0.5 this result equals 2 x 30 x 0.5, the width on the map of a circle with a
    // radius of 30.
    EXPECT_FLOAT_EQ(map.WorldToMapSize(30.0f).x, 30.0f);
    // A map size of 0 gives a zero scale, never a division by zero.
    map.worldResolution = 0.0f;
    EXPECT_EQ(map.unitScale(), 0.0f);
    const Vector3 none = map.MapToWorldPosition({50, -20});
    EXPECT_FALSE(std::isnan(none.x));
    EXPECT_EQ(none.x, 0.0f);
}

TEST_F(HudWidgets, ZoneCirclesFollowTheRadius) {
    UIMapController& map = MapView(500.0f);
    for (int i = 0; i < 4; ++i) {
        engine::Asset<engine::Sprite> s("Sprites/icons#ring" + std::to_string(i));
        map.circles.push_back(s);
    }
    const struct {
        float radius;
        // The cases sit on both sides of the limits 100, 200 and 400. A limit belongs to the
        // larger circle, so 199 gives index 2 and 200 gives index 1.
        int index;
    } cases[] = {{99, 3}, {100, 2}, {199, 2}, {200, 1}, {399, 1}, {400, 0}, {5000, 0}};
    for (const auto& c : cases) {
        const engine::Asset<engine::Sprite>* s = map.GetCircle(c.radius);
        ASSERT_NE(s, nullptr);
        // Addresses are compared because GetCircle returns a pointer into map.circles. The list
        // must not grow while such a pointer is in use.
        EXPECT_EQ(s, &map.circles[static_cast<std::size_t>(c.index)]) << c.radius;
    }
}

TEST_F(HudWidgets, FarIconsSitOnTheRimDimmedAndDeadOnesHide) {
    UIMapController& map = MapView(1000.0f);  // one map unit per metre
    // At one map unit per metre, the far object at 200 lies outside this radius. The near one at
    // (30, 40) is 50 away and lies inside it.
    map.viewRadius = 100.0f;
    Target& me = Object({0, 0, 0});
    Target& far = Object({200, 0, 0});
    Target& near = Object({30, 0, 40});
    Target& dead = Object({10, 0, 10}, false);
    // The last argument marks the player, whose icon is not counted in map.objects: the list holds
    // 3 entries after four calls.
    map.CreateObject(&me, engine::Color::white(), true, true);
    for (Target* t : {&far, &near, &dead}) {
        ASSERT_NE(map.CreateObject(t, engine::Color::red(), false, false), nullptr);
    }
    // Adding an object twice returns its existing entry, so neither a second icon nor a second
    // list entry appears.
    EXPECT_EQ(map.CreateObject(&far, engine::Color::blue(), false, false), map.FindObject(&far));
    EXPECT_EQ(map.objects.size(), 3u);
    h.Frame();
    map.UpdateView(&match);
    const MapObject& f = Deref(map.FindObject(&far));
    const auto& frt = Deref(Must(f.image).object().GetComponent<engine::RectTransform>());
    EXPECT_NEAR(frt.anchoredPosition.x, 100.0f, 1e-3f);
    EXPECT_NEAR(frt.anchoredPosition.y, 0.0f, 1e-3f);
    // The icon is pulled in from 200 to the rim at 100 and dimmed to an alpha of 0.7. Icons inside
    // the radius keep an alpha of 1.
    EXPECT_FLOAT_EQ(Must(f.image).color.a, 0.7f);
    const MapObject& n = Deref(map.FindObject(&near));
    EXPECT_FLOAT_EQ(Must(n.image).color.a, 1.0f);
    EXPECT_NEAR(
        Deref(Must(n.image).object().GetComponent<engine::RectTransform>()).anchoredPosition.y,
        40.0f, 1e-3f);
    // A dead object is hidden but keeps its entry, so it still counts in the list size checked at
    // the end.
    EXPECT_FALSE(Deref(map.FindObject(&dead)).visibility());
    EXPECT_TRUE(f.visibility());
    // An object that is gone takes its icon with it.
    h.world.Destroy(&far.object());
    h.Frame();
    // This update drops the entry of the destroyed object, so `f` and `frt` must not be used after
    // it.
    map.UpdateView(&match);
    EXPECT_EQ(map.FindObject(&far), nullptr);
    EXPECT_EQ(map.objects.size(), 2u);
}

TEST(HudCompass, TickReachesTheStripEndsAtHalfATurn) {
    // The position is the angle's share of a full turn times the strip width: 180 / 360 x 480 =
    // 240. StripWindow uses the same share, so 90 degrees gives 0.25.
    EXPECT_FLOAT_EQ(UICompass::TickPosition(180.0f, 480.0f), 240.0f);
    EXPECT_FLOAT_EQ(UICompass::TickPosition(-180.0f, 480.0f), -240.0f);
    EXPECT_FLOAT_EQ(UICompass::TickPosition(0.0f, 480.0f), 0.0f);
    EXPECT_FLOAT_EQ(UICompass::StripWindow(90.0f).x, 0.25f);
}

TEST_F(HudWidgets, KillBoardKeepsTheNewestMessages) {
    SceneObject* b = h.Ui("KillBoard", nullptr, {360, 30});
    b->AddComponent<engine::Image>();
    auto* board = b->AddComponent<UIKillBoard>();
    board->messageTemplate = "UI/KillMessage";
    // Four messages are made against a limit of three, so the first one, for A, has to go.
    board->maxMessageCount = 3;
    board->iconSkull.Set("skull", std::make_shared<engine::Sprite>());
    board->iconMGun.Set("mgun", std::make_shared<engine::Sprite>());
    board->iconRocket.Set("rocket", std::make_shared<engine::Sprite>());
    EXPECT_EQ(&board->GetIcon(2), &board->iconRocket);
    EXPECT_EQ(&board->GetIcon(1), &board->iconMGun);
    // 1 is the machine gun and 2 the rocket. For 0 the board gives the skull.
    EXPECT_EQ(&board->GetIcon(0), &board->iconSkull);
    std::vector<UIKillMessage*> made;
    for (const char* victim : {"A", "B", "C", "D"}) {
        made.push_back(board->CreateControl("K", victim, board->iconMGun));
        ASSERT_NE(made.back(), nullptr);
        h.Frame();
    }
    ASSERT_EQ(board->controls.size(), 3u);
    // The list runs from oldest to newest, so after A is dropped its front is the message for B,
    // which is made[1].
    EXPECT_EQ(board->controls.front().get(), made[1]);
    EXPECT_EQ(Must(board->controls.back().get()->dying).text, "D");
    // The newest stands at the template's place; older ones moved down by 1.25 heights each.
    const float y0 = Must(made[3]->rectTransform).anchoredPosition.y;
    const float y1 = Must(made[2]->rectTransform).anchoredPosition.y;
    const float hgt = Must(made[3]->rectTransform).height();
    EXPECT_NEAR(y0 - y1, 1.25f * hgt, 1e-3f);
    board->CreateZoneDeadMessage("Viper");
    // A death in the zone has no killer to name, so "Play Zone" stands where the killer's name
    // goes.
    EXPECT_EQ(Must(board->controls.back().get()->killed).text, "Play Zone");
    // Messages go by themselves after 5 s.
    for (int i = 0; i < 6 * 60; ++i) {
        h.Frame();
    }
    EXPECT_TRUE(board->controls.empty());
}

TEST(HudObjects, BalanceSplitsByAliveCounts) {
    const struct {
        int mine, rival;
        // The percentage is the own side's share of everyone alive: 4 / (4 + 1) = 80%. With nobody
        // alive on either side the result is an even 50, not a division by zero.
        float percent;
    } cases[] = {{4, 1, 80.0f}, {0, 3, 0.0f}, {2, 2, 50.0f}, {0, 0, 50.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(UIObjects::BalancePercent(c.mine, c.rival), c.percent)
            << c.mine << " v " << c.rival;
    }
}

TEST_F(HudWidgets, ObjectListShowsOneIconPerKindWithItsCount) {
    SceneObject* p = h.Ui("Objects", nullptr, {300, 60});
    auto* list = p->AddComponent<UIObjects>();
    list->prefObj = "UI/ObjectSlot";
    list->colorDead = engine::Color(0.2f, 0.2f, 0.2f, 1.0f);
    match.local = &Object({});
    match.mine = {true, engine::Color::blue(), 1, {{1, "heli", 1}}};
    // Both teams have type 1 and only the rival has type 7. The list must therefore end up with
    // two icons, not three.
    match.rival = {true, engine::Color::red(), 5, {{1, "heli", 3}, {7, "tank", 2}}};
    list->Setup(match);
    list->Refresh(match);
    ASSERT_EQ(list->objects2().size(), 2u);
    // Icons are keyed by type number, and 7 is the tank. Only the rival has tanks, so the icon
    // takes the rival's colour and its count of 2.
    engine::Image& tank = Must(list->objects2().at(7));
    auto* text = Deref(tank.object().FindChild("text")).GetComponent<engine::Text>();
    EXPECT_EQ(Deref(text).text, "2");
    EXPECT_EQ(tank.color, engine::Color::red());
    // When the last tank dies, its icon stays in the list with a count of 0 and turns to the dead
    // colour.
    match.rival.types[1].alive = 0;
    list->Refresh(match);
    // `text` was fetched before the second Refresh, so this also requires that Refresh updates the
    // existing icon instead of building a new one.
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(tank.color, list->colorDead);
    EXPECT_EQ(text->color, list->colorDead);
}

TEST_F(HudWidgets, HitNumbersAddUpWithinHalfASecond) {
    auto* hit = h.Ui("Hit")->AddComponent<UIHit>();
    hit->hitPointTemplate = "UI/HitPoint";
    auto shown = [&]() {
        return Deref(Deref(hit->lastNumber()).GetComponentInChildren<engine::Text>(true)).text;
    };
    // The three hits total 12.4, then 22.4, then 30.1, and the number on show is the rounded
    // total: 12, 22, 30. The object must stay the same throughout.
    hit->Show(12.4f);
    EXPECT_EQ(shown(), "12");
    SceneObject* first = hit->lastNumber();
    h.Frames(10);
    hit->Show(10.0f);
    EXPECT_EQ(shown(), "22");
    h.Frames(10);
    hit->Show(7.7f);
    EXPECT_EQ(shown(), "30");
    EXPECT_EQ(hit->lastNumber(), first);
    // Past 0.5 s from the number's creation a new one starts.
    h.Frames(12);
    hit->Show(5.0f);
    EXPECT_NE(hit->lastNumber(), first);
    EXPECT_EQ(shown(), "5");
}

TEST_F(HudWidgets, HitNumbersRoundHalvesToEven) {
    const struct {
        float damage;
        const char* shown;
    } cases[] = {{2.5f, "2"}, {3.5f, "4"}, {0.5f, "0"}, {12.5f, "12"}, {2.51f, "3"}, {7.49f, "7"}};
    for (const auto& c : cases) {
        // Each case gets its own UIHit. With a shared one, the damage would add up to the previous
        // case's number.
        auto* hit = h.Ui("Hit")->AddComponent<UIHit>();
        hit->hitPointTemplate = "UI/HitPoint";
        hit->Show(c.damage);
        EXPECT_EQ(Deref(Deref(hit->lastNumber()).GetComponentInChildren<engine::Text>(true)).text,
                  c.shown)
            << c.damage;
    }
}

// A weapon that cannot fire as it stands says what to press, as the panel's other lines do.
TEST(HudWeaponHint, SaysWhatToPressWhenTheCurrentWeaponCannotFire) {
    // `selected` is the current slot, and the two round counts fill the arsenal's ammo for slots 1
    // and 2.
    struct Case {
        int selected;
        HudWeapon gun, rockets;
        int gunRounds, rocketRounds;
        bool touch;
        const char* hint;
    };
    const HudWeapon none;
    // The third value is the magazine and the fourth the reserve. An empty weapon can still be
    // reloaded, while a spent one has nothing left in either.
    const HudWeapon emptyGun{true, nullptr, 0, 176, 0};
    const HudWeapon loadedGun{true, nullptr, 24, 152, 0};
    const HudWeapon spentGun{true, nullptr, 0, 0, 0};
    const HudWeapon emptyPod{true, nullptr, 0, 12, 0};
    const HudWeapon spentPod{true, nullptr, 0, 0, 0};
    // The current weapon is judged first: loaded gives no hint, empty with rounds left asks for a
    // reload, and spent points to the other slot if that one has rounds. The other weapon may
    // itself need a reload, as the pod with 12 rounds and an empty magazine shows.
    const Case cases[] = {
        {2, none, emptyPod, 0, 12, false, "Press R to Reload"},  // a pod just picked up
        {2, none, emptyPod, 0, 12, true, "Tap Reload"},
        {1, loadedGun, emptyPod, 152, 12, false, ""},
        {1, spentGun, emptyPod, 0, 12, false, "Press 2 for Rockets"},
        {1, spentGun, emptyPod, 0, 12, true, "Tap Rockets"},
        {2, emptyGun, spentPod, 176, 0, false, "Press 1 for Gun"},
        {2, none, spentPod, 0, 0, false, ""},  // nothing to press helps
        {1, spentGun, spentPod, 0, 0, false, ""},
        {0, emptyGun, none, 176, 0, false, ""},  // nothing selected: the info line speaks
    };
    for (const Case& c : cases) {
        FakeArsenal a;
        a.selected = c.selected;
        a.slots[1] = c.gun;
        a.slots[2] = c.rockets;
        a.ammo[1] = c.gunRounds;
        a.ammo[2] = c.rocketRounds;
        EXPECT_EQ(UIWeapons::HintFor(a, c.touch), c.hint)
            << "slot " << c.selected << " touch " << c.touch;
    }
}

TEST_F(HudWidgets, TheWeaponsPanelShowsTheHintAboveItselfAndHidesItWhileReloading) {
    FakeArsenal arsenal;
    // The arsenal is local to this test while the world belongs to the fixture and lives longer.
    // The pointer is therefore cleared again at the end.
    h.world.Set<HudArsenal>(&arsenal);
    SceneObject* p = h.Ui("Weapons", nullptr, {420, 110});
    for (const char* name : {"text", "info", "hint"}) {
        h.Ui(name, p)->AddComponent<engine::Text>();
    }
    auto* panel = p->AddComponent<UIWeapons>();
    SceneObject* b = h.Ui("Loading", nullptr, {300, 20});
    h.Ui("text", b)->AddComponent<engine::Text>();
    auto* bar = b->AddComponent<UILoading>();
    h.Frame();  // the bar hides itself when it starts
    engine::Text& hint = Must(panel->hint);
    EXPECT_FALSE(hint.object().activeSelf()) << "nothing to say before a weapon";
    arsenal.selected = 2;
    // The magazine is empty and 12 rounds are in reserve, the state in which a reload helps.
    // HintFor returns the bare words and the panel puts the brackets around them.
    arsenal.slots[2] = {true, nullptr, 0, 12, 0};
    arsenal.ammo[2] = 12;
    panel->UpdateUI();
    EXPECT_TRUE(hint.object().activeSelf());
    EXPECT_EQ(hint.text, "[ Press R to Reload ]");
    // The weapon is still empty at this point, so only the visible reload bar can be the reason
    // for hiding the hint.
    bar->Show();
    h.Frame();
    EXPECT_FALSE(hint.object().activeSelf()) << "the reload bar says it";
    bar->Hide();
    // The bar is hidden again before the magazine is filled, so the hint now has to stay away
    // because the weapon is loaded.
    arsenal.slots[2].magazine = 12;
    arsenal.slots[2].reserve = 0;
    h.Frame();
    EXPECT_FALSE(hint.object().activeSelf()) << "loaded";
    h.world.Set<HudArsenal>(nullptr);
}

TEST_F(HudWidgets, DamageFlashesKeepTheirPause) {
    SceneObject* d = h.Ui("Damage", nullptr, {1280, 720});
    auto* flash = d->AddComponent<UIDamage>();
    flash->bulletDamageTemplate = "UI/DamageFlash";
    flash->zoneDamageTemplate = "UI/ZoneFlash";
    h.Frame();
    flash->ShowBulletDamage();
    h.Frames(60);
    flash->ShowBulletDamage();
    // One flash accounts for two children. The second call, 60 frames after the first, adds
    // nothing because the pause is still running.
    EXPECT_EQ(d->transform().children().size(), 2u);
    h.Frames(150);  // 3.5 s after the first flash
    // The pause is shared: a bullet flash also holds back a zone flash.
    flash->ShowZoneDamage();
    EXPECT_EQ(d->transform().children().size(), 2u);
    // 60 + 150 + 31 = 241 frames, just past the 240 that make 4 s, so this flash is let through
    // and the count rises from 2 to 4.
    h.Frames(31);  // past 4 s
    flash->ShowZoneDamage();
    EXPECT_EQ(d->transform().children().size(), 4u);
}

TEST_F(HudWidgets, MatchClockTurnsToCountdownOnceAndStays) {
    SceneObject* t = h.Ui("GameTime");
    h.Ui("value", t)->AddComponent<engine::Text>();
    auto* clock = t->AddComponent<UIGameTime>();
    clock->countdownTime = 60;
    HudClock c = match.clockState;
    c.remainingGameTime = 61.0f;
    clock->Refresh(c);
    EXPECT_FALSE(clock->isCountdown());
    EXPECT_EQ(Must(clock->value).color, clock->colorNormal);
    EXPECT_EQ(Must(clock->value).text, "1:01");
    // The limit itself counts as countdown: 61 s is still normal and 60 s is not.
    c.remainingGameTime = 60.0f;
    clock->Refresh(c);
    EXPECT_TRUE(clock->isCountdown());
    // The time goes back above the limit, and the clock must keep the countdown colour all the
    // same.
    c.remainingGameTime = 75.0f;
    clock->Refresh(c);
    EXPECT_EQ(Must(clock->value).color, clock->colorCountdown);
}

TEST_F(HudWidgets, ZoneShowsItsTimerThenItsShrinkAndPopsOnEachChange) {
    SceneObject* z = h.Ui("Zone");
    z->AddComponent<engine::Image>();
    h.Ui("icon", z)->AddComponent<engine::Image>();
    h.Ui("text", z)->AddComponent<engine::Text>();
    h.Ui("bar", z)->AddComponent<BarController>();
    auto* zone = z->AddComponent<UIZone>();
    h.Frame();
    // Null means there is no zone, and both the icon and the timer text are hidden.
    zone->Refresh(nullptr);
    EXPECT_FALSE(Must(zone->icon).object().activeSelf());
    EXPECT_FALSE(Must(zone->text).object().activeSelf());
    HudZone resting;
    resting.zoneIndex = 0;
    resting.remainingTime = 75.0f;
    zone->Refresh(&resting);
    EXPECT_TRUE(Must(zone->text).object().activeSelf());
    EXPECT_FALSE(Must(zone->bar).object().activeSelf());
    EXPECT_EQ(Must(zone->text).text, "1:15");
    // The first resting frame pops the widget.
    EXPECT_LT(UIManager::GetScale(zone->graphic.get()), 1.0f);
    h.Frames(60);
    EXPECT_FLOAT_EQ(UIManager::GetScale(zone->graphic.get()), 1.0f);
    // The copy keeps the zone index, so the second pop can only come from the change to shrinking.
    // The timer text then gives way to the bar.
    HudZone shrinking = resting;
    shrinking.isShrinking = true;
    shrinking.shrinkPercent = 40.0f;
    zone->Refresh(&shrinking);
    EXPECT_FALSE(Must(zone->text).object().activeSelf());
    EXPECT_TRUE(Must(zone->bar).object().activeSelf());
    EXPECT_LT(UIManager::GetScale(zone->graphic.get()), 1.0f);
}

TEST_F(HudWidgets, JoinedCounterPopsOnlyWhenTheCountChanges) {
    SceneObject* j = h.Ui("Joined");
    j->AddComponent<engine::Image>();
    h.Ui("text", j)->AddComponent<engine::Text>();
    auto* joined = j->AddComponent<UIJoined>();
    h.Frame();
    HudClock c;
    c.joinedPlayerCount = 3;
    joined->Refresh(c);
    EXPECT_EQ(Must(joined->text).text, "JOINED : 3");
    EXPECT_EQ(joined->playerCount(), 3);
    // The first Refresh started a pop, which has to finish before the repeated count can show that
    // it starts none.
    h.Frames(60);
    joined->Refresh(c);
    EXPECT_FLOAT_EQ(UIManager::GetScale(joined->graphic.get()), 1.0f);
}

// The HUD's counter is a bare text under an empty rectangle; one with an image of its own pops
// the image.
TEST_F(HudWidgets, JoinedCounterPopsWhenTheCountChangesWithOrWithoutAnImage) {
    for (const bool ownImage : {false, true}) {
        SceneObject* j = h.Ui("Joined");
        if (ownImage) {
            j->AddComponent<engine::Image>();
        }
        h.Ui("text", j)->AddComponent<engine::Text>();
        auto* joined = j->AddComponent<UIJoined>();
        h.Frame();
        // The text is what pops when the counter has no image of its own. The scale has to be read
        // from whichever graphic is animated, or the check would see a constant 1.
        engine::Graphic* popped =
            ownImage ? joined->graphic.get() : static_cast<engine::Graphic*>(joined->text.get());
        ASSERT_NE(popped, nullptr);
        HudClock c;
        c.joinedPlayerCount = 3;
        joined->Refresh(c);
        EXPECT_LT(UIManager::GetScale(popped), 1.0f) << "own image " << ownImage;
        h.Frames(60);
        EXPECT_FLOAT_EQ(UIManager::GetScale(popped), 1.0f) << "back to its size";
        joined->Refresh(c);
        EXPECT_FLOAT_EQ(UIManager::GetScale(popped), 1.0f) << "the same count does not pop";
        c.joinedPlayerCount = 4;
        joined->Refresh(c);
        EXPECT_LT(UIManager::GetScale(popped), 1.0f) << "own image " << ownImage;
        EXPECT_EQ(Must(joined->text).text, "JOINED : 4");
    }
}

TEST_F(HudWidgets, AliveCounterSkipsKillsWithoutACharacter) {
    SceneObject* a = h.Ui("Alive");
    h.Ui("alive", a)->AddComponent<engine::Text>();
    h.Ui("kills", a)->AddComponent<engine::Text>();
    auto* alive = a->AddComponent<UIAlive>();
    match.alive = 7;
    match.kills = 3;
    // There is no local player yet, so the kills line stays empty although the match already
    // reports 3.
    alive->Refresh(match);
    EXPECT_EQ(Must(alive->alive).text, "7 ALIVE");
    EXPECT_EQ(Must(alive->kills).text, "");
    match.local = &Object({});
    alive->Refresh(match);
    EXPECT_EQ(Must(alive->kills).text, "3 KILLED");
}

TEST_F(HudWidgets, PauseMenuStopsTheClockOfflineOnly) {
    // The time scale is global to the process. It is remembered here so that the checks can
    // compare with it and the test can put it back at the end.
    const float before = engine::Clock::timeScale();
    SceneObject* m = h.Ui("Pause");
    m->AddComponent<engine::Image>();
    auto* menu = m->AddComponent<MenuGame>();
    h.Frame();
    test::OnlineSeam seam(h.world, false);
    menu->ShowMenu();
    EXPECT_TRUE(menu->isMenuShowing());
    // Offline, showing the menu stops time and closing it restores the scale from before.
    EXPECT_EQ(engine::Clock::timeScale(), 0.0f);
    menu->CloseMenu();
    EXPECT_EQ(engine::Clock::timeScale(), before);
    // Online the match goes on for the others, so the same menu must leave the time scale alone.
    seam.online = true;
    menu->ShowMenu();
    EXPECT_EQ(engine::Clock::timeScale(), before);
    menu->CloseMenu();
    // Yes twice exits once; No never.
    int exits = 0;
    menu->onExit = [&]() { ++exits; };
    // 2 is the answer No and 1 is Yes.
    menu->ExitGame(2);
    EXPECT_FALSE(Game::hasExited());
    menu->ExitGame(1);
    menu->ExitGame(1);
    // The count is read only after 180 frames, so an exit that comes late, or a second one, would
    // still show in it.
    h.Frames(3 * 60);
    EXPECT_EQ(exits, 1);
    engine::Clock::SetTimeScale(before);
}

// --- the HUD scene ---------------------------------------------------------------------------

class WidgetStep : public engine::FrameSystem {
public:
    explicit WidgetStep(engine::WidgetSystem& w) : _w(w) {}
    // The frame loop drives its systems through this interface, so each loop step also lets the
    // widget system poll its input.
    void PollInput() override { _w.PollInput(); }

private:
    // The widget system is not owned and has to outlive this step.
    engine::WidgetSystem& _w;
};

// Loads the real HUD scene from the assets and feeds it from the two fakes, so tests can read the
// widgets without a running match. The constructor only loads. A test checks `loaded`, then steps
// the loop itself or calls Populate.
class HudScene {
public:
    explicit HudScene(engine::AssetDatabase& d) : db(d) {
        // The component types and widget assets are registered before the scene that uses them is
        // loaded.
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterWidgetAssets(db);
        RegisterGameComponents();
        // The clock is shared by all tests in the process, so each scene starts it afresh.
        engine::Clock::Reset();
        InputManager::Initialize();
        db.Serve(world);
        loop.AddSystem(step);
        scene = &world.CreateScene("hud");
        world.SetActiveScene(*scene);
        // The result is stored and not asserted because ASSERT macros cannot be used in a
        // constructor. Each test has to check `loaded` before it uses the widgets.
        loaded = db.LoadSceneInto(world, *scene);
        root = scene->FindRoot("HUD");
        // The fakes are in place before the loop is stepped for the first time, so the widgets
        // find them from their first frame on.
        world.Set<HudMatch>(&match);
        world.Set<HudArsenal>(&arsenal);
    }
    ~HudScene() {
        // The fakes are the last members and are destroyed first, while the widgets and the world
        // still exist, so the world must let go of them here.
        world.Set<HudMatch>(nullptr);
        world.Set<HudArsenal>(nullptr);
    }
    // Inactive objects too (the engine's child lookup skips them).
    static SceneObject* FindIn(SceneObject& o, std::string_view name) {
        // The search is depth first and tests the object itself before its children. With repeated
        // names the first match wins, so a caller that needs another one has to start from a
        // narrower parent.
        if (o.name() == name) {
            return &o;
        }
        for (engine::Transform* c : o.transform().children()) {
            if (SceneObject* f = FindIn(c->object(), name)) {
                return f;
            }
        }
        return nullptr;
    }
    SceneObject* Find(std::string_view name) { return FindIn(Deref(root), name); }
    engine::Rect RectOf(std::string_view name) {
        return Deref(Deref(Find(name)).GetComponent<engine::RectTransform>()).screenRect();
    }

    // A Training match under way: the player, enemies around, a zone, kills on the board.
    void Populate() {
        Game::gameMode() = GameMode::Training;
        // One step runs before the `active` pointers of the maps are read, so the scene's
        // components have had their first frame.
        loop.Step(kDt);
        engine::Asset<engine::Sprite> picture("Sprites/mapimg_valley");
        // The picture is named here and not by the scene, so it has to be resolved by hand before
        // its sprite can be shared with both maps.
        db.Resolve(picture);
        for (UIMapController* map : {static_cast<UIMapController*>(UIMapMini::active.get()),
                                     static_cast<UIMapController*>(UIMapBig::active.get())}) {
            if (map != nullptr) {
                map->Setup(1600.0f, picture.shared());
            }
        }
        SceneObject* me = world.CreateObject("Me");
        me->transform().SetPosition({120, 30, -60});
        me->transform().SetLocalEulerAngles({0, 40, 0});
        auto* t = me->AddComponent<Target>();
        match.local = t;
        match.alive = 9;
        // The kill count appears on the HUD only because a local player was set above.
        match.kills = 2;
        match.clockState.remainingGameTime = 245.0f;
        match.hasZone = true;
        match.zoneState = {1, 3, false, 0, 42, {0, 0, 0}, 500, {50, 0, 40}, 260};
        match.mine = {true, engine::Color(0.3f, 0.7f, 1.0f), 1, {{5, "antiaircraft", 1}}};
        match.rival = {
            true, engine::Color(1.0f, 0.35f, 0.3f), 8, {{5, "antiaircraft", 5}, {7, "tank", 3}}};
        Deref(MenuGame::active).StartGame();
        arsenal.slots[1] = {true, nullptr, 24, 176, 0};
        arsenal.ammo[1] = 176;
        // The step lets the HUD see the new gun before it is selected.
        loop.Step(kDt);
        // The selection goes through the panel and not straight into the fake, so the panel's own
        // active slot is set as well.
        Deref(UIWeapons::active).SelectWeapon(1);
        for (UIMapController* map : {static_cast<UIMapController*>(UIMapMini::active.get()),
                                     static_cast<UIMapController*>(UIMapBig::active.get())}) {
            if (map != nullptr) {
                // The player is added to both maps with the player flag set. The enemies below are
                // added without it, so they alone make up the 4 map objects the load test expects.
                map->CreateObject(t, engine::Color(0.3f, 0.7f, 1.0f), true, true);
            }
        }
        const Vector3 enemies[] = {{-300, 0, 200}, {400, 0, 350}, {-100, 0, -500}, {250, 0, -250}};
        for (const Vector3& at : enemies) {
            SceneObject* e = world.CreateObject("Enemy");
            e->transform().SetPosition(at);
            // The x position doubles as the heading, which turns the four enemies in different
            // directions.
            e->transform().SetLocalEulerAngles({0, at.x, 0});
            auto* et = e->AddComponent<Target>();
            et->enemy = true;
            for (UIMapController* map : {static_cast<UIMapController*>(UIMapMini::active.get()),
                                         static_cast<UIMapController*>(UIMapBig::active.get())}) {
                if (map != nullptr) {
                    map->CreateObject(et, engine::Color(1.0f, 0.35f, 0.3f), true, false);
                }
            }
        }
        UIKillBoard& board = Deref(UIKillBoard::active);
        // Together these are three messages: one each for weapon kinds 1 and 2, and one for the
        // zone.
        board.CreateKillMessage("Maverick", "Viper", 1);
        board.CreateKillMessage("Iceman*", "Jester", 2);
        board.CreateZoneDeadMessage("Goose");
        // 90 frames are about 1.5 s. That lets the start animations finish but is well under the 5
        // s after which the kill messages disappear.
        for (int i = 0; i < 90; ++i) {
            loop.Step(kDt);
        }
        // The layout is refreshed once more after the last step, so rectangles read afterwards
        // match the final state of the widgets.
        widgets.Refresh();
    }

    engine::AssetDatabase& db;
    // The order of these members matters: the loop and the widget system refer to the world, and
    // the step refers to the widget system. They are built in this order and destroyed in reverse.
    engine::World world;
    engine::FrameLoop loop{world};
    engine::WidgetSystem widgets{world};
    WidgetStep step{widgets};
    engine::Scene* scene = nullptr;
    SceneObject* root = nullptr;
    bool loaded = false;
    FakeMatch match;
    FakeArsenal arsenal;
};

TEST(HudSceneLoad, LoadsCleanAndFillsTheWidgetsHeadless) {
    engine::Screen::SetSize(1280, 720);
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    HudScene s(db);
    ASSERT_TRUE(s.loaded);
    // Load errors are reported one by one without stopping, so a single run lists them all.
    for (const engine::LoadError& e : db.errors()) {
        ADD_FAILURE() << e.ToString();
    }
    s.Populate();
    EXPECT_TRUE(Game::isUIReady());
    EXPECT_TRUE(Deref(s.Find("UIGame")).activeSelf());
    EXPECT_FALSE(Deref(s.Find("UIStart")).activeSelf());
    // The four enemies; the player's icon is not part of this list.
    EXPECT_EQ(Deref(UIMapMini::active).objects.size(), 4u);
    EXPECT_EQ(Deref(UIKillBoard::active).controls.size(), 3u);
    EXPECT_EQ(Must(Deref(UIAlive::active).alive).text, "9 ALIVE");
    // 245 s reads as 4:05. The time comes from the fake, so the 90 frames run by Populate do not
    // lower it.
    EXPECT_EQ(Must(Deref(UIGameTime::active).value).text, "4:05");
    // The weapons panel: only a machine gun held.
    UIWeapons& weapons = Deref(UIWeapons::active);
    EXPECT_EQ(Must(weapons.text).text, "24 / 176");
    EXPECT_EQ(Must(weapons.text).color, engine::Color::white());
    VirtualButton& slot2 = Must(weapons.slot2);
    // Slot 2 holds no weapon, which shows as a red icon and a count of 0.
    EXPECT_EQ(Must(slot2.icon).color, engine::Color::red());
    EXPECT_EQ(Must(slot2.text).text, "0");
    EXPECT_EQ(Must(Must(weapons.slot1).text).text, "176");
    // The count is taken after Populate's own selection, so the two calls below have to leave it
    // unchanged.
    const int selects = s.arsenal.selects;
    weapons.SelectWeapon(2);  // nothing to select there
    weapons.SelectWeapon(1);  // already selected
    EXPECT_EQ(s.arsenal.selects, selects);
    EXPECT_EQ(weapons.activeSlot(), 1);
    // Magazine and reserve both at 0 turn the ammunition line red.
    s.arsenal.slots[1].magazine = 0;
    s.arsenal.slots[1].reserve = 0;
    weapons.UpdateUI();
    EXPECT_EQ(Must(weapons.text).text, "0 / 0");
    EXPECT_EQ(Must(weapons.text).color, engine::Color::red());
    // With no weapon held the info line replaces the ammunition line. Once a gun is back but slot
    // 0 is still selected, the message changes from "No Weapon" to "No Select".
    s.arsenal.selected = 0;
    s.arsenal.slots[1] = {};
    weapons.UpdateUI();
    EXPECT_EQ(Must(weapons.info).text, "[ No Weapon ]");
    EXPECT_FALSE(Must(weapons.text).object().activeSelf());
    s.arsenal.slots[1] = {true, nullptr, 24, 176, 0};
    weapons.UpdateUI();
    EXPECT_EQ(Must(weapons.info).text, "[ No Select ]");
    // The cursor test sees the map and the pause menu.
    EXPECT_FALSE(Deref(MenuGame::active).isMapShowing());
    // Opening the map also hides the game HUD, as the last check requires.
    Deref(MenuGame::active).ShowMap(true);
    EXPECT_TRUE(Deref(MenuGame::active).isMapShowing());
    EXPECT_FALSE(Deref(s.Find("UIGame")).activeSelf());
}

// What the HUD scene's widgets look up by name or index is there: an object-list icon for
// every kind of object the game's templates field, a swatch of the crosshair's own colour per
// settings index, and the settings panel among the screens that stop the camera's turns.
TEST(HudSceneLoad, LookUpsOfTheHudsWidgetsFindWhatTheyNeed) {
    engine::Screen::SetSize(1280, 720);
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    HudScene s(db);
    ASSERT_TRUE(s.loaded);
    s.loop.Step(kDt);
    const UIObjects& list = Deref(UIObjects::active);
    for (const ObjectType type :
         {ObjectType::Heli, ObjectType::AntiAircraft, ObjectType::Vehicle, ObjectType::Tank,
          ObjectType::Robot, ObjectType::Ship, ObjectType::Build, ObjectType::Tower,
          ObjectType::Target, ObjectType::Block}) {
        std::string name;
        // The name is found by searching the enum's table for the value, so the test asks for the
        // same names that the rest of the code reads from that table.
        for (const engine::EnumName& n : engine::EnumNames<ObjectType>::names) {
            if (n.value == static_cast<std::int64_t>(type)) {
                name = n.name;
            }
        }
        // The icon list uses lower-case names. The character goes through unsigned char because
        // std::tolower is undefined for negative values.
        std::ranges::transform(name, name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(list.GetIcon(name), nullptr) << name;
    }
    const SettingsPanel& panel = Deref(SettingsPanel::active);
    // This has to be an ASSERT: the loop below pairs each swatch with the settings index of the
    // same number, and a wrong count would make those pairs meaningless.
    ASSERT_EQ(panel.crosshairColors.size(), 5u);
    for (std::size_t i = 0; i < panel.crosshairColors.size(); ++i) {
        engine::Color wanted;
        ASSERT_TRUE(Aim::ColorOf(static_cast<std::int32_t>(i), wanted));
        EXPECT_EQ(Deref(panel.crosshairColors[i].get()).color, wanted) << "swatch " << i;
    }
    const CameraController& rig = Deref(CameraController::active);
    EXPECT_TRUE(std::ranges::any_of(rig.activePanels, [&](const engine::Ref<UIElement>& p) {
        // Both sides are compared as UIElement pointers, so the same object gives the same address
        // whatever its derived type is.
        return p.get() == static_cast<const UIElement*>(&panel);
    }));
}

// One picture to render: its size, its file name and the screen that is open in it. With all four
// flags false it shows the plain HUD.
struct Shot {
    int width, height;
    const char* file;
    bool map;
    bool pause;
    // These two have defaults, so the shots that do not need them can leave them out.
    bool results = false;
    bool dead = false;
};

// A Solo match's end for the local player in fourth place.
HudMatchResult SoloResult() {
    HudMatchResult r;
    r.mode = GameMode::Solo;
    r.score = 1234;
    r.hitPoints = 2;
    r.killPoints = 50;
    const char* names[] = {"Maverick", "Iceman", "Viper", "You", "Jester", "Goose"};
    // The players are listed best first: kills fall from 9 to 4 and hits from 40 to 25. The
    // fourth, at index 3, is the local player with 6 kills and 31 hits.
    for (int i = 0; i < 6; ++i) {
        HudPlayerResult p;
        p.player = names[i];
        p.kills = 9 - i;
        p.hits = 40 - 3 * i;
        p.deaths = i;
        p.isLocal = i == 3;
        r.players.push_back(p);
    }
    // The local result is a copy of the fourth row. Its rank is set on the copy alone, and the row
    // in the list keeps its default.
    r.local = r.players[3];
    r.local.rank = 4;
    return r;
}

TEST(HudEndGame, ResultTableRanksTintsAndHighlightsTheLocalRow) {
    engine::Screen::SetSize(1280, 720);
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    HudScene s(db);
    ASSERT_TRUE(s.loaded);
    s.Populate();
    MenuEndGame& end = Deref(MenuEndGame::active);
    const HudMatchResult r = SoloResult();
    end.ShowStats(r);
    EXPECT_TRUE(end.object().activeSelf());
    // The lookup starts in the active menu and then in the named parent, because child names such
    // as "value" occur more than once.
    auto text = [&](std::string_view parent, std::string_view child) {
        SceneObject* p = HudScene::FindIn(Deref(end.activeMenu()), parent);
        return Deref(Deref(HudScene::FindIn(Deref(p), child)).GetComponent<engine::Text>()).text;
    };
    EXPECT_EQ(
        Deref(Deref(HudScene::FindIn(end.object(), "title")).GetComponent<engine::Text>()).text,
        "Scores");
    EXPECT_EQ(text("rank", "value"), "#4");
    EXPECT_EQ(text("rank", "player_name"), "You");
    EXPECT_EQ(text("reward", "value"), "1,234");
    GridControl& grid =
        Deref(HudScene::FindIn(Deref(end.activeMenu()), "Grid")->GetComponent<GridControl>());
    ASSERT_EQ(grid.rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        RowControl& row = Must(grid.rows[i]);
        auto* name = Deref(HudScene::FindIn(row.object(), "player")).GetComponent<engine::Text>();
        // The first three rows carry the alive colour and the others the dead colour. The row's
        // own background is switched on for the local player only, at index 3.
        EXPECT_EQ(Deref(name).color, i < 3 ? end.colorAlive : end.colorDead) << i;
        EXPECT_EQ(Deref(row.object().GetComponent<engine::Graphic>()).enabled(), i == 3) << i;
    }
    auto* score =
        Deref(HudScene::FindIn(Must(grid.rows[0]).object(), "score")).GetComponent<engine::Text>();
    EXPECT_EQ(Deref(score).text, "530");  // 40 hits x 2 + 9 kills x 50
    // A solo match is titled "Scores", while a team match is titled by its outcome.
    end.WriteCaption(false, GameMode::Team);
    EXPECT_EQ(
        Deref(Deref(HudScene::FindIn(end.object(), "title")).GetComponent<engine::Text>()).text,
        "Defeat :(");
    // The death menu: Next goes on to the result screen, Continue runs the run's hook.
    MenuDead& dead = Deref(MenuDead::active);
    int continued = 0;
    // No video hook is set in this test, so Continue has to run the hook at once and close the
    // menu.
    dead.onContinue = [&]() { ++continued; };
    dead.ShowMenu();
    dead.Continue_OnClick();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(dead.object().activeSelf());
    dead.ShowMenu();
    dead.Next_OnClick();
    EXPECT_FALSE(dead.object().activeSelf());
    EXPECT_FALSE(Deref(s.Find("UIGame")).activeSelf());
    end.WriteCaption(true, GameMode::Team);
    EXPECT_EQ(
        Deref(Deref(HudScene::FindIn(end.object(), "title")).GetComponent<engine::Text>()).text,
        "Victory :)");
}

// A run's result, and where the result screen's and the death menu's buttons and keys lead.
TEST(HudEndGame, ARunShowsItsScoreAndTheEndScreensLeadOnOnce) {
    engine::Screen::SetSize(1280, 720);
    engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
    HudScene s(db);
    ASSERT_TRUE(s.loaded);
    // This flag is global and an earlier test may have left it set, which would spoil the checks
    // on Next below.
    Game::hasExited() = false;
    MenuEndGame& end = Deref(MenuEndGame::active);
    bool connected = false;
    std::vector<GameMode> boards;
    // The hooks capture by reference, so changing `connected` later changes what the menu is told
    // the next time it asks.
    end.isBoardConnected = [&] { return connected; };
    end.showLeaderboard = [&](GameMode m) { boards.push_back(m); };
    HudMatchResult run;
    run.mode = GameMode::HeliRun;
    // In order: level, kills, score and the old best score, each read back from its own cell
    // below.
    run.run = {7, 12, 12345, 9000};
    end.ShowStats(run);
    EXPECT_TRUE(HudFeed::isCursorNeeded()) << "the result screen's buttons need the mouse";
    // Each cell has a child called "value", so the cell is looked up first and the search goes on
    // inside it.
    auto value = [&](std::string_view cell) {
        SceneObject& panel = Deref(end.activeMenu());
        SceneObject& c = Deref(HudScene::FindIn(panel, cell));
        return Deref(Deref(HudScene::FindIn(c, "value")).GetComponent<engine::Text>()).text;
    };
    EXPECT_EQ(Deref(end.activeMenu()).name(), "MenuHighScore");
    EXPECT_FALSE(Deref(s.Find("MenuTeam")).activeSelf());
    EXPECT_EQ(
        Deref(Deref(HudScene::FindIn(end.object(), "title")).GetComponent<engine::Text>()).text,
        "Your Score");
    EXPECT_EQ(value("level"), "7");
    EXPECT_EQ(value("kills"), "12");
    EXPECT_EQ(value("score"), "12,345");
    EXPECT_EQ(value("oldScore"), "9,000");
    // Not signed in: no leaderboard button, and its call does nothing.
    EXPECT_FALSE(Deref(s.Find("btnLeaderboard")).activeSelf());
    end.Leaderboard_OnClick();
    EXPECT_TRUE(boards.empty());
    connected = true;
    // The screen is shown again so that it asks for the connection anew and brings up the button.
    end.ShowStats(run);
    EXPECT_TRUE(Deref(s.Find("btnLeaderboard")).activeSelf());
    end.Leaderboard_OnClick();
    EXPECT_EQ(boards, std::vector<GameMode>{GameMode::HeliRun});

    // Next: one video, whatever its result the way out, and a second Next meanwhile is nothing.
    std::vector<std::function<void()>> videos;
    // The video only stores its callback, which leaves it unfinished until the test calls it. That
    // gives the second Next a moment in which the first is still pending.
    end.showVideo = [&](std::function<void()> done) { videos.push_back(std::move(done)); };
    end.Next_OnClick();
    end.Next_OnClick();
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_FALSE(Game::hasExited());
    // The exit has to wait for this callback; before it runs, the flag is still false.
    videos[0]();
    EXPECT_TRUE(Game::hasExited());
    Game::hasExited() = false;

    // The death menu: Enter continues after its video (once), Escape goes on to the results.
    MenuDead& dead = Deref(MenuDead::active);
    int continued = 0;
    std::vector<std::function<void()>> rewarded;
    dead.onContinue = [&] { ++continued; };
    dead.showRewardedVideo = [&](std::function<void()> done) {
        rewarded.push_back(std::move(done));
    };
    // The result screen is hidden again so that the last check can only pass if Next brings it
    // back.
    end.object().SetActive(false);
    WireMatchMenus();  // what the HUD's bridge does each frame: Next's way to the results
    dead.ShowMenu();
    EXPECT_TRUE(HudFeed::isCursorNeeded()) << "the death menu's buttons need the mouse";
    MenuKeys keys;
    EXPECT_TRUE(keys.Press(true));
    // The second press is still reported as handled, although it must not start a second video.
    EXPECT_TRUE(keys.Press(true));
    ASSERT_EQ(rewarded.size(), 1u);
    // The run goes on only when the video reports that it is done, and this also closes the death
    // menu.
    rewarded[0]();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(dead.object().activeSelf());
    dead.ShowMenu();
    EXPECT_TRUE(keys.Press(false));
    EXPECT_FALSE(dead.object().activeSelf());
    EXPECT_TRUE(end.object().activeSelf()) << "Next shows the result screen";
}

class HudSceneRender : public ::testing::TestWithParam<Shot> {};

// Counts the pixels whose red, green and blue add up to more than 2.4, which means close to white.
// The blue background adds up to 0.45 + 0.62 + 0.82 = 1.89 and is not counted, so a high count
// means that bright text was drawn in the rectangle.
int CountBright(const engine::Texture& f, const engine::Rect& r) {
    int n = 0;
    // The rectangle is cut to the frame on all four sides, so one that reaches off the screen
    // reads no pixel outside the picture. One that lies wholly outside gives 0.
    for (int y = std::max(0, static_cast<int>(r.yMin()));
         y < std::min(f.height(), static_cast<int>(r.yMax())); ++y) {
        for (int x = std::max(0, static_cast<int>(r.xMin()));
             x < std::min(f.width(), static_cast<int>(r.xMax())); ++x) {
            const engine::Color c = f.GetPixel(x, y);
            n += c.r + c.g + c.b > 2.4f ? 1 : 0;
        }
    }
    return n;
}

TEST_P(HudSceneRender, DrawsTheHudWithItsTextsInPlace) {
    // The static makes this load happen once for all shots, and RTLD_NODELETE keeps the library in
    // memory until the process ends. A null result is ignored, so a system without this file
    // carries on.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;
    const Shot shot = GetParam();
    engine::Screen::SetSize(shot.width, shot.height);
    engine::WindowOptions options;
    options.title = "hud";
    options.resizable = false;
    options.width = shot.width;
    options.height = shot.height;
    auto window = engine::Window::Open(options);
    // A machine without a display skips the shot instead of failing it.
    if (!window) {
        GTEST_SKIP() << "no display";
    }
    ASSERT_TRUE(engine::Graphics::Initialize(engine::GraphicsDevice::OpenGL));
    // The size is set again once the window and the graphics are up, so the scene is laid out at
    // exactly the size of the shot.
    engine::Screen::SetSize(shot.width, shot.height);
    {
        // The inner block ends the scene and its assets while the graphics device is still
        // running. Shutdown comes after it.
        engine::AssetDatabase db{std::filesystem::path(RS_SOURCE_DIR) / "assets"};
        HudScene s(db);
        ASSERT_TRUE(s.loaded);
        s.Populate();
        if (shot.map) {
            Deref(MenuGame::active).ShowMap(true);
            // The marker is placed 120 and 90 px away from the centre of the map, so it does not
            // cover the middle.
            Deref(UIMapBig::active).PlaceMarker(s.RectOf("Map").center() + Vector2(120, 90));
        }
        if (shot.pause) {
            Deref(MenuGame::active).ShowMenu();
        }
        if (shot.dead) {
            Deref(MenuDead::active).ShowMenu();
        }
        if (shot.results) {
            // The game menu switches to its results state first, and then the end screen is filled
            // with the Solo table.
            Deref(MenuGame::active).ShowStats();
            Deref(MenuEndGame::active).ShowStats(SoloResult());
        }
        // Half a second lets the screen that was just opened settle before it is captured.
        for (int i = 0; i < 30; ++i) {
            s.loop.Step(kDt);
        }
        s.widgets.Refresh();
        engine::Graphics::BeginFrame();
        engine::CameraRender cam;
        cam.clear = engine::ClearMode::SolidColor;
        // Half bright sky, half dark ground is what the texts must read over; a mid blue here.
        cam.backgroundColor = engine::Color(0.45f, 0.62f, 0.82f);
        cam.view.screenSize = {static_cast<float>(shot.width), static_cast<float>(shot.height)};
        // The render list is empty, so this pass only clears the frame to the background colour
        // under the widgets.
        engine::Graphics::RenderCamera(cam, engine::RenderList());
        // The casts bring both maps to their common base, so one update serves whichever map is on
        // screen. It runs right before drawing, so the icons match the captured frame.
        if (UIMapController* m = shot.map
                                     ? static_cast<UIMapController*>(UIMapBig::active.get())
                                     : static_cast<UIMapController*>(UIMapMini::active.get())) {
            m->UpdateView(&s.match);
        }
        s.widgets.Render();
        engine::Graphics::EndFrame();
        // The frame is read back before Present, because the contents of the back buffer are
        // undefined after a swap.
        auto frame = engine::Graphics::CaptureFrame();
        ASSERT_TRUE(frame);
        const std::filesystem::path out = std::filesystem::path(RS_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(out);
        EXPECT_TRUE(frame->SavePng((out / shot.file).string()));
        window->Present();
        // Each kind of shot is checked where its own text must appear. The limits are counts of
        // bright pixels, set to show that text is there and not what it says.
        if (shot.dead) {
            EXPECT_GT(CountBright(*frame, s.RectOf("btnNext")), 100);
        } else if (shot.results) {
            EXPECT_GT(CountBright(*frame, s.RectOf("Grid")), 400);
        } else if (shot.pause) {
            EXPECT_GT(CountBright(*frame, s.RectOf("Panel")), 150);
        } else if (shot.map) {
            EXPECT_GT(CountBright(*frame, s.RectOf("Title")), 100);
        } else {
            EXPECT_GT(CountBright(*frame, s.RectOf("alive")), 150);
            EXPECT_GT(CountBright(*frame, s.RectOf("GameTime")), 100);
            // Nothing of the top-right counters spills off the screen.
            const engine::Rect alive = s.RectOf("Alive");
            EXPECT_LE(alive.xMax(), static_cast<float>(shot.width));
            EXPECT_GE(s.RectOf("MiniPanel").xMin(), 0.0f);
        }
    }
    engine::Graphics::Shutdown();
    // The screen size is global, so it goes back to 1280x720 for the tests that follow.
    engine::Screen::SetSize(1280, 720);
}

// The flags stand in the order map, pause, results, dead. Each shot needs its own file name, since
// all of them are written into the same directory.
INSTANTIATE_TEST_SUITE_P(
    Screens, HudSceneRender,
    ::testing::Values(Shot{1280, 720, "hud_1280x720.png", false, false},
                      Shot{1024, 768, "hud_1024x768.png", false, false},
                      Shot{1920, 1080, "hud_1920x1080.png", false, false},
                      Shot{1280, 720, "hud_map_1280x720.png", true, false},
                      Shot{1024, 768, "hud_pause_1024x768.png", false, true},
                      Shot{1280, 720, "hud_results_1280x720.png", false, false, true},
                      Shot{1024, 768, "hud_results_1024x768.png", false, false, true},
                      Shot{1280, 720, "hud_dead_1280x720.png", false, false, false, true},
                      Shot{1024, 768, "hud_map_1024x768.png", true, false}));

}  // namespace
}  // namespace game
