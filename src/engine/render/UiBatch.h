// The 2D pass of the widgets: textured, coloured quads in screen pixels (origin bottom-left,
// y up), batched by texture and clip rectangle, drawn over the 3D cameras and under the 2D
// lines. The widget layer fills a UiDrawList each frame and hands it to Graphics::DrawUi.
//
// Cost: AddQuad is four vertex writes plus, when the texture or clip changes, one command;
// a HUD of a few hundred elements builds in well under a millisecond.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Texture;

struct UiVertex {
    Vector2 position;  // screen pixels
    Vector2 uv;
    Color color;
};

// A run of quads sharing one texture and one clip rectangle.
struct UiDrawCommand {
    const Texture* texture = nullptr;  // none: plain white
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

class UiDrawList {
public:
    void Clear();

    // Quads added from now on are cut to `clip` (scroll views); ClearClip ends it.
    void SetClip(const Rect& clip);
    void ClearClip();
    bool clipped() const { return _clipped; }
    const Rect& clip() const { return _clip; }

    // corners: bottom-left, top-left, top-right, bottom-right in screen pixels; uv is the
    // texture window (x, y, width, height in 0..1, y up). Fully transparent quads are dropped.
    void AddQuad(const Texture* texture, const Vector2 (&corners)[4], const Rect& uv,
                 const Color& color);
    // An axis-aligned quad.
    void AddRect(const Texture* texture, const Rect& rect, const Rect& uv, const Color& color);

    const std::vector<UiVertex>& vertices() const { return _vertices; }
    const std::vector<UiDrawCommand>& commands() const { return _commands; }
    std::size_t quadCount() const { return _vertices.size() / 4; }
    bool empty() const { return _vertices.empty(); }

    // Appends another list's quads after this one's (several canvases into one frame).
    void Append(const UiDrawList& other);

private:
    std::vector<UiVertex> _vertices;
    std::vector<UiDrawCommand> _commands;
    bool _clipped = false;
    Rect _clip;
};

}  // namespace engine
