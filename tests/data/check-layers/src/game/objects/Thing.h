#pragma once
// objects reaching up into ai
#include "game/ai/Bot.h"
