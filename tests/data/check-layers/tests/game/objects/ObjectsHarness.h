#pragma once
#include "game/Top.cpp"
