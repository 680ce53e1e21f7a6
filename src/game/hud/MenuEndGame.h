// The result screen of a match: the title, the player's rank, kills and reward, and a table of
// all players (Solo) or of the player's team (Team); for a run, its level, kills and score
// beside the old high score. The match lifecycle credits the profile and hands this screen the
// ranked statistics and the score (it owns the scoring); the floors above install what the
// buttons lead to (the video before the lobby, playing again, the leaderboard).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameMode.h"
#include "game/core/UIElement.h"

namespace game {

class RowControl;

// One player's line of the result table.
struct HudPlayerResult {
    std::string player;
    std::shared_ptr<engine::Sprite> icon;
    int kills = 0;
    int hits = 0;
    int deaths = 0;
    int rank = 0;
    bool isWin = false;
    bool isLocal = false;
};

// A run's figures, and the high score it had to beat.
struct HudRunResult {
    int level = 0;
    int kills = 0;
    int score = 0;
    int oldScore = 0;
};

struct HudMatchResult {
    GameMode mode = GameMode::None;
    HudRunResult run;
    HudPlayerResult local;
    std::string aircraftId;  // the local player's aircraft, for the damage
    int score = 0;           // what the match credits: hits, kills, crates and rank points
    int hitPoints = 0;
    int killPoints = 0;
    // Ranked best first (most kills, then most hits, then fewest deaths).
    std::vector<HudPlayerResult> players;
};

class MenuEndGame : public UIElement {
public:
    static inline engine::Active<MenuEndGame> active;
    engine::ObjectRef menuSolo;
    engine::ObjectRef menuTeam;
    engine::ObjectRef menuHighScore;
    engine::Color victoryTextColor = engine::Color::yellow();
    engine::Color defeatTextColor = engine::Color::red();
    engine::Color colorAlive = engine::Color::white();
    engine::Color colorDead = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    // Shows the plain video and calls back whatever its result; without one the call is
    // immediate.
    std::function<void(std::function<void()>)> showVideo;
    // Whether the player is signed in to the leaderboards, and showing the mode's board.
    std::function<bool()> isBoardConnected;
    std::function<void(GameMode)> showLeaderboard;

    static constexpr float kReloadDelay = 1.0f;

    static void DescribeFields(engine::FieldTable& t);

    void ShowStats(const HudMatchResult& result);
    void ShowMenu(GameMode mode);
    void WriteCaption(bool isWin, GameMode mode);
    void SetTitle(const std::string& text, const engine::Color& color);
    void SetValue(std::string_view parent, std::string_view child, const std::string& value);
    void OnRowAdded(RowControl& row, const HudPlayerResult& stats, GameMode mode, bool teamWon);
    engine::SceneObject* activeMenu() const { return _activeMenu.get(); }

    // The video, then the way out to the lobby.
    void Next_OnClick();
    void PlayAgain_OnClick();
    void Leaderboard_OnClick();
    // "Loading...", then the same map again after a second (kept mode, aircraft and skin).
    void ReloadGame();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::ObjectRef _activeMenu;
    GameMode _mode = GameMode::None;
    bool _waitingForVideo = false;  // a second Next while the video plays does nothing
};

}  // namespace game
