// The boot and lobby scenes headless: profile creation, the hangar and shop, buying, repair,
// the player card, statistics, settings and starting a match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "LobbyHarness.h"
#include "engine/render/RenderComponents.h"
#include "game/aircraft/Aim.h"
#include "game/data/DataFile.h"
#include "game/data/Settings.h"
#include "game/menus/Hangar.h"
#include "game/menus/MenuInit.h"
#include "game/menus/MenuUtil.h"
#include "game/menus/PlayerCard.h"
#include "game/menus/SettingsPanel.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/GridControl.h"

namespace game {
namespace {

using testing::LobbyHarness;

// Turns a pointer the test cannot go on without into a reference. On null there is nothing to
// refer to, and gtest's ASSERT macros only fit functions returning void, so it records a failure
// and aborts, which ends the whole test process and not just the current test. The failure names
// this helper's line, not the caller's.
template <class T>
T& Must(T* p) {
    if (p == nullptr) {
        ADD_FAILURE() << "an expected object is missing";
        std::abort();
    }
    return *p;
}
// Unwraps the static active handles and leaves the null check to the pointer overload, so a panel
// whose scene is not loaded ends the run here.
template <class T>
T& Must(const engine::Active<T>& a) {
    return Must(a.get());
}

// Gives the dialog's text only while it is showing, so comparing it with a message also proves
// that the dialog is open. No dialog, a closed one and one without a label all give the empty
// string.
std::string DialogText() {
    DialogBox* d = DialogBox::active();
    return d != nullptr && DialogBox::isShowing() && d->text.get() != nullptr ? d->text.get()->text
                                                                              : std::string();
}

// Fires the button's handlers directly, without a pointer event passing through input and widgets.
// The path is relative to root. The ASSERT leaves only this helper, so the calling test carries on
// after a missing button.
void Click(engine::SceneObject& root, std::string_view path) {
    auto* b = menu::FindComponent<engine::Button>(root, path);
    ASSERT_NE(b, nullptr) << path;
    b->onClick.Invoke();
}

// A harness past the profile screen: a profile of the given level and coins, in the lobby.
class Lobby : public ::testing::Test {
protected:
    // Writes all three records to their save files before booting, because Boot reads the profile
    // back from disk. firstGame is cleared so that starting a match does not stop at the controls
    // help; a test that wants the help sets it again afterwards. A failed ASSERT here returns to
    // the test, which still continues.
    void Enter(std::int32_t level = 1, std::int32_t coin = 10000, bool damaged = false) {
        h.profile.user = User::Create("Maverick", "none", coin, level);
        h.profile.user->firstGame = false;
        h.profile.SaveUser();
        h.profile.stats = UserStats::Create();
        h.profile.SaveStats();
        h.profile.inventory = UserInventory::Create({"heli_wasp"});
        h.profile.inventory->SetDamage("heli_wasp", damaged);
        h.profile.SaveInventory();
        h.Boot();
        ASSERT_TRUE(h.InScene("lobby"));
        h.Frames(2);
    }
    // Looks the root up on each call, so it stays right after the lobby is loaded again. The lobby
    // scene must be loaded: only the root is checked, not the scene.
    engine::SceneObject& LobbyRoot() { return Must(h.world.FindScene("lobby")->FindRoot("Lobby")); }
    // The panel must exist, but the slot may be null when nothing is selected, so a test checks
    // the result before using it.
    SlotAircraft* Selected() { return Must(PnlAircrafts::active).activeSlot.get(); }

    // gtest builds a new fixture for each test, so each one gets its own world and scratch
    // directory, and the harness resets the menus' statics around it.
    LobbyHarness h;
};

// Covers the whole path of a new player: refused name, accepted name, the files written, the
// loading animation and the lobby.
TEST_F(Lobby, AFirstRunCreatesTheProfileAfterANameOfThreeLetters) {
    h.Boot();
    ASSERT_TRUE(h.InScene("boot"));
    MenuInit& boot = Must(MenuInit::active);
    ASSERT_TRUE(boot.object().activeInHierarchy());
    auto& field = Must(boot.playerName.get());
    // Six characters as typed but two once the spaces are trimmed, so the minimum of three refuses
    // it.
    field.SetText("  ab  ");
    boot.Click_Next();
    EXPECT_EQ(Must(boot.infoPlayerName.get()).text, "Enter player name (Min 3 characters)");
    // A refused name must leave no user file, or the next boot would find a player.
    EXPECT_FALSE(DataFile::Exists("user"));
    // Three letters after trimming, though five bytes in UTF-8. The name must be stored without
    // the spaces and with its accented letters whole.
    field.SetText("  Ünï  ");
    boot.Click_Next();
    EXPECT_EQ(Must(boot.infoPlayerName.get()).text, "");
    ASSERT_TRUE(h.profile.user);
    EXPECT_EQ(h.profile.user->name, "Ünï");
    EXPECT_EQ(h.profile.user->serverRegion, "none");
    EXPECT_TRUE(h.profile.user->firstGame);
    EXPECT_EQ(h.profile.user->coin, 10000);
    EXPECT_EQ(h.profile.user->levelPoints, 0);
    for (const char* f : {"user", "stats", "inventory", "settings"}) {
        EXPECT_TRUE(DataFile::Exists(f)) << f;
    }
    // 30 frames are 0.5 s, well inside the animation. The 1.5 s that follow bring the total to
    // about 2 s, past its end.
    h.Frames(30);
    EXPECT_FALSE(h.InScene("lobby"));  // the loading animation shows for 1.5 s first
    h.Seconds(1.5f);
    EXPECT_TRUE(h.InScene("lobby"));
    EXPECT_EQ(h.profile.inventory->activeObjId, "heli_wasp");
}

// Only the user file is written here, so the boot has to make the stats and an inventory holding
// the starting heli_wasp, while the saved 500 coins must survive.
TEST_F(Lobby, AValidProfileGoesStraightToTheLobbyAndMissingRecordsAreRecreated) {
    h.profile.user = User::Create("Iceman", "eu", 500, 4);
    h.profile.SaveUser();
    h.Boot();
    EXPECT_TRUE(h.InScene("lobby"));
    EXPECT_TRUE(DataFile::Exists("stats"));
    ASSERT_TRUE(h.profile.inventory);
    ASSERT_EQ(h.profile.inventory->aircrafts.size(), 1u);
    EXPECT_EQ(h.profile.inventory->aircrafts[0].id, "heli_wasp");
    h.Frames(2);
    EXPECT_EQ(menu::GetText(LobbyRoot(), "User/coin/value"), "500");
}

// The unreadable file is moved to the same path with ".damaged" added, so a new profile can be
// saved under the old name without overwriting what was there.
TEST_F(Lobby, ADamagedProfileIsKeptBesideAndTheProfileScreenShows) {
    const std::string path = DataFile::GetPath("user");
    std::ofstream(path, std::ios::binary) << "not a save file";
    h.Boot();
    EXPECT_FALSE(h.InScene("lobby"));
    EXPECT_TRUE(Must(MenuInit::active).object().activeInHierarchy());
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Lobby, AProfileOfAnotherDeviceShowsTheProfileScreen) {
    h.profile.user = User::Create("Goose", "none", 10000, 1);
    // Replaces the id given by User::Create. The file itself reads well, so the id alone is what
    // sends the player to the profile screen.
    h.profile.user->id = "another-device";
    h.profile.SaveUser();
    h.Boot();
    EXPECT_FALSE(h.InScene("lobby"));
    EXPECT_TRUE(Must(MenuInit::active).object().activeInHierarchy());
}

// A world the program gave no profile (a boot scene loaded on its own) shows the profile screen,
// and Next only reports that there is nowhere to keep the player.
TEST_F(Lobby, ABootWithoutAProfileShowsTheScreenAndNextKeepsNothing) {
    // Must come before the scene loads. The test loads build index 0 itself instead of calling
    // Boot, which would read the save files into the harness's profile first.
    h.world.Set<Profile>(nullptr);
    test::LogCapture log;
    h.world.LoadScene(0);
    h.Frames(3);
    MenuInit& boot = Must(MenuInit::active);
    EXPECT_TRUE(boot.object().activeInHierarchy());
    Must(boot.playerName.get()).SetText("Maverick");
    boot.Click_Next();
    // Longer than the 1.5 s loading animation, so a lobby that was merely on its way would have
    // appeared by now.
    h.Seconds(2.0f);
    EXPECT_FALSE(h.InScene("lobby"));
    EXPECT_FALSE(DataFile::Exists("user"));
    EXPECT_NE(log.text().find("no profile to create the player in"), std::string::npos);
}

// Checks the hangar's first view: the Play page, the owned aircraft selected, and its figures on
// the preview. The model part accepts either outcome, a real model with meshes or a message naming
// the missing one.
TEST_F(Lobby, TheHangarShowsTheOwnedAircraftOnItsStand) {
    Enter();
    PnlAircraft& preview = Must(PnlAircraft::active);
    EXPECT_EQ(PnlTop::activeMenuId(), 0);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->aircraft().id, "heli_wasp");
    EXPECT_EQ(menu::GetText(preview.object(), "name/value"), "Wasp");
    EXPECT_EQ(menu::GetText(preview.object(), "cost/value"), "150");
    EXPECT_EQ(menu::GetText(preview.object(), "speed/value"), "64");
    EXPECT_EQ(preview.previewName(), "heli_wasp");
    // The generated helicopter stands in until the flying template exists; never a fake.
    if (preview.previewSource().empty()) {
        EXPECT_TRUE(menu::IsActive(preview.object(), "missing"));
        EXPECT_NE(menu::GetText(preview.object(), "missing").find("Characters/heli_wasp"),
                  std::string::npos);
    } else {
        ASSERT_NE(preview.aircraft.get(), nullptr);
        EXPECT_FALSE(
            preview.aircraft.get()->GetComponentsInChildren<engine::MeshRenderer>(true).empty());
    }
    // Skins wrap both ways and are kept in the live inventory on the hangar page.
    preview.Click_PreviousSkin();
    // Stepping back from skin 0 lands on 2, and the step forward from 2 gives 0 again, so this
    // aircraft's skins run from 0 to 2.
    EXPECT_EQ(preview.skin(), 2);
    EXPECT_EQ(h.profile.inventory->GetData("heli_wasp")->skinId, 2);
    preview.Click_NextSkin();
    EXPECT_EQ(preview.skin(), 0);
}

// The player holds exactly the Falcon's price of 15,000 but is level 2, so the first refusal can
// only come from the level.
TEST_F(Lobby, BuyingChecksLevelBeforeCoinsAndSavesAtOnce) {
    Enter(2, 15000);
    PnlTop& top = Must(PnlTop::active);
    top.Click_Shop();
    h.Frames(1);
    // Read after a frame on the new page. The shop lists four aircraft while the hangar lists only
    // owned ones, so the slots are fetched again after going back to Play.
    std::vector<SlotAircraft*> slots = Must(PnlAircrafts::active).slots();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0]->status, SalesStatus::Purchased);
    EXPECT_EQ(slots[1]->status, SalesStatus::Locked);
    Must(PnlAircrafts::active).SelectSlot(slots[1]);
    Must(MenuShop::active).Click_Buy();
    EXPECT_EQ(DialogText(), "Your level is not enough!");
    DialogBox::Close();
    // Skins changed on the shop page leave the inventory alone.
    Must(PnlAircraft::active).Click_NextSkin();
    EXPECT_EQ(h.profile.inventory->GetData("heli_falcon"), nullptr);

    // Changed on the live record with the same slot still selected: the next click must judge the
    // level afresh.
    h.profile.user->level = 3;
    Must(MenuShop::active).Click_Buy();
    EXPECT_EQ(DialogText(), "Heli : Falcon\nPrice : 15,000 HC");
    // Confirms the purchase. No frame runs before the checks, so the coins (15,000 - 15,000 = 0)
    // and the new aircraft must reach both files within this call.
    DialogBox::Button1_OnClick();
    EXPECT_EQ(h.profile.user->coin, 0);
    EXPECT_EQ(DataFile::Load<User>("user")->coin, 0);
    ASSERT_NE(DataFile::Load<UserInventory>("inventory")->aircrafts.size(), 1u);
    EXPECT_EQ(slots[1]->status, SalesStatus::Purchased);
    EXPECT_EQ(h.profile.inventory->activeObjId, "heli_wasp");  // buying is not selecting
    // Buying an owned aircraft again only tells the player so and offers no second purchase.
    Must(MenuShop::active).Click_Buy();
    EXPECT_EQ(DialogText(), "Purchased!");
    DialogBox::Close();

    top.Click_Play();
    h.Frames(1);
    slots = Must(PnlAircrafts::active).slots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1]->aircraft().id, "heli_falcon");
    slots[1]->OnPointerClick({});
    EXPECT_EQ(h.profile.inventory->activeObjId, "heli_falcon");
    EXPECT_EQ(Must(PnlAircraft::active).previewName(), "heli_falcon");
}

// The card's coin counter follows the profile, whoever changed it: a credit made outside the
// hangar shows (and pops) the next frame, a purchase too, and a frame without a change leaves it.
TEST_F(Lobby, TheCoinCounterFollowsEveryChangeOfTheProfile) {
    // The numbers meet exactly: 500 plus the credit of 14,500 is the Falcon's 15,000, and level 3
    // is enough to buy it, so the purchase at the end brings the counter to 0.
    Enter(3, 500);
    engine::Graphic& counter =
        Must(menu::FindComponent<engine::Graphic>(LobbyRoot(), "User/coin/value"));
    // Gives the counter time to rest at full scale, so that the smaller scale measured later
    // belongs to the credit.
    h.Seconds(1.0f);
    ASSERT_FLOAT_EQ(counter.transform().localScale().x, 1.0f);
    ASSERT_TRUE(h.profile.Credit(14500));
    EXPECT_EQ(menu::GetText(LobbyRoot(), "User/coin/value"), "500") << "not before the frame";
    h.Frames(1);
    EXPECT_EQ(menu::GetText(LobbyRoot(), "User/coin/value"), "15,000");
    EXPECT_LT(counter.transform().localScale().x, 1.0f) << "it pops";
    // Back at full scale after a second, which a pop restarted by frames without a change would
    // not allow.
    h.Seconds(1.0f);
    EXPECT_FLOAT_EQ(counter.transform().localScale().x, 1.0f) << "once";

    Must(PnlTop::active).Click_Shop();
    h.Frames(1);
    Must(PnlAircrafts::active).SelectSlot(Must(PnlAircrafts::active).slots()[1]);
    Must(MenuShop::active).Click_Buy();
    DialogBox::Button1_OnClick();
    h.Frames(1);
    EXPECT_EQ(menu::GetText(LobbyRoot(), "User/coin/value"), "0");
}

// Level points credited while the card shows move its bar; the next lobby's card starts its bar
// where this one left it.
TEST_F(Lobby, TheLevelBarFollowsACreditAndTheNextLobbyStartsItThere) {
    Enter(1, 0);
    // Finds the bar anew on each call, because loading the lobby again replaces the object.
    auto bar = [this] {
        return Must(menu::FindComponent<BarController>(LobbyRoot(), "User/level/bar")).percent();
    };
    // The bar moves over time, so each reading waits for it to settle and allows half a percent.
    h.Seconds(2.0f);
    EXPECT_NEAR(bar(), 0.0f, 0.5f);
    ASSERT_TRUE(h.profile.Credit(750));  // half of level 1's 1500
    h.Seconds(3.0f);
    EXPECT_NEAR(bar(), 50.0f, 0.5f);
    // Build index 1 is the lobby. Three frames are only 0.05 s, so a reading near 50 shows where
    // the bar started, not where it was heading.
    h.world.LoadScene(1);
    h.Frames(3);
    EXPECT_NEAR(bar(), 50.0f, 0.5f) << "not from empty nor full";
}

// A selection or skin changed in the hangar is saved with the next inventory save, never by
// leaving the lobby or closing the game.
TEST_F(Lobby, LeavingTheLobbyDoesNotSaveTheInventory) {
    Enter();
    const std::vector<std::uint8_t> saved = test::ReadBytes(DataFile::GetPath("inventory"));
    Must(PnlAircraft::active).Click_NextSkin();
    // Proves that the skin did change in memory; without this the equal files below would say
    // nothing.
    ASSERT_EQ(h.profile.inventory->GetData("heli_wasp")->skinId, 1);
    h.world.UnloadScene(*h.world.FindScene("lobby"));
    h.Frames(2);
    ASSERT_FALSE(PnlAircrafts::active);
    EXPECT_EQ(test::ReadBytes(DataFile::GetPath("inventory")), saved);
}

// Level 20 rules out a refusal for the level, so the fourth aircraft is refused for its price
// alone and the 100 coins stay.
TEST_F(Lobby, TooFewCoinsOnlyShowTheDialog) {
    Enter(20, 100);
    Must(PnlTop::active).Click_Shop();
    h.Frames(1);
    Must(PnlAircrafts::active).SelectSlot(Must(PnlAircrafts::active).slots()[3]);
    Must(MenuShop::active).Click_Buy();
    EXPECT_EQ(DialogText(), "Your coin is not enough!");
    EXPECT_EQ(h.profile.user->coin, 100);
}

// The balance equals the repair's 150 coins. They are still there right after the click, and the
// cost, the mended aircraft and both save files change together once the bar has run.
TEST_F(Lobby, ACoinRepairTakesTheCostWhenTheBarEnds) {
    Enter(1, 150, true);
    MenuPlay& play = Must(MenuPlay::active);
    EXPECT_TRUE(menu::IsActive(play.object(), "btn_repair"));
    EXPECT_FALSE(menu::IsActive(play.object(), "pnl_start"));
    PnlAircraft& preview = Must(PnlAircraft::active);
    EXPECT_TRUE(preview.damaged());
    const bool hasModel = preview.aircraft.get() != nullptr;
    // Smoke shows only when there is a model to smoke from, so the expected value follows whether
    // the preview found one.
    EXPECT_EQ(Must(preview.smoke.get()).activeSelf(), hasModel);
    Click(play.object(), "btn_repair");
    MenuRepair& repair = Must(MenuRepair::active);
    EXPECT_TRUE(repair.visibility());
    EXPECT_EQ(menu::GetText(repair.object(), "btn_spendCoin/text"), "150 HC");
    repair.Click_SpendCoin();
    EXPECT_EQ(h.profile.user->coin, 150);  // nothing taken yet
    h.Seconds(3.2f);
    EXPECT_EQ(h.profile.user->coin, 0);
    EXPECT_EQ(DataFile::Load<User>("user")->coin, 0);
    EXPECT_FALSE(DataFile::Load<UserInventory>("inventory")->aircrafts[0].damaged);
    EXPECT_FALSE(menu::IsActive(play.object(), "btn_repair"));
    EXPECT_TRUE(menu::IsActive(play.object(), "pnl_start"));
    EXPECT_FALSE(Selected()->damaged);
    EXPECT_FALSE(preview.damaged());
    EXPECT_FALSE(Must(preview.smoke.get()).activeSelf());
}

// Coins that run short while the repair bar runs leave the aircraft damaged and the balance
// whole, instead of taking the cost anyway into a negative balance.
TEST_F(Lobby, ACoinRepairWhoseCoinsRanShortMeanwhileTakesNothing) {
    Enter(1, 150, true);
    Click(Must(MenuPlay::active).object(), "btn_repair");
    Must(MenuRepair::active).Click_SpendCoin();
    // Drops the balance from 150 to 50 while the bar runs, below the cost of 150.
    ASSERT_TRUE(h.profile.Spend(100));
    // Read after the spending, so a later difference could only come from the end of the repair.
    const std::vector<std::uint8_t> saved = test::ReadBytes(DataFile::GetPath("user"));
    h.Seconds(3.2f);
    EXPECT_EQ(h.profile.user->coin, 50);
    EXPECT_EQ(test::ReadBytes(DataFile::GetPath("user")), saved);
    EXPECT_TRUE(h.profile.inventory->GetData("heli_wasp")->damaged);
    EXPECT_TRUE(DataFile::Load<UserInventory>("inventory")->aircrafts[0].damaged);
    EXPECT_EQ(DialogText(), "Not enough Coin! Watch video.");
    EXPECT_TRUE(menu::IsActive(Must(MenuPlay::active).object(), "btn_repair"));
}

// 100 coins are short of the 150 needed, which leaves the video as the way to repair.
TEST_F(Lobby, AVideoRepairHeadlessFailsAtOnceAndStillRepairsWithoutCoins) {
    Enter(1, 100, true);
    Must(MenuPlay::active).Click_Repair();
    MenuRepair& repair = Must(MenuRepair::active);
    repair.Click_SpendCoin();
    EXPECT_EQ(DialogText(), "Not enough Coin! Watch video.");
    DialogBox::Close();
    repair.Click_WatchVideo();  // no window: the clip fails at once, the repair starts
    EXPECT_TRUE(repair.isRepairing());
    // The two waits bracket the end of the repair: still damaged after 7.5 s, mended by about 8.2
    // s. That is longer than the coin repair, which is done within 3.2 s.
    h.Seconds(7.5f);
    EXPECT_TRUE(h.profile.inventory->GetData("heli_wasp")->damaged);
    h.Seconds(0.7f);
    EXPECT_FALSE(h.profile.inventory->GetData("heli_wasp")->damaged);
    EXPECT_EQ(h.profile.user->coin, 100);
}

// Going from level 3 to 4 uses 1,500 points, so 1,650 leave 150. The card does this as it shows,
// and the new level is saved.
TEST_F(Lobby, TheCardLevelsUpOncePerRefreshAndShowsTheName) {
    h.profile.user = User::Create("Jester", "none", 0, 3);
    h.profile.user->levelPoints = 1650;
    h.profile.SaveUser();
    h.profile.stats = UserStats::Create();
    h.profile.SaveStats();
    h.Boot();
    h.Frames(2);
    EXPECT_EQ(h.profile.user->level, 4);
    EXPECT_EQ(h.profile.user->levelPoints, 150);
    EXPECT_EQ(DataFile::Load<User>("user")->level, 4);
    EXPECT_EQ(menu::GetText(LobbyRoot(), "User/level/icon/value"), "4");
    PnlUser& card = Must(PnlUser::active);
    auto& name = Must(menu::FindComponent<engine::InputField>(card.object(), "name"));
    EXPECT_EQ(name.text, "Jester");
    // One letter after trimming: the card refuses it and puts the old name back in the field.
    name.SetText("  x  ");
    card.OnPlayerNameChanged();
    EXPECT_EQ(name.text, "Jester");
    // Twenty characters, of which the first fifteen are saved, with no space left at the end.
    name.SetText("abcdefghijklmno pqrs");
    card.OnPlayerNameChanged();
    EXPECT_EQ(DataFile::Load<User>("user")->name, "abcdefghijklmno");
}

// Level and points both start at the largest 32-bit value, so there are points for a further level
// but no number for it. The level must stay, in memory and on disk, and the points must not turn
// negative.
TEST_F(Lobby, TheCardKeepsATopLevelInsteadOfWrappingIt) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    h.profile.user = User::Create("Jester", "none", kTop, kTop);
    h.profile.user->levelPoints = kTop;
    h.profile.SaveUser();
    h.profile.stats = UserStats::Create();
    h.profile.SaveStats();
    h.Boot();
    h.Frames(2);
    EXPECT_EQ(h.profile.user->level, kTop);
    EXPECT_GE(h.profile.user->levelPoints, 0);
    EXPECT_EQ(DataFile::Load<User>("user")->level, kTop);
}

// Nine matches show progress towards ten (9 / 10, a bar at 90) under the first rank. The tenth
// switches the panel to a real rank with its score range.
TEST_F(Lobby, StatsShowTheFirstRankUntilTenMatchesAndTheHighScoreForHeliRun) {
    Enter();
    for (int i = 0; i < 9; ++i) {
        h.profile.stats->AddMatch(GameMode::Solo, i % 3 == 0, 2, 1200);
    }
    Must(PnlTop::active).Click_Stats();
    MenuStats& stats = Must(MenuStats::active);
    // Opening the Stats page takes the preview model away.
    EXPECT_EQ(PnlAircraft::active->aircraft.get(), nullptr);
    PnlRank& rank = Must(PnlRank::active);
    EXPECT_EQ(Must(rank.rankStatus.get()).text, "9 / 10");
    EXPECT_EQ(Must(rank.rankName.get()).text, "CADET");
    EXPECT_FLOAT_EQ(Must(rank.rankBar.get()).percent(), 90.0f);
    EXPECT_EQ(menu::GetText(rank.object(), "title"), "Solo Rank");
    h.profile.stats->AddMatch(GameMode::Solo, true, 2, 1200);
    // The match was added straight to the record, so the page has to be refreshed by hand.
    stats.UpdateUI();
    EXPECT_EQ(Must(rank.rankName.get()).text, "FLIGHT OFFICER");
    EXPECT_EQ(Must(rank.rankStatus.get()).text, "1,200 / 1,399");
    GridControl& grid = Must(Must(PnlStats::active).grid.get());
    ASSERT_EQ(grid.rows.size(), 2u);
    // Choosing HeliRun swaps the rank panel for the high score panel.
    Must(stats.dropdown.get()).SetValue(2);
    EXPECT_FALSE(rank.object().activeSelf());
    EXPECT_TRUE(Must(PnlHighScore::active).object().activeSelf());
    EXPECT_EQ(Must(Must(PnlHighScore::active).grid.get()).rows.size(), 1u);
}

TEST_F(Lobby, SettingsEditTheRecordOnlyOnApply) {
    // Gives the test a settings record to edit. It has to be saved before Enter, whose boot reads
    // the files again.
    h.profile.LoadSettings();
    h.profile.settings->targetFrameRate = 45;
    h.profile.SaveSettings();
    Enter();
    SettingsPanel& panel = Must(SettingsPanel::active);
    EXPECT_FALSE(panel.isOpen());
    Click(LobbyRoot(), "Top/btn_settings");
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(Must(panel.frameRate.get()).value, 2);  // 45 shows as 60
    Must(panel.soundVolume.get()).SetValue(0.25f);
    EXPECT_EQ(menu::GetText(Must(panel.soundVolume.get()).object(), "Value"), "%25");
    panel.Color_OnClick(3);
    // Checked before Apply: the slider and its label have moved, but the record must not have.
    EXPECT_NE(h.profile.settings->soundVolume, 0.25f);
    panel.Apply_OnClick();
    EXPECT_FALSE(panel.isOpen());
    const auto saved = DataFile::Load<Settings>("settings");
    EXPECT_EQ(saved->targetFrameRate, 60);
    EXPECT_FLOAT_EQ(saved->soundVolume, 0.25f);
    EXPECT_EQ(saved->crosshairColor, 3);
    // Reset, then close: the next opening shows the saved values again.
    panel.Show();
    panel.Reset_OnClick();
    panel.Close();
    panel.Show();
    EXPECT_FLOAT_EQ(Must(panel.soundVolume.get()).value, 0.25f);
}

// Picking a swatch gives the crosshair the colour the swatch shows.
TEST_F(Lobby, EachCrosshairSwatchShowsTheColourItGivesTheCrosshair) {
    h.profile.LoadSettings();
    Enter();
    const SettingsPanel& panel = Must(SettingsPanel::active);
    // Checked before the loop, which would otherwise pass with swatches missing. Each index is
    // then compared with the aim code's own colour, so reordering either list alone fails.
    ASSERT_EQ(panel.crosshairColors.size(), 5u);
    for (std::size_t i = 0; i < panel.crosshairColors.size(); ++i) {
        engine::Color wanted;
        ASSERT_TRUE(Aim::ColorOf(static_cast<std::int32_t>(i), wanted));
        EXPECT_EQ(Must(panel.crosshairColors[i].get()).color, wanted) << "swatch " << i;
    }
}

TEST_F(Lobby, EnterAndEscapeWorkOnTheTopScreen) {
    Enter();
    SettingsPanel& panel = Must(SettingsPanel::active);
    panel.Show();
    Must(panel.soundVolume.get()).SetValue(0.5f);
    // Escape closes without saving; Enter applies.
    MenuKeys* pk = nullptr;
    // Searches the roots of all loaded scenes, so the test does not depend on which scene holds
    // the key handler.
    for (engine::Scene* s : h.world.scenes()) {
        for (engine::SceneObject* r : s->roots()) {
            if (auto* found = r->GetComponentInChildren<MenuKeys>(true)) {
                pk = found;
            }
        }
    }
    MenuKeys& live = Must(pk);
    // Press takes true for Enter and false for Escape, and returns whether something used the key.
    EXPECT_TRUE(live.Press(false));
    EXPECT_FALSE(panel.isOpen());
    EXPECT_NE(DataFile::Load<Settings>("settings")->soundVolume, 0.5f);
    panel.Show();
    Must(panel.soundVolume.get()).SetValue(0.5f);
    EXPECT_TRUE(live.Press(true));
    EXPECT_FLOAT_EQ(DataFile::Load<Settings>("settings")->soundVolume, 0.5f);
    // A dialog takes the keys first: Escape answers Cancel.
    int answer = 0;
    // Escape picks the dialog's way out: button 2 when there is a Cancel, button 1 when Ok is the
    // only choice.
    DialogBox::Show("Sure?", DialogButton::OkCancel, [&](int b) { answer = b; });
    EXPECT_TRUE(live.Press(false));
    EXPECT_EQ(answer, 2);
    DialogBox::Show("Done", DialogButton::Ok, [&](int b) { answer = b; });
    EXPECT_TRUE(live.Press(false));
    EXPECT_EQ(answer, 1);
    // Escape leaves the Shop and Stats pages for Play.
    Must(PnlTop::active).Click_Shop();
    EXPECT_TRUE(live.Press(false));
    EXPECT_EQ(PnlTop::activeMenuId(), 0);
    // Nothing is open on the Play page, so Escape goes unused.
    EXPECT_FALSE(live.Press(false));
}

// Holds whichever maps exist: a mode's button must be enabled exactly when it gives no reason
// against it.
TEST_F(Lobby, AModeWhoseMapIsNotBuiltIsDisabledWithItsReason) {
    Enter();
    MenuPlay& play = Must(MenuPlay::active);
    NetworkLobby& lobby = Must(NetworkLobby::active);
    EXPECT_EQ(MenuPlay::GameName(play.gameMode()), "Solo War");
    play.Click_ShowModes();
    for (const char* mode : {"Training", "Solo", "Team", "HeliRun"}) {
        engine::SceneObject& button =
            Must(menu::Find(play.object(), std::string("btn_mode_") + mode));
        const std::string reason = menu::GetText(button, "reason");
        const bool enabled = Must(button.GetComponent<engine::Button>()).interactable;
        EXPECT_EQ(enabled, reason.empty()) << mode;
        if (!enabled) {
            // Finding the text at position 0 makes this a prefix check; the map's name after it
            // differs by mode.
            EXPECT_EQ(reason.rfind("Map not built yet: map_", 0), 0u) << reason;
        }
    }
    // Runs only while Training's map is missing. It calls StartGame directly, so the refusal must
    // come from the lobby itself and not just from the disabled button.
    if (!lobby.UnavailableReason(GameMode::Training).empty()) {
        play.SetGameMode(GameMode::Training);
        lobby.StartGame();
        EXPECT_EQ(DialogText(), "Training can't start.\nMap not built yet: map_valley");
        EXPECT_TRUE(h.InScene("lobby"));
    }
}

TEST_F(Lobby, AMapOutsideTheCatalogueIsRefused) {
    Enter();
    NetworkLobby& lobby = Must(NetworkLobby::active);
    lobby.LoadGame("showcase");  // a scene that exists, but no mode plays it
    EXPECT_EQ(DialogText(), "Map \"showcase\" is not in the games catalogue.");
    // Leaves time for a scene load, had one been requested, to show up.
    h.Frames(2);
    EXPECT_TRUE(h.InScene("lobby"));
    EXPECT_FALSE(h.InScene("showcase"));
}

TEST_F(Lobby, StartingAnOfflineModeLoadsItsMapAfterTheLoadingScreens) {
    Enter();
    NetworkLobby& lobby = Must(NetworkLobby::active);
    // Puts sample_map in place of the catalogue, so the test does not need Training's own map.
    lobby.games = {GameInfo{1, {GameMode::Training}, {"sample_map"}}};
    MenuPlay& play = Must(MenuPlay::active);
    // Enter cleared this flag; setting it again brings up the controls help, whose own start
    // button clears it and lets the match begin.
    h.profile.user->firstGame = true;
    play.SetGameMode(GameMode::Training);
    play.Click_Start();  // the first start of a profile shows the controls help
    EXPECT_TRUE(Must(play.pnlKeybinds.get()).activeSelf());
    EXPECT_FALSE(h.InScene("sample_map"));
    Click(play.object(), "btn_keybinds_start");
    EXPECT_FALSE(h.profile.user->firstGame);
    // The two loading screens take 1.25 s and 2 s; the extra 0.1 s is margin for the scene change.
    h.Seconds(1.25f + 2.0f + 0.1f);
    EXPECT_TRUE(h.InScene("sample_map"));
    EXPECT_FALSE(h.InScene("lobby"));
    EXPECT_EQ(Game::gameMode(), GameMode::Training);
    EXPECT_EQ(Game::heliName(), "heli_wasp");
    EXPECT_FALSE(DataFile::Load<User>("user")->firstGame);  // saved before the map loads
}

}  // namespace
}  // namespace game
