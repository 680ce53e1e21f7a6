#include "game/ai/Bot.h"
