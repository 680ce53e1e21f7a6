#include "../objects/ObjectsHarness.h"
#include "game/ai/Bot.h"
