#include "engine/physics/Physics.h"
// a physics benchmark reaching into the game
#include "game/core/Ok.h"
