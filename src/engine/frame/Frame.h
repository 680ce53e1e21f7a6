// The frame loop: what the game includes of it. FrameLoop.h runs a world's frame phases and its
// fixed steps; EngineSettings.h is the engine-wide choices a player's settings make (frame-rate
// target, texture limit, master volume), which the runtime implements.
#pragma once

#include "engine/frame/EngineSettings.h"
#include "engine/frame/FrameLoop.h"
