// The player card (name, coins, level with its bar; level-ups happen when it refreshes) and the
// Stats page: rank and figures of Solo or Team, the high score of HeliRun.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/GameMode.h"
#include "game/core/UIElement.h"
#include "game/menus/Catalogue.h"

namespace game {

class BarController;
class GridControl;
class User;

class PnlUser : public UIElement {
    struct LevelBar {
        float percent = 0.0f;
    };

public:
    static inline engine::Active<PnlUser> active;

    std::int32_t maxNameLength = 16;
    std::int32_t minNameLength = 3;
    std::vector<LevelInfo> levels;

    static void DescribeFields(engine::FieldTable& t);

    LevelInfo GetLevelInfo(std::int32_t level) const;
    void UpdataAllUI();
    void UpdateNameUI();
    void UpdateCoinUI();
    void UpdateLevelUI();
    void OnPlayerNameChanged();
    void SetValue(std::string_view field, const std::string& value);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    User* user() const;
    // What the level bar showed when a card was last drawn in this world: the next card (after
    // a match) animates from there.
    float& shownLevelPercent();
    // The level number and bar as they stand (no level-up).
    void DrawLevel(const User& u);

    // The profile revision the coins on show belong to.
    std::uint64_t _shownRevision = 0;
    float _levelPercentOutsideAWorld = 0.0f;
};

class PnlRank : public UIElement {
public:
    static inline engine::Active<PnlRank> active;
    engine::Ref<engine::Image> rankIcon;
    engine::Ref<engine::Text> rankStatus;
    engine::Ref<engine::Text> rankName;
    engine::Ref<BarController> rankBar;
    std::vector<RankInfo> ranks;

    static void DescribeFields(engine::FieldTable& t);
    void UpdateUI(GameMode mode);
    void Awake() override;
    void OnDestroy() override;
};

class PnlStats : public UIElement {
public:
    static inline engine::Active<PnlStats> active;
    engine::Ref<GridControl> grid;
    static void DescribeFields(engine::FieldTable& t);
    void UpdateUI(GameMode mode);
    void Awake() override;
    void OnDestroy() override;
};

class PnlHighScore : public UIElement {
public:
    static inline engine::Active<PnlHighScore> active;
    engine::Ref<GridControl> grid;
    static void DescribeFields(engine::FieldTable& t);
    void UpdateUI();
    void Awake() override;
    void OnDestroy() override;
};

class MenuStats : public UIElement {
public:
    static inline engine::Active<MenuStats> active;
    std::int32_t buttonSoundId = 0;
    engine::Ref<engine::Dropdown> dropdown;  // 0 Solo, 1 Team, 2 HeliRun

    static void DescribeFields(engine::FieldTable& t);
    GameMode gameMode() const;
    void UpdateUI();
    void MatchMode_OnValueChanged(int value);
    void Click_Leaderboard();
    void Awake() override;
    void OnDestroy() override;
};

// The enumeration name of a mode ("Solo", "HeliRun").
std::string ModeName(GameMode mode);

}  // namespace game
