/*
 * Draws a finished UiDrawList over the current frame. Init links the shader and creates the
 * buffers, and Draw does nothing until it has succeeded: a _program of 0 marks the pass as not
 * ready, and Release returns it to that mark. Draw uploads the list's vertices in one go, then
 * walks the commands in list order, switching scissor and texture between runs of quads.
 */
#include "engine/render/GlUiPass.h"

#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/GlShaders.h"

namespace engine::gl {

namespace {

// Positions arrive in pixels with the origin at the bottom-left: on a screen 800 wide, x = 200
// becomes 200 / 800 * 2 - 1 = -0.5 in clip space.
const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uMainTex, vUv) * vColor;
}
)";

}  // namespace

bool UiPass::Init() {
    const GLuint v = CompileShader(GL_VERTEX_SHADER, kUiVertex, "UI shader");
    const GLuint f = CompileShader(GL_FRAGMENT_SHADER, kUiFragment, "UI shader");
    if (v == 0 || f == 0) {
        return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, v);
    glAttachShader(_program, f);
    glLinkProgram(_program);
    // The linked program keeps the code it needs, so the shader objects are only flagged here and
    // go when the program does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        spdlog::error("UI shader linking failed");
        glDeleteProgram(_program);
        _program = 0;
        return false;
    }
    _screenLoc = glGetUniformLocation(_program, "uScreen");
    glUseProgram(_program);
    // A sampler's unit is stored in the program, so setting it once, with the program in use,
    // lasts for all later draws.
    glUniform1i(glGetUniformLocation(_program, "uMainTex"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    return true;
}

void UiPass::Release() {
    // Init creates the other objects only after a successful link, so this one test stands for all
    // four.
    if (_program != 0) {
        glDeleteProgram(_program);
        glDeleteVertexArrays(1, &_vao);
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ibo);
    }
    _program = 0;
}

void UiPass::Draw(const UiDrawList& list, int width, int height,
                  const std::function<void(const Texture*)>& bindTexture) {
    if (list.empty() || _program == 0) {
        return;
    }
    // Bound first because the vertex array records the index buffer and the attribute pointers set
    // below.
    glBindVertexArray(_vao);
    const std::size_t quads = list.quadCount();
    // The index pattern is the same for each quad, so it is rebuilt only when a list outgrows it;
    // doubling keeps that rare. With room for 100 quads, a list of 101 makes room for 200.
    if (quads > _quadCapacity) {
        _quadCapacity = std::max<std::size_t>(quads, _quadCapacity * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(_quadCapacity * 6);
        for (std::size_t q = 0; q < _quadCapacity; ++q) {
            // Four vertices per quad: quad 2 starts at 8 and gives 8, 9, 10 and 8, 10, 11.
            const auto b = static_cast<std::uint32_t>(q * 4);
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.vertices().size() * sizeof(UiVertex)),
                 list.vertices().data(), GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that coverage adds up: half-transparent over opaque stays 0.5
    // + 1 * 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform2f(_screenLoc, static_cast<float>(width), static_cast<float>(height));
    for (const UiDrawCommand& c : list.commands()) {
        if (c.clipped) {
            // Rounded outwards so partly covered pixels stay: 10.4 to 20.2 becomes 10 to 21, a
            // width of 11. Negative sizes are raised to 0, since glScissor rejects them and would
            // keep the previous box.
            const auto x0 = static_cast<GLint>(std::floor(c.clip.xMin()));
            const auto y0 = static_cast<GLint>(std::floor(c.clip.yMin()));
            const auto x1 = static_cast<GLint>(std::ceil(c.clip.xMax()));
            const auto y1 = static_cast<GLint>(std::ceil(c.clip.yMax()));
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        bindTexture(c.texture);
        // The last argument is a byte offset into the index buffer: firstQuad 3 starts at 3 * 6 *
        // 4 = 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(c.firstQuad) * 6 *
                                                     sizeof(std::uint32_t)));
    }
    // A scissor box or a closed depth mask left behind would also limit the next glClear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine::gl
