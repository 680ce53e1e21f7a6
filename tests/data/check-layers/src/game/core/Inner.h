#pragma once
// past the public header
#include "engine/render/Mesh.h"
