#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
// a physics test reaching up into render
#include "engine/render/Render.h"
