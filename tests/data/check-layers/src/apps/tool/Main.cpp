#include "game/ai/Bot.h"
// a program taking a test helper
#include "../../../tests/support/Helper.h"
