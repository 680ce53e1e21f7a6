// Text layout: a UTF-8 string placed in a box with a font atlas, an alignment, word wrapping
// and line spacing. The result lists the visible glyph quads and, for editing, every code
// point's line and pen position. No allocation once the output's buffers have grown.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class FontAtlas;

enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;          // break lines at spaces (or inside a too-long word)
    float lineSpacing = 1.0f;  // multiple of the font's line height
    // Layout units per atlas pixel: texts are rasterised at size × canvas scale and laid
    // out in canvas units (1 / scale).
    float unitsPerPixel = 1.0f;
};

struct TextGlyphQuad {
    Rect rect;  // in the box's space: origin at its bottom-left corner, y up
    Rect uv;
};

struct TextChar {
    std::uint32_t byte = 0;  // offset of the code point in the string
    int line = 0;
    float x = 0.0f;  // pen position before it, box space
    float advance = 0.0f;
};

struct TextLine {
    std::uint32_t firstChar = 0;  // index into chars
    std::uint32_t endChar = 0;    // one past the last (a wrapped space or newline included)
    float x = 0.0f;               // left edge after alignment
    float width = 0.0f;
    float baseline = 0.0f;  // box space
    float top = 0.0f;
    float bottom = 0.0f;
};

struct TextLayout {
    std::vector<TextGlyphQuad> glyphs;
    std::vector<TextChar> chars;
    std::vector<TextLine> lines;
    float lineHeight = 0.0f;
    Vector2 extent;  // widest line × all lines, box units

    int lineCount() const { return static_cast<int>(lines.size()); }
    // Pen x of the caret before code point `charIndex` (chars.size() = after the last), and
    // its line.
    float CaretX(std::size_t charIndex, int* line = nullptr) const;
    // The code point boundary closest to a point in box space.
    std::size_t CharIndexAt(Vector2 point) const;
};

// Lays `text` out in a box of `boxSize` units. An empty text gives one empty line.
void LayoutText(std::string_view text, FontAtlas& atlas, const TextStyle& style, Vector2 boxSize,
                TextLayout& out);

}  // namespace engine
