#pragma once
#include "game/ai/Bot.h"
