// The run's scoreboard: the level out of the shown goal with a bar of the distance flown in it,
// the kills, the score and a row of hearts. The run sits above the HUD's floor: it tells the
// board of its events, and registers a HudRun with its world that the board reads when it first
// becomes active.
#pragma once

#include <vector>

#include "game/core/UIElement.h"

namespace game {

class BarController;

struct HudRunState {
    int level = 0;
    int maxLevel = 0;
    int kills = 0;
    int score = 0;
    int hearts = 0;
    int maxHearts = 0;
    float levelPercent = 0.0f;
};

class HudRun {
public:
    virtual ~HudRun() = default;
    virtual HudRunState runState() const = 0;
};

class UIScoreboard : public UIElement {
public:
    static inline engine::Active<UIScoreboard> active;
    engine::Color colorHeart = engine::Color::red();
    engine::Color colorPassiveHeart = engine::Color(0.3f, 0.3f, 0.3f, 0.6f);
    std::vector<engine::Ref<engine::Image>> hearts;
    engine::Ref<BarController> levelBar;

    static constexpr const char* kTemplate = "UI/Scoreboard";

    static void DescribeFields(engine::FieldTable& t);
    // When the HUD is ready: a run gets its board under the game canvas (unless the HUD carries
    // one already); any other mode hides a board the HUD carries.
    static void SetupForMode();

    void UpdateLevel(int level, int maxLevel);
    void UpdateStats(int kills, int score);
    void UpdateHearts(int heartCount, int maxHearts);
    void SetLevelPercent(float percent);
    void Refresh(const HudRunState& run);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
