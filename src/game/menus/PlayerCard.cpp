/*
 * Draws the player's profile in the menus: the card with name, coins and level, and the statistics
 * page. PnlUser draws everything in Start and then compares the profile's revision with the one it
 * last showed, redrawing when they differ. MenuStats turns its dropdown into a game mode and
 * passes it to the rank and statistics panels, or shows the high score panel for HeliRun. It
 * reaches these panels through their static active pointers, which each sets in Awake and clears
 * in OnDestroy. The data is fetched from the Profile on each refresh, so the panels keep no copies
 * of it.
 */
#include "game/menus/PlayerCard.h"

#include "game/core/Utils.h"
#include "game/data/Profile.h"
#include "game/effects/SoundManager.h"
#include "game/menus/MenuUtil.h"
#include "game/ui/BarController.h"
#include "game/ui/GridControl.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

void Pop(engine::Graphic* g) {
    if (g == nullptr) {
        return;
    }
    UIManager::SetScale(g, 0.2f);
    // The second scaling starts from the callback of the first, by which time the graphic may be
    // gone; the Ref is asked again there instead of trusting the raw pointer.
    engine::Ref<engine::Graphic> ref(g);
    UIManager::Scale(g, 4.0f, 1.5f, [ref] {
        if (engine::Graphic* again = ref.get()) {
            UIManager::Scale(again, 4.0f, 1.0f);
        }
    });
}

UserStats* StatsOf(const engine::Component& c) {
    Profile* profile = Profile::Of(c);
    return profile != nullptr ? profile->stats.get() : nullptr;
}

// Gives a copy of the mode's record, or a fresh record for that mode when there is no profile, no
// stats or no entry, so the panels can draw without null checks.
GameStatsData StatsOf(const engine::Component& c, GameMode mode) {
    if (UserStats* stats = StatsOf(c)) {
        if (GameStatsData* g = stats->GetGame(mode)) {
            return *g;
        }
    }
    return GameStatsData(mode);
}

}  // namespace

std::string ModeName(GameMode mode) {
    switch (mode) {
        case GameMode::Training:
            return "Training";
        case GameMode::HeliRun:
            return "HeliRun";
        case GameMode::Solo:
            return "Solo";
        case GameMode::Team:
            return "Team";
        default:
            return "None";
    }
}

// --- PnlUser -----------------------------------------------------------------------------------

void PnlUser::DescribeFields(engine::FieldTable& t) {
    t.Add("maxNameLength", &PnlUser::maxNameLength, engine::FieldRange::NotNegative());
    t.Add("minNameLength", &PnlUser::minNameLength, engine::FieldRange::NotNegative());
    t.Add("levels", &PnlUser::levels);
}

void PnlUser::Awake() {
    Initialize();
    active.Set(this);
    if (auto* field = menu::FindComponent<engine::InputField>(object(), "name")) {
        // The name is judged when editing ends and not on each key, since a half-typed name would
        // fail the minimum length and be replaced.
        field->onEndEdit.AddListener([this](const std::string&) { OnPlayerNameChanged(); });
    }
}

void PnlUser::Start() {
    // This first draw goes through UpdateLevelUI and may raise the level; the redraws from Update
    // do not.
    UpdataAllUI();
}

void PnlUser::Update() {
    // Every change of coins or levels, wherever it was made, shows here the next frame.
    const Profile* profile = Profile::Of(*this);
    // UpdateCoinUI stores the revision it has shown, which makes this test succeed on the next
    // frame. Without a user it returns before storing, so the check stays open until one exists.
    if (profile == nullptr || profile->revision() == _shownRevision) {
        return;
    }
    UpdateNameUI();
    UpdateCoinUI();
    if (const User* user = profile->user.get()) {
        // DrawLevel is used here instead of UpdateLevelUI so that a redraw caused by a profile
        // change does not itself change the level and save.
        DrawLevel(*user);
    }
}

namespace {

struct PlayerCardMemory {
    float levelPercent = 0.0f;
};

}  // namespace

float& PnlUser::shownLevelPercent() {
    engine::World* w = world();
    // The value is kept with the world and not in the card, so it outlives a destroyed card. The
    // member serves as a stand-by when the card has no world.
    return w != nullptr ? w->Ensure<PlayerCardMemory>().levelPercent : _levelPercentOutsideAWorld;
}

User* PnlUser::user() const {
    Profile* profile = Profile::Of(*this);
    return profile != nullptr ? profile->user.get() : nullptr;
}

void PnlUser::OnDestroy() {
    active.Clear(this);
}

LevelInfo PnlUser::GetLevelInfo(std::int32_t level) const {
    const LevelInfo* info = catalogue::GetLevelInfo(levels, level);
    // A level the table does not know yields a default LevelInfo, so callers need no null check.
    return info != nullptr ? *info : LevelInfo{};
}

void PnlUser::UpdataAllUI() {
    UpdateNameUI();
    UpdateCoinUI();
    UpdateLevelUI();
}

void PnlUser::UpdateNameUI() {
    auto* field = menu::FindComponent<engine::InputField>(object(), "name");
    if (const User* u = user(); field != nullptr && u != nullptr) {
        // The stored name is optional, and a missing one shows as an empty field.
        field->SetTextWithoutNotify(u->name.value_or(""));
    }
}

void PnlUser::UpdateCoinUI() {
    const User* u = user();
    if (u == nullptr) {
        return;
    }
    if (const Profile* profile = Profile::Of(*this)) {
        // Recorded before drawing; if this were left out, Update would redraw the card and restart
        // the coin pop on every frame.
        _shownRevision = profile->revision();
    }
    SetValue("coin", Utils::IntToDigit(u->coin));
    if (engine::SceneObject* coin = menu::Find(object(), "coin")) {
        Pop(menu::FindComponent<engine::Graphic>(*coin, "value"));
    }
}

void PnlUser::UpdateLevelUI() {
    User* u = user();
    if (u == nullptr) {
        return;
    }
    // At level 3 with a target of 500 and 620 points, the player becomes level 4 with 120 points
    // left, and the user is saved. One call raises the level by one step at most; points still
    // above the next target wait for another call.
    const std::int32_t target = GetLevelInfo(u->level).targetPoints;
    // A target of 0 would level up on every refresh: such a table entry never levels.
    if (target > 0 && u->levelPoints >= target) {
        u->level = Utils::SaturatingAdd(u->level, 1);
        u->levelPoints -= target;
        if (const Profile* profile = Profile::Of(*this)) {
            profile->SaveUser();
        }
        // Cleared so that the new level's bar fills from empty and not from where the previous
        // level's bar stood.
        shownLevelPercent() = 0.0f;
        Pop(menu::FindComponent<engine::Graphic>(object(), "level/icon"));
    }
    // The target is looked up again in here, because the level may just have changed and the bar
    // must use the new level's target.
    DrawLevel(*u);
}

void PnlUser::DrawLevel(const User& u) {
    const std::int32_t target = GetLevelInfo(u.level).targetPoints;
    menu::SetText(object(), "level/icon/value", std::to_string(u.level));
    const float percent =
        menu::Percent(static_cast<float>(u.levelPoints), static_cast<float>(target));
    if (auto* bar = menu::FindComponent<BarController>(object(), "level/bar")) {
        // The bar is first put where it was last seen and then animated to the new share: after 40
        // and now 65 percent, it moves from 40 to 65. The memory is updated afterwards, since
        // doing so earlier would make both ends equal.
        bar->SetPercent(shownLevelPercent());
        bar->StartAnimation(percent);
    }
    shownLevelPercent() = percent;
}

void PnlUser::OnPlayerNameChanged() {
    auto* field = menu::FindComponent<engine::InputField>(object(), "name");
    User* u = user();
    if (field == nullptr || u == nullptr) {
        return;
    }
    const std::string name = menu::CleanName(field->text, maxNameLength, minNameLength);
    if (name.empty()) {
        // A rejected name is undone in the field, so what is shown stays the name in the profile.
        field->SetTextWithoutNotify(u->name.value_or(""));
        return;
    }
    // The cleaned name is written back, so typing " Falcon " leaves "Falcon" in the field, the
    // same text that is saved.
    field->SetTextWithoutNotify(name);
    u->name = name;
    if (const Profile* profile = Profile::Of(*this)) {
        profile->SaveUser();
    }
}

void PnlUser::SetValue(std::string_view field, const std::string& value) {
    // The object is found first and "value" is then searched below it, so several fields can each
    // have a child of that name.
    if (engine::SceneObject* f = menu::Find(object(), field)) {
        menu::SetText(*f, "value", value);
    }
}

// --- PnlRank -----------------------------------------------------------------------------------

void PnlRank::DescribeFields(engine::FieldTable& t) {
    t.Add("rankIcon", &PnlRank::rankIcon);
    t.Add("rankStatus", &PnlRank::rankStatus);
    t.Add("rankName", &PnlRank::rankName);
    t.Add("rankBar", &PnlRank::rankBar);
    t.Add("ranks", &PnlRank::ranks);
}

void PnlRank::Awake() {
    Initialize();
    active.Set(this);
}

void PnlRank::OnDestroy() {
    active.Clear(this);
}

void PnlRank::UpdateUI(GameMode mode) {
    menu::SetText(object(), "title", ModeName(mode) + " Rank");
    const GameStatsData stats = StatsOf(*this, mode);
    const auto recent = static_cast<std::int32_t>(stats.matches.size());
    // Until enough matches are recorded there is no rating: points stay 0 and the panel shows
    // progress towards one. With a limit of 10, four matches would read "4 / 10" with the bar at
    // 40 percent.
    const bool ranked = recent >= UserStats::maxRankedMatchCount;
    const std::int32_t points = ranked ? stats.GetRankedAvgPoints() : 0;
    const RankInfo* rank = catalogue::GetRankInfo(ranks, points);
    // Without a matching table entry the icon and name keep what they showed before. An entry
    // without a loaded sprite still changes the name.
    if (rank != nullptr) {
        if (auto* icon = rankIcon.get(); icon != nullptr && rank->icon.shared()) {
            icon->SetSprite(rank->icon.shared(), rank->icon.path());
        }
        if (auto* n = rankName.get()) {
            n->SetText(menu::ToUpper(rank->name));
        }
    }
    float percent = 0.0f;
    std::string status;
    if (!ranked) {
        status = std::to_string(recent) + " / " + std::to_string(UserStats::maxRankedMatchCount);
        percent = menu::Percent(static_cast<float>(recent),
                                static_cast<float>(UserStats::maxRankedMatchCount));
    } else {
        // The bar measures against the upper end of the current rank, counted from 0 and not from
        // where the rank begins: 1200 points with a maxPoints of 1500 fill 80 percent.
        const std::int32_t top = rank != nullptr ? rank->maxPoints : 0;
        status = Utils::IntToDigit(points) + " / " + Utils::IntToDigit(top);
        percent = menu::Percent(static_cast<float>(points), static_cast<float>(top));
    }
    if (auto* s = rankStatus.get()) {
        s->SetText(status);
    }
    if (auto* bar = rankBar.get()) {
        bar->SetPercent(percent);
    }
}

// --- PnlStats ----------------------------------------------------------------------------------

void PnlStats::DescribeFields(engine::FieldTable& t) {
    t.Add("grid", &PnlStats::grid);
}

void PnlStats::Awake() {
    Initialize();
    active.Set(this);
}

void PnlStats::OnDestroy() {
    active.Clear(this);
}

void PnlStats::UpdateUI(GameMode mode) {
    menu::SetText(object(), "title", ModeName(mode) + " Statistics");
    GridControl* g = grid.get();
    if (g == nullptr) {
        return;
    }
    const GameStatsData s = StatsOf(*this, mode);
    // The rows are built anew on each call; without the clearing, every change of mode would add
    // two more.
    g->ClearRows();
    // The ranked row covers no more matches than the rating does, so a longer list is capped here,
    // while the season row below takes the running totals.
    const auto recent = static_cast<std::int64_t>(
        std::min<std::size_t>(s.matches.size(), UserStats::maxRankedMatchCount));
    g->AddRow({{"title", std::string("Ranked")},
               {"matches", recent},
               {"wins", std::int64_t{s.GetRankedWinCount()}},
               {"kills", std::int64_t{s.GetRankedKillCount()}},
               {"winRate", menu::Fixed(s.GetRankedWinRate(), 2)},
               {"killRatio", menu::Fixed(s.GetRankedKillRatio(), 2)}});
    g->AddRow({{"title", std::string("Season")},
               {"matches", std::int64_t{s.matchCount}},
               {"wins", std::int64_t{s.winCount}},
               {"kills", std::int64_t{s.killCount}},
               {"winRate", menu::Fixed(s.GetTotalWinRate(), 2)},
               {"killRatio", menu::Fixed(s.GetTotalKillRatio(), 2)}});
}

// --- PnlHighScore ------------------------------------------------------------------------------

void PnlHighScore::DescribeFields(engine::FieldTable& t) {
    t.Add("grid", &PnlHighScore::grid);
}

void PnlHighScore::Awake() {
    Initialize();
    active.Set(this);
}

void PnlHighScore::OnDestroy() {
    active.Clear(this);
}

void PnlHighScore::UpdateUI() {
    GridControl* g = grid.get();
    if (g == nullptr) {
        return;
    }
    // Stays at its defaults when nobody has played yet, so the grid still gets its one row.
    HighScoreData best;
    if (const UserStats* stats = StatsOf(*this); stats != nullptr && stats->highScore) {
        best = *stats->highScore;
    }
    g->ClearRows();
    g->AddRow({{"level", std::int64_t{best.level}},
               {"kills", std::int64_t{best.kills}},
               {"score", Utils::IntToDigit(best.score)}});
}

// --- MenuStats ---------------------------------------------------------------------------------

void MenuStats::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &MenuStats::buttonSoundId);
    t.Add("dropdown", &MenuStats::dropdown);
}

void MenuStats::Awake() {
    Initialize();
    active.Set(this);
    if (auto* d = dropdown.get()) {
        d->onValueChanged.AddListener([this](int v) { MatchMode_OnValueChanged(v); });
    }
    menu::Bind(object(), "btn_leaderboard", [this] { Click_Leaderboard(); });
}

void MenuStats::OnDestroy() {
    active.Clear(this);
}

GameMode MenuStats::gameMode() const {
    const engine::Dropdown* list = dropdown.get();
    // The cases follow the order of the entries in the scene's dropdown, so reordering that list
    // means changing them too. A missing dropdown reads as -1 and gives None.
    switch (list != nullptr ? list->value : -1) {
        case 0:
            return GameMode::Solo;
        case 1:
            return GameMode::Team;
        case 2:
            return GameMode::HeliRun;
        default:
            return GameMode::None;
    }
}

void MenuStats::UpdateUI() {
    const GameMode mode = gameMode();
    const bool highScore = mode == GameMode::HeliRun;
    PnlRank* rank = PnlRank::active;
    PnlStats* stats = PnlStats::active;
    PnlHighScore* best = PnlHighScore::active;
    if (rank != nullptr) {
        // Solo, Team and None show the rank and statistics panels, HeliRun the high score in their
        // place. A panel that has not woken yet is null here and is passed over.
        rank->object().SetActive(!highScore);
    }
    if (stats != nullptr) {
        stats->object().SetActive(!highScore);
    }
    if (best != nullptr) {
        best->object().SetActive(highScore);
    }
    if (highScore) {
        if (best != nullptr) {
            best->UpdateUI();
        }
        return;
    }
    if (rank != nullptr) {
        rank->UpdateUI(mode);
    }
    if (stats != nullptr) {
        stats->UpdateUI(mode);
    }
    const MenuHooks& hooks = MenuHooks::Of(object());
    // The hook may be unset, which counts as not connected, so the button is hidden in both cases.
    menu::SetActive(object(), "btn_leaderboard",
                    hooks.isBoardConnected != nullptr && hooks.isBoardConnected());
}

void MenuStats::MatchMode_OnValueChanged(int value) {
    (void)value;
    // The passed value is not needed, because UpdateUI reads the dropdown again through
    // gameMode().
    UpdateUI();
}

void MenuStats::Click_Leaderboard() {
    SoundManager::PlayClick(buttonSoundId);
    const MenuHooks& hooks = MenuHooks::Of(object());
    // Asked again at the click, since the connection may have been lost after the button was
    // shown.
    if (hooks.isBoardConnected != nullptr && hooks.isBoardConnected() &&
        hooks.showLeaderboard != nullptr) {
        hooks.showLeaderboard(gameMode());
    }
}

}  // namespace game
