#include "ObjectsHarness.h"
#include "engine/render/Mesh.h"
#include "support/Helper.h"
// a test of objects reaching up into ai
#include "game/ai/Bot.h"
