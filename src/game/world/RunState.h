// The run's figures as the HUD's scoreboard reads them: the run registers a HudRun with its
// world (world.Set<HudRun>(...)) while it lives.
#pragma once

namespace game {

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

}  // namespace game
