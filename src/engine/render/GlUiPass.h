// The GL side of the widgets' 2D pass (internal to the GL backend): one shader, one streamed
// vertex buffer, scissor rectangles for clipped runs.
#pragma once

#include <cstddef>
#include <functional>

#include "engine/render/UiBatch.h"

namespace engine::gl {

class UiPass {
public:
    // Needs the GL context current; false when the shader does not build.
    bool Init();
    void Release();
    // bindTexture binds a texture (none: white) on unit 0.
    void Draw(const UiDrawList& list, int width, int height,
              const std::function<void(const Texture*)>& bindTexture);

private:
    unsigned _program = 0;
    int _screenLoc = -1;
    unsigned _vao = 0;
    unsigned _vbo = 0;
    unsigned _ibo = 0;
    std::size_t _quadCapacity = 0;
};

}  // namespace engine::gl
