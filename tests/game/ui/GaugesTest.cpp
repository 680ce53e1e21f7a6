/*
 * Puts the HUD's read-outs on a bare canvas and compares the text, bar, colour and visibility they
 * show with worked values. Where a gauge has parts, the test builds them first and adds the gauge
 * afterwards; it then calls the gauge's own update or steps frames and lets it update itself.
 * Whether the world is online comes from an OnlineSeam set in the harness's world, and the
 * statistics flag from the settings of a WorldProfile. The last test leaves the parts out and
 * makes the same kinds of calls.
 */
#include <gtest/gtest.h>

#include "../support/OnlineSeam.h"
#include "UiHarness.h"
#include "game/core/App.h"
#include "game/data/DataTestSupport.h"
#include "game/input/VirtualButton.h"
#include "game/ui/Gauges.h"

namespace game {
namespace {

using engine::SceneObject;
using testing::Deref;
using testing::Must;
using testing::UiHarness;

TEST(SpeedometerTest, ShowsKilometresPerHourAndMovesItsNeedle) {
    UiHarness h;
    SceneObject* o = h.Ui("Speed", nullptr, {60, 200});
    // The gauge finds its parts by these child names, so they must exist before it is added.
    h.Ui("label", o)->AddComponent<engine::Text>();
    h.Ui("pointer", o, {60, 4});
    auto* s = o->AddComponent<Speedometer>();
    struct Case {
        float speed;
        const char* text;
        float needle;
    };
    // Speeds are in metres per second: 27.7 x 3.6 = 99.72, shown as 100. The needle moves over the
    // gauge's height of 200 in proportion to the top speed, here 200 x 27.7 / 50 = 110.8.
    const Case cases[] = {{27.7f, "100 km/h", 200.0f * 27.7f / 50.0f},
                          {0.0f, "0 km/h", 0.0f},
                          {50.0f, "180 km/h", 200.0f}};
    for (const Case& c : cases) {
        s->Apply(c.speed, 50.0f);
        EXPECT_EQ(Must(s->text).text, c.text);
        EXPECT_FLOAT_EQ(Must(s->pointer).anchoredPosition.y, c.needle);
    }
}

TEST(HeightIndicatorTest, ClampsTheBarButShowsTheTrueHeight) {
    UiHarness h;
    SceneObject* o = h.Ui("Height", nullptr, {20, 200});
    h.Ui("indicator", o)->AddComponent<engine::Image>();
    h.Ui("label", o)->AddComponent<engine::Text>();
    auto* bar = o->AddComponent<HeightIndicator>();
    EXPECT_EQ(HeightIndicator::active, bar);
    // 620.4 of 500 would be 124 percent, so the bar stops at 100 while the label still gives the
    // real height, rounded to 620.
    bar->Apply(620.4f, 500.0f);
    EXPECT_FLOAT_EQ(bar->percent(), 100.0f);
    EXPECT_EQ(Must(bar->text).text, "620 m");
    bar->Apply(125.0f, 500.0f);
    EXPECT_FLOAT_EQ(bar->percent(), 25.0f);
}

TEST(PingTest, ShowsTheRegionOverTheRoundTripOrTheWordPing) {
    UiHarness h;
    SceneObject* o = h.Ui("Ping");
    auto* text = o->AddComponent<engine::Text>();
    auto* ping = o->AddComponent<Ping>();
    h.Frame();
    ping->showServer = true;
    // The region is given in lower case and shown in capitals.
    ping->ShowRoundTrip("eu", 42);
    EXPECT_EQ(text->text, "EU\n42");
    ping->ShowRoundTrip("", 80);
    EXPECT_EQ(text->text, "EU\n42");
    // The same two arguments that changed nothing while showServer was on are shown as soon as it
    // is off.
    ping->showServer = false;
    ping->ShowRoundTrip("", 80);
    EXPECT_EQ(text->text, "Ping\n80");
}

// Once a second the readout takes the seam's round trip; offline it keeps what it shows.
TEST(PingTest, ShowsTheConnectionsRoundTripOnceASecond) {
    UiHarness h;
    SceneObject* o = h.Ui("Ping");
    auto* text = o->AddComponent<engine::Text>();
    auto* ping = o->AddComponent<Ping>();
    ping->showServer = true;
    test::OnlineSeam seam(h.world);
    seam.roundTrip = 37;
    seam.region = "us";
    // A little over a second's worth of frames, so that cutting the number down to a whole one
    // cannot leave it short.
    const int second = static_cast<int>(1.1f / testing::kDt);
    h.Frames(second);
    EXPECT_EQ(text->text, "US\n37");
    seam.roundTrip = 90;
    // Only about a tenth of the next second has passed by now, so one more frame must not pick up
    // the new value.
    h.Frame();
    EXPECT_EQ(text->text, "US\n37") << "not before the second is full";
    h.Frames(second);
    EXPECT_EQ(text->text, "US\n90");
    // The 5 set next must never show: without a connection the last online reading stays.
    seam.online = false;
    seam.roundTrip = 5;
    h.Frames(second);
    EXPECT_EQ(text->text, "US\n90");
}

TEST(PingTest, IsShownOnlyOnlineWithStatistics) {
    UiHarness h;  // puts the platform flags back afterwards
    test::WorldProfile profile(h.world);
    profile.settings = std::make_unique<Settings>();
    auto* ping = h.Ui("Ping")->AddComponent<Ping>();
    struct Case {
        bool online;
        bool stats;
        bool shown;
    };
    for (const Case c :
         {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        // Each pass makes a new seam, which puts itself into the world and takes itself out again
        // at the end of the pass, so the cases don't affect each other.
        const test::OnlineSeam seam(h.world, c.online);
        profile.settings->showStats = c.stats;
        ping->ApplySettings();
        EXPECT_EQ(ping->object().activeSelf(), c.shown);
    }
}

// Apply reaches both read-outs, the hidden one too: turning the statistics on in the settings
// panel shows them again without a new scene.
TEST(ReadoutsTest, BothFollowTheStatisticsOnEveryApply) {
    UiHarness h;
    test::WorldProfile profile(h.world);
    profile.settings = std::make_unique<Settings>();
    const test::OnlineSeam seam(h.world);
    profile.settings->showStats = true;
    auto* fps = h.Ui("Fps")->AddComponent<Fps>();
    auto* ping = h.Ui("Ping")->AddComponent<Ping>();
    h.Frame();
    // Both read-outs start visible, so the three passes hide them, bring them back and hide them
    // again.
    for (const bool stats : {false, true, false}) {
        profile.settings->showStats = stats;
        profile.ApplySettings(&h.world);
        EXPECT_EQ(fps->object().activeSelf(), stats);
        EXPECT_EQ(ping->object().activeSelf(), stats);
    }
}

TEST(FpsTest, CountsAboutSixtyTwiceASecondAtSixtyFrames) {
    UiHarness h;
    SceneObject* o = h.Ui("Fps");
    auto* text = o->AddComponent<engine::Text>();
    auto* fps = o->AddComponent<Fps>();
    int changes = 0;
    std::string last;
    // 121 frames are just over two seconds, enough for about four updates. Only a different text
    // counts as a change, so a steady rate may give fewer, but more than four would mean that it
    // is rewritten too often.
    for (int i = 0; i < 121; ++i) {
        h.Frame();
        if (text->text != last) {
            last = text->text;
            ++changes;
        }
    }
    EXPECT_NEAR(fps->currentFps(), 60, 2);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text->text.rfind("Fps\n", 0), 0u);
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 4);
}

TEST(UIMedicTest, CountsKitsInThePassiveOrActiveColourAndPopsOnAKit) {
    UiHarness h;
    SceneObject* o = h.Ui("Medic");
    o->AddComponent<engine::Image>();
    h.Ui("icon", o)->AddComponent<engine::Image>();
    h.Ui("text", o)->AddComponent<engine::Text>();
    // Kept inactive while the components are added, so that they come to life only when the key
    // and both colours are set.
    o->SetActive(false);
    o->AddComponent<VirtualButton>()->key = Key::Repair;
    auto* medic = o->AddComponent<UIMedic>();
    medic->passiveColor = engine::Color::gray();
    medic->activeColor = engine::Color::green();
    o->SetActive(true);
    VirtualButton& b = Must(medic->btn);
    medic->UpdateUI(0);
    EXPECT_EQ(Must(b.text).text, "0");
    EXPECT_EQ(Must(b.text).color, engine::Color::gray());
    EXPECT_EQ(Must(b.icon).color, engine::Color::gray());
    medic->MedicAdded(1);
    EXPECT_EQ(Must(b.text).text, "1");
    EXPECT_EQ(Must(b.icon).color, engine::Color::green());
    // The pop begins within MedicAdded itself, before a frame runs. The scale drops to 0.2, climbs
    // to 1.5 and is back at 1 within the 40 frames below.
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.2f);
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i) {
        h.Frame();
        peak = std::max(peak, o->transform().localScale().x);
    }
    // The largest scale seen on a frame must be 1.5 itself, so the growth has to stop exactly
    // there instead of stepping past it.
    EXPECT_FLOAT_EQ(peak, 1.5f);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.0f);
}

TEST(UIControlTest, TellsOpenListsAndLiveControls) {
    UiHarness h;
    SceneObject* d = h.Ui("Region", nullptr, {160, 40});
    d->AddComponent<engine::Image>();
    auto* dropdown = d->AddComponent<engine::Dropdown>();
    dropdown->AddOptions({"Europe", "Asia"});
    EXPECT_FALSE(UIControl::isOpen(*dropdown));
    dropdown->Show();
    EXPECT_TRUE(UIControl::isOpen(*dropdown));
    EXPECT_TRUE(UIControl::isActive(*d));
    // A control is live only if its canvas is too, even while its own object is active. The canvas
    // is enabled again before the object is switched off, so each false has a single cause.
    h.canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
    EXPECT_FALSE(UIControl::isActive(*d));
    h.canvas->GetComponent<engine::Canvas>()->SetEnabled(true);
    d->SetActive(false);
    EXPECT_FALSE(UIControl::isActive(*d));
}

TEST(GaugeParts, GaugesWithoutTheirChildrenAreSkipped) {
    UiHarness h;
    auto* s = h.Ui("Speed")->AddComponent<Speedometer>();
    // The top speed is zero here as well, so this call must get by without a usable scale as well
    // as without a needle.
    s->Apply(10.0f, 0.0f);
    auto* bar = h.Ui("Height")->AddComponent<HeightIndicator>();
    bar->Apply(10.0f, 100.0f);
    auto* medic = h.Ui("Medic")->AddComponent<UIMedic>();
    medic->UpdateUI(3);
    medic->MedicAdded(4);
    auto* ping = h.Ui("Ping")->AddComponent<Ping>();
    // Lets the gauges run their own frame updates without parts too, not only the direct calls.
    h.Frames(3);
    ping->ShowRoundTrip("eu", 10);
    // The parts stay empty instead of being created on demand, so code that uses them has to check
    // them first.
    EXPECT_FALSE(s->text);
    EXPECT_FALSE(bar->indicator);
    EXPECT_FALSE(medic->btn);
}

}  // namespace
}  // namespace game
