#pragma once
#include "game/objects/Thing.h"
