// The run's scoreboard: the level out of the shown goal with a bar of the distance flown in it,
// the kills, the score and a row of hearts. It reads the run's figures (the HudRun the run
// registers with its world) when it first becomes active and then each frame, showing what
// changed.
#pragma once

#include <vector>

#include "game/core/UIElement.h"
#include "game/world/RunState.h"

namespace game {

class BarController;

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
    void Update() override;
    void OnDestroy() override;

private:
    // What the board shows of the run now; a figure that differs from the run's is redrawn.
    HudRunState _shown;
};

}  // namespace game
