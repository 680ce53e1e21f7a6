// Navigation: what the game includes. Meshes, paths and crowd agents (Navigation.h) and their
// scene components, the map's NavMeshSurface and the NavMeshAgent (NavComponents.h).
#pragma once

#include "engine/nav/NavComponents.h"
#include "engine/nav/Navigation.h"
