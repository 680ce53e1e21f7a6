// What the HUD shows for the mode of the match, set once the HUD is ready.
#pragma once

namespace game {

// Shows and hides the widgets the current mode needs; a widget the HUD lacks is skipped.
void ShowModeWidgets();

}  // namespace game
