// What the HUD shows for the mode of the match, set once the HUD is ready.
#pragma once

namespace game {

// Shows and hides the widgets the current mode needs; a widget the HUD lacks is skipped.
void ShowModeWidgets();

// Gives the big map and the minimap the level's size and picture; in HeliRun the big map is
// not set up and the minimap's panel is hidden.
void SetupMaps();

}  // namespace game
