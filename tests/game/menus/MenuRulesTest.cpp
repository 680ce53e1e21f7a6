// The menus' small rules: name cleaning, percentages that never divide by zero, number texts,
// and the checks of what a save file names against the catalogue.
#include <gtest/gtest.h>

#include <cmath>

#include "../ui/UiHarness.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/data/UserInventory.h"
#include "game/menus/Catalogue.h"
#include "game/menus/Hangar.h"
#include "game/menus/MenuUtil.h"
#include "game/menus/PlayerCard.h"
#include "game/menus/SettingsPanel.h"

namespace game {
namespace {

using testing::Deref;

// Feeds small sets of inputs to the menus' helper functions and compares the results, mostly
// without a scene; the sweep test alone builds a World, because it measures placed meshes.
// TwoHelis supplies a catalogue and Owned the saved entries, which the repair test sets against
// each other. Each test makes its own data, so none depends on another having run.
TEST(MenuRules, NamesAreTrimmedCutAndRefusedWhenTooShort) {
    const struct {
        const char* typed;
        const char* stored;  // "" = refused
    } cases[] = {
        {"  ab  ", ""},
        {"  abc  ", "abc"},
        {"", ""},
        {"   ", ""},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"abcdefghijklmno pqrs", "abcdefghijklmno"},  // the 16th character was a space
        {"\tMaverick\n", "Maverick"},
        {"Ünïcødé Pilot", "Ünïcødé Pilot"},
        {"ДмитрийАлександрович", "ДмитрийАлександр"},  // 16 code points, not 16 bytes
        {"飞行员", "飞行员"},
    };
    for (const auto& c : cases) {
        // At most 16 and at least 3 characters, counted after trimming: "  ab  " leaves 2 and is
        // refused. The accented name takes more than 16 bytes but only 13 code points, so it stays
        // whole. After a cut the end is trimmed again, which is why one result has 15 letters.
        EXPECT_EQ(menu::CleanName(c.typed, 16, 3), c.stored) << c.typed;
    }
}

TEST(MenuRules, PercentOfAZeroTargetIsFullOrEmptyNeverNaN) {
    EXPECT_FLOAT_EQ(menu::Percent(150, 1500), 10.0f);
    EXPECT_FLOAT_EQ(menu::Percent(9, 10), 90.0f);
    // With a target of zero or below, a value above zero counts as full and zero as empty.
    EXPECT_FLOAT_EQ(menu::Percent(20, 0), 100.0f);
    EXPECT_FLOAT_EQ(menu::Percent(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(menu::Percent(5, -3), 100.0f);
    // 6000 of 5000 would be 120, so the result is capped at 100.
    EXPECT_FLOAT_EQ(menu::Percent(6000, 5000), 100.0f);
    EXPECT_FALSE(std::isnan(menu::Percent(NAN, 10)));
}

TEST(MenuRules, NumberTexts) {
    EXPECT_EQ(menu::PlainNumber(75), "75");
    // PlainNumber shows a fraction only when there is one, while SensitivityText keeps one decimal
    // even for 3. VolumeText puts the percent sign first.
    EXPECT_EQ(menu::PlainNumber(62.5f), "62.5");
    EXPECT_EQ(menu::PlainNumber(0), "0");
    EXPECT_EQ(SettingsPanel::VolumeText(0.75f), "%75");
    EXPECT_EQ(SettingsPanel::SensitivityText(3), "3.0");
    EXPECT_EQ(menu::Fixed(0.75f, 2), "0.75");
}

TEST(MenuRules, SkinNamesAreThePartAfterTheModel) {
    HangarAircraft a;
    // The name is the second part between underscores, in capitals: "wasp_forest_old" gives FOREST
    // and drops "old". Without an underscore the whole text is used.
    a.skins = {"heli_desert", "wasp_forest_old", "plain"};
    EXPECT_EQ(PnlAircraft::GetSkinNameList(a),
              (std::vector<std::string>{"DESERT", "FOREST", "PLAIN"}));
    EXPECT_EQ(a.CheckedSkin(2), 2);
    // Three skins have the indices 0 to 2, so 3 is the first one too high and falls back to 0.
    EXPECT_EQ(a.CheckedSkin(3), 0);
    EXPECT_EQ(a.CheckedSkin(-1), 0);
}

// The wasp comes first here but the falcon is owned first in the repair test, so that test tells
// the order of the inventory from that of the catalogue. The skin counts differ too: index 1 is
// valid for the wasp only.
std::vector<HangarAircraft> TwoHelis() {
    HangarAircraft wasp;
    wasp.id = "heli_wasp";
    wasp.skins = {"wasp_a", "wasp_b"};
    HangarAircraft falcon;
    falcon.id = "heli_falcon";
    falcon.skins = {"falcon_a"};
    return {wasp, falcon};
}

AircraftData Owned(const char* id, int skin = 0) {
    AircraftData d;
    d.id = id;
    d.skinId = skin;
    return d;
}

// A preview is only ever scaled down, to the size the lobby frames; small ones stay as built.
TEST(MenuRules, APreviewIsScaledDownToTheFramedSizeOnly) {
    // The scale is fit / sweep, at most 1: 10 / 12.5 = 0.8. A fit of zero, or a sweep of zero or
    // less, gives 1.
    const struct {
        float sweep, fit, scale;
    } cases[] = {{20, 10, 0.5f}, {12.5f, 10, 0.8f}, {10, 10, 1}, {6, 10, 1},
                 {20, 0, 1},     {0, 10, 1},        {-3, 10, 1}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PnlAircraft::FitScale(c.sweep, c.fit), c.scale)
            << c.sweep << " in " << c.fit;
    }
}

// The sweep is what a turning stand shows: the furthest drawn corner from its axis, both
// ways, whatever the stand's own placement; hidden parts do not count.
TEST(MenuRules, APreviewSweepsTwiceItsFurthestDrawnCornerFromTheStandsAxis) {
    engine::World world;
    engine::SceneObject& stand = Deref(world.CreateObject("Stand"));
    // Moved and turned on purpose: a sweep measured from the world's origin would come out far too
    // large.
    stand.transform().SetPosition({50, 3, -20});
    stand.transform().SetRotation(engine::Quaternion::Euler(0, 40, 0));
    engine::SceneObject& heli = Deref(world.CreateObject("heli", &stand.transform()));
    auto box = engine::Mesh::CreateBox();  // a unit cube about its origin
    auto part = [&](const char* name, engine::Vector3 at, engine::Vector3 size) {
        engine::SceneObject& o = Deref(world.CreateObject(name, &heli.transform()));
        o.transform().SetLocalPosition(at);
        // On a unit cube the scale is the size, half of it to each side of the centre: the tail at
        // z -5 with length 4 ends at -7.
        o.transform().SetLocalScale(size);
        o.AddComponent<engine::MeshRenderer>()->SetMesh(box);
        return &o;
    };
    part("cabin", {0, 1, 0}, {2, 2, 4});
    part("tail", {0, 1, -5}, {1, 1, 4});  // reaches 7 back, 0.5 aside
    engine::SceneObject* hidden = part("disc", {0, 3, 0}, {30, 0.1f, 30});
    hidden->SetActive(false);
    // Height does not count, only the distance from the vertical axis. The tail's corner is about
    // 7.02 away, so the sweep is about 14.04; the cabin's corners reach only 2.24.
    EXPECT_NEAR(PnlAircraft::SweepAcross(heli, stand.transform()), 2.0f * std::hypot(0.5f, 7.0f),
                1e-3f);
    // Once active, the disc sets the sweep at about 42.4, which shows that it was left out above
    // only for being inactive.
    hidden->SetActive(true);
    EXPECT_NEAR(PnlAircraft::SweepAcross(heli, stand.transform()), 2.0f * std::hypot(15.0f, 15.0f),
                1e-3f);
}

TEST(MenuRules, ASelectionTheCatalogueDoesNotKnowFallsBackToTheFirstOwnedAircraft) {
    const auto list = TwoHelis();
    UserInventory inv;
    inv.aircrafts = {Owned("heli_removed"), Owned("heli_falcon", 7), Owned("heli_wasp", 1)};
    inv.activeObjId = "heli_removed";
    // Repair returns whether it changed anything. The removed aircraft is passed over as a
    // fallback but stays in the list, so the falcon is still at index 1.
    EXPECT_TRUE(catalogue::Repair(inv, list));
    EXPECT_EQ(inv.activeObjId, "heli_falcon");
    EXPECT_EQ(inv.aircrafts[1].skinId, 0);  // skin 7 of one skin
    EXPECT_EQ(inv.aircrafts[2].skinId, 1);  // a known skin stays

    inv.activeObjId = "heli_tempest";  // in no list and not owned
    EXPECT_TRUE(catalogue::Repair(inv, list));
    EXPECT_EQ(inv.activeObjId, "heli_falcon");
    EXPECT_FALSE(catalogue::Repair(inv, list));  // nothing left to mend

    UserInventory nothingKnown;
    nothingKnown.aircrafts = {Owned("heli_removed")};
    nothingKnown.activeObjId = "heli_removed";
    // No owned aircraft is in the catalogue, so there is nothing to fall back to and the selection
    // is left as it was.
    EXPECT_FALSE(catalogue::Repair(nothingKnown, list));
    EXPECT_EQ(nothingKnown.activeObjId, "heli_removed");
}

TEST(MenuRules, LevelAndRankTablesFallBackToTheirLastEntry) {
    const std::vector<LevelInfo> levels = {{1, 4, 1500}, {5, 9, 3000}};
    EXPECT_EQ(catalogue::GetLevelInfo(levels, 3)->targetPoints, 1500);
    // Level 120 lies past the last range, 5 to 9, and gets that range's entry; an empty table has
    // no last entry and gives null.
    EXPECT_EQ(catalogue::GetLevelInfo(levels, 120)->targetPoints, 3000);
    EXPECT_EQ(catalogue::GetLevelInfo({}, 3), nullptr);
    std::vector<RankInfo> ranks(2);
    ranks[0].name = "Cadet";
    ranks[0].maxPoints = 599;
    ranks[1].name = "Pilot";
    ranks[1].minPoints = 600;
    ranks[1].maxPoints = 999;
    // 600 is Pilot's lower bound, which belongs to the rank.
    EXPECT_EQ(catalogue::GetRankInfo(ranks, 600)->name, "Pilot");
    EXPECT_EQ(catalogue::GetRankInfo(ranks, 4000)->name, "Pilot");
    EXPECT_EQ(catalogue::GetRankInfo({}, 4000), nullptr);
    EXPECT_EQ(ModeName(GameMode::HeliRun), "HeliRun");
}

}  // namespace
}  // namespace game
