#pragma once
// physics reaching up into render
#include "engine/render/Mesh.h"
