// The result screen of a match: the title, the player's rank, kills and reward, and a table of
// all players (Solo) or of the player's team (Team); it also credits the match to the profile.
// The match lifecycle hands it the ranked statistics and the score (it owns the scoring).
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

struct HudMatchResult {
    GameMode mode = GameMode::None;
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
    // Play again: the match lifecycle reloads the map; without one nothing happens.
    std::function<void()> onPlayAgain;

    static void DescribeFields(engine::FieldTable& t);

    // Coins and level points, the mode's statistics and, when lost badly, damage to the
    // aircraft; each record saved. Training and HeliRun credit nothing here.
    static void SaveStats(const HudMatchResult& result);
    void ShowStats(const HudMatchResult& result);
    void ShowMenu(GameMode mode);
    void WriteCaption(bool isWin, GameMode mode);
    void SetTitle(const std::string& text, const engine::Color& color);
    void SetValue(std::string_view parent, std::string_view child, const std::string& value);
    void OnRowAdded(RowControl& row, const HudPlayerResult& stats, GameMode mode, bool teamWon);
    engine::SceneObject* activeMenu() const { return _activeMenu.get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::ObjectRef _activeMenu;
};

}  // namespace game
