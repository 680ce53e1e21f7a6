// The size of the screen (the window's drawable area, or the fixed size of a headless run).
#pragma once

namespace engine {

class Screen {
public:
    static int width() { return _width; }
    static int height() { return _height; }
    // Called by the window when it opens or is resized; headless runs keep 1280×720.
    static void SetSize(int width, int height) {
        _width = width > 0 ? width : 1;
        _height = height > 0 ? height : 1;
    }

private:
    static inline int _width = 1280;
    static inline int _height = 720;
};

}  // namespace engine
