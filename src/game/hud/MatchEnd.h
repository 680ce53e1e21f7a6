// How a match is left, wired from above every floor: the result screen's figures (from the
// match controller or the run), the early-exit penalty, leaving the room, the videos before the
// lobby and before a run goes on, and the leaderboards. The HUD's bridge calls WireMatchMenus
// each frame, since the menus wake at different times (the pause menu only when first shown).
#pragma once

#include "game/hud/MenuEndGame.h"

namespace game {

// What the result screen shows for the match or run that just ended.
HudMatchResult BuildMatchResult();
// Installs every hook the match's menus are missing; cheap when all are in place.
void WireMatchMenus();
// Leaving a Solo or Team match that has run more than this many seconds damages the aircraft.
inline constexpr float kEarlyExitSeconds = 30.0f;
// The early-exit penalty: whether leaving now damages the player's aircraft.
bool IsEarlyExit();

}  // namespace game
