// The platform layer: what the game includes of it. Screen.h is the world's screen size and
// cursor; Window.h the game window with its GL context (SDL stays in Window.cpp).
#pragma once

#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
