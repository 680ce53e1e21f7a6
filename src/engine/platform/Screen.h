// The size of the screen (the window's drawable area, or the fixed size of a headless run), as
// the current world sees it; a world starts with the process's (a window may open before it).
#pragma once

#include "engine/core/Context.h"

namespace engine {

class Screen {
public:
    static int width() { return Context::Current().screenWidth; }
    static int height() { return Context::Current().screenHeight; }
    // Called by the window when it opens or is resized; headless runs keep 1280×720.
    static void SetSize(int width, int height) {
        Context& c = Context::Current();
        c.screenWidth = width > 0 ? width : 1;
        c.screenHeight = height > 0 ? height : 1;
    }
};

}  // namespace engine
