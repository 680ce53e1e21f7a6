// Registers every component type of the game with the engine, once at start-up (explicit
// calls, not static initialisers: those vanish from static libraries).
#pragma once

namespace game {

void RegisterGameComponents();

}  // namespace game
