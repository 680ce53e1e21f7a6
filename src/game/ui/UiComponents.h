// Registers the component types of the UI toolkit, the HUD's screen markers and the touch
// controls with the engine (once at start-up, beside RegisterCoreComponents).
#pragma once

namespace game {

void RegisterUiComponents();

}  // namespace game
