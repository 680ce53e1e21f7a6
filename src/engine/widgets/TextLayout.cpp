/*
 * Breaks UTF-8 text into lines and places its glyphs in a box whose y axis points up. LayoutText
 * works in two passes: the first gives every code point a line and a pen position from the left
 * edge, the second measures each line, aligns it and emits quads for visible glyphs. Lines hold
 * index ranges into chars, and chars hold byte offsets into the text, so the second pass needs the
 * same string. CaretX and CharIndexAt read the finished result to convert between code point
 * indexes and positions.
 */
#include "engine/widgets/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/Font.h"
#include "engine/widgets/Utf8.h"

namespace engine {

namespace {

// Column and Row rely on TextAnchor listing its values row by row, three to a row: MiddleRight is
// 5, so column 5 % 3 = 2 and row 5 / 3 = 1.
int Column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}
int Row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}

}  // namespace

float TextLayout::CaretX(std::size_t charIndex, int* line) const {
    // An empty text still has one aligned line, so a centred caret in a box 200 wide stands at
    // 100.
    if (chars.empty()) {
        if (line != nullptr) {
            *line = 0;
        }
        return lines.empty() ? 0.0f : lines[0].x;
    }
    if (charIndex < chars.size()) {
        if (line != nullptr) {
            *line = chars[charIndex].line;
        }
        return chars[charIndex].x;
    }
    const TextChar& last = chars.back();
    if (line != nullptr) {
        *line = last.line;
    }
    return last.x + last.advance;
}

std::size_t TextLayout::CharIndexAt(Vector2 point) const {
    if (lines.empty()) {
        return 0;
    }
    // Lines run downwards, so the first whose bottom is at or below the point is the one hit. A
    // point above the text picks the first line, one below it keeps this default, the last.
    std::size_t li = lines.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (point.y >= lines[i].bottom) {
            li = i;
            break;
        }
    }
    const TextLine& l = lines[li];
    std::size_t best = l.firstChar;
    for (std::size_t c = l.firstChar; c < l.endChar; ++c) {
        // The boundary flips at the middle of a character: with x 20 and advance 10, a point at 24
        // stays before it and one at 26 goes after.
        if (point.x > chars[c].x + chars[c].advance * 0.5f) {
            best = c + 1;
        }
    }
    // A wrapped line's trailing space or newline belongs to it, but the caret stays before it.
    if (li + 1 < lines.size() && best == l.endChar && best > l.firstChar) {
        best = l.endChar - 1;
    }
    return best;
}

void LayoutText(std::string_view text, FontAtlas& atlas, const TextStyle& style, Vector2 boxSize,
                TextLayout& out) {
    out.glyphs.clear();
    out.chars.clear();
    out.lines.clear();
    const float k = style.unitsPerPixel;
    const float lineHeight = atlas.lineHeight() * k * style.lineSpacing;
    out.lineHeight = lineHeight;
    const float maxWidth = boxSize.x;

    // Pass 1: pen positions and line breaks, one line at a time from the left edge.
    std::uint32_t lineStart = 0;
    float penX = 0.0f;
    int line = 0;
    // The last space of the current line: a break there moves what follows to a new line.
    std::int64_t lastSpace = -1;
    // Closes the current line at end and resets the pen and the break position for the next. Only
    // the index range is set here; the second pass fills in the geometry.
    auto endLine = [&](std::uint32_t end) {
        TextLine l;
        l.firstChar = lineStart;
        l.endChar = end;
        out.lines.push_back(l);
        lineStart = end;
        ++line;
        penX = 0.0f;
        lastSpace = -1;
    };
    for (std::size_t i = 0; i < text.size();) {
        // Next() moves i past the code point, so its offset is taken first.
        const auto byte = static_cast<std::uint32_t>(i);
        const char32_t cp = utf8::Next(text, i);
        if (cp == '\n') {
            // A newline stays in chars with zero advance, on the line it ends, which keeps char
            // indexes equal to code point indexes. "a\n" gives the ranges [0, 2) and [2, 2), the
            // second an empty line.
            out.chars.push_back({byte, line, penX, 0.0f});
            endLine(static_cast<std::uint32_t>(out.chars.size()));
            continue;
        }
        const float adv = atlas.Get(cp).advance * k;
        const bool isSpace = cp == ' ' || cp == '\t';
        // Spaces never cause a break, so they may run past the edge. The 0.01 absorbs float error,
        // and a line's first character is never moved, so even a box narrower than one character
        // makes progress.
        if (style.wrap && maxWidth > 0.0f && !isSpace && penX + adv > maxWidth + 0.01f &&
            out.chars.size() > lineStart) {
            if (lastSpace >= static_cast<std::int64_t>(lineStart)) {
                // Move the word after the last space to a new line.
                const auto breakAt = static_cast<std::uint32_t>(lastSpace + 1);
                const std::size_t end = out.chars.size();
                // With advances of 10 and width 40, the d of "ab cd" would end at 50. The line
                // closes after the space at index 3, c moves to x 0 on the next line, and d
                // follows at 10.
                endLine(breakAt);
                for (std::size_t c = breakAt; c < end; ++c) {
                    out.chars[c].line = line;
                    out.chars[c].x = penX;
                    penX += out.chars[c].advance;
                }
            } else {
                endLine(static_cast<std::uint32_t>(out.chars.size()));
            }
        }
        out.chars.push_back({byte, line, penX, adv});
        if (isSpace) {
            lastSpace = static_cast<std::int64_t>(out.chars.size()) - 1;
        }
        penX += adv;
    }
    endLine(static_cast<std::uint32_t>(out.chars.size()));

    // Pass 2: alignment. Trailing spaces of a wrapped line do not count toward its width.
    const int col = Column(style.alignment);
    const int row = Row(style.alignment);
    const float total = lineHeight * static_cast<float>(out.lines.size());
    // For a box 100 high and 40 units of text, the first line's top is 100 for upper, 70 for
    // middle and 40 for lower alignment.
    float top = boxSize.y;
    if (row == 1) {
        top = (boxSize.y + total) * 0.5f;
    } else if (row == 2) {
        top = total;
    }
    const float ascent = atlas.ascent() * k;
    const float descent = atlas.descent() * k;
    const float glyphSpan = ascent - descent;
    float widest = 0.0f;
    for (std::size_t li = 0; li < out.lines.size(); ++li) {
        TextLine& l = out.lines[li];
        std::uint32_t visibleEnd = l.endChar;
        while (visibleEnd > l.firstChar) {
            const std::uint32_t b = out.chars[visibleEnd - 1].byte;
            // Comparing one byte is enough, since no byte of a multi-byte UTF-8 sequence equals an
            // ASCII character.
            const char c = text[b];
            if (c != ' ' && c != '\n' && c != '\t') {
                break;
            }
            --visibleEnd;
        }
        l.width = visibleEnd > l.firstChar
                      ? out.chars[visibleEnd - 1].x + out.chars[visibleEnd - 1].advance
                      : 0.0f;
        widest = std::max(widest, l.width);
        // A line wider than the box gets a negative x: 120 in a box of 100 gives -10 centred and
        // -20 right-aligned.
        l.x = col == 0 ? 0.0f : (col == 1 ? (maxWidth - l.width) * 0.5f : maxWidth - l.width);
        l.top = top - lineHeight * static_cast<float>(li);
        l.bottom = l.top - lineHeight;
        // The glyphs sit centred in their line box, whatever the spacing.
        l.baseline = l.top - (lineHeight - glyphSpan) * 0.5f - ascent;
        // Whole pixels keep small text crisp.
        l.baseline = std::round(l.baseline / k) * k;
        const float lx = std::round(l.x / k) * k;
        for (std::uint32_t c = l.firstChar; c < l.endChar; ++c) {
            TextChar& ch = out.chars[c];
            // The width above was measured from unshifted positions, so this shift has to come
            // after it.
            ch.x += lx;
            std::size_t b = ch.byte;
            const char32_t cp = utf8::Next(text, b);
            if (cp == '\n') {
                continue;
            }
            const Glyph& g = atlas.Get(cp);
            if (!g.visible) {
                continue;
            }
            // Only the drawn position is rounded; ch.x keeps its fraction, so rounding does not
            // add up along the line. With k 0.5, 7.3 is drawn at 7.5.
            const float gx = std::round(ch.x / k) * k;
            out.glyphs.push_back({Rect::MinMax(gx + g.x0 * k, l.baseline + g.y0 * k, gx + g.x1 * k,
                                               l.baseline + g.y1 * k),
                                  g.uv});
        }
        l.x = lx;
    }
    out.extent = {widest, total};
}

}  // namespace engine
