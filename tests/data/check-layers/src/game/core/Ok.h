#pragma once
#include "engine/render/Render.h"
