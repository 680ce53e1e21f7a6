// The engine's ground floor: what the game includes of it. Handles with generations and the
// slots they resolve through (Handle.h), references to assets by resource path (AssetRef.h), the
// one load error every reader reports (LoadError.h), and the context a world's code runs in:
// its clock, random stream, screen and singletons (Context.h).
#pragma once

#include "engine/core/AssetRef.h"
#include "engine/core/Context.h"
#include "engine/core/Handle.h"
#include "engine/core/LoadError.h"
