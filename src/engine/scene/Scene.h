// The scene layer's public header: handles, scene objects, components, transforms, field
// tables, the world and its scenes. See World.h for the frame semantics and Component.h for
// the lifecycle hooks.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Copy.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/tasks/Tasks.h"
