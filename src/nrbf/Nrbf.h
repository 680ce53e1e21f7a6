// The MS-NRBF library: reading and writing object graphs, binding them to C++ records, and
// their JSON view. It knows nothing of the game.
#pragma once

#include "nrbf/Binding.h"
#include "nrbf/Error.h"
#include "nrbf/Format.h"
#include "nrbf/Graph.h"
#include "nrbf/Json.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
