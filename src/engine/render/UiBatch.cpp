/*
 * Collects coloured quads into one vertex array and a list of commands, each covering a run of
 * neighbouring quads with the same texture and clip. AddRect turns a rectangle into corners for
 * AddQuad, which extends the last command or opens a new one. Append joins a second list on and
 * renumbers its commands. Every quad takes exactly four vertices, and the quad numbering relies on
 * that.
 */
#include "engine/render/UiBatch.h"

namespace engine {

namespace {

// Two unclipped states match whatever their rectangles hold, because ClearClip leaves the old
// rectangle in place.
bool SameClip(const UiDrawCommand& c, bool clipped, const Rect& clip) {
    if (c.clipped != clipped) {
        return false;
    }
    return !clipped || (c.clip.x == clip.x && c.clip.y == clip.y && c.clip.width == clip.width &&
                        c.clip.height == clip.height);
}

}  // namespace

void UiDrawList::Clear() {
    _vertices.clear();
    _commands.clear();
    // Dropping the clip here keeps it from carrying over into the next fill of the list.
    _clipped = false;
}

void UiDrawList::SetClip(const Rect& clip) {
    _clipped = true;
    _clip = clip;
}

void UiDrawList::ClearClip() {
    _clipped = false;
}

void UiDrawList::AddQuad(const Texture* texture, const Vector2 (&corners)[4], const Rect& uv,
                         const Color& color) {
    // Invisible quads leave before a command is opened, so they neither split a batch nor leave an
    // empty command.
    if (color.a <= 0.0f) {
        return;
    }
    if (_clipped && (_clip.width <= 0.0f || _clip.height <= 0.0f)) {
        return;
    }
    // Only the last command is a candidate, which preserves drawing order: textures A, B, A give
    // three commands, not two.
    if (_commands.empty() || _commands.back().texture != texture ||
        !SameClip(_commands.back(), _clipped, _clip)) {
        UiDrawCommand c;
        c.texture = texture;
        c.clipped = _clipped;
        c.clip = _clip;
        // Taken before the new vertices go in: with 12 stored, the run starts at quad 3.
        c.firstQuad = static_cast<std::uint32_t>(_vertices.size() / 4);
        _commands.push_back(c);
    }
    ++_commands.back().quadCount;
    const float u0 = uv.x;
    const float v0 = uv.y;
    const float u1 = uv.x + uv.width;
    const float v1 = uv.y + uv.height;
    _vertices.push_back({corners[0], {u0, v0}, color});
    _vertices.push_back({corners[1], {u0, v1}, color});
    _vertices.push_back({corners[2], {u1, v1}, color});
    _vertices.push_back({corners[3], {u1, v0}, color});
}

void UiDrawList::AddRect(const Texture* texture, const Rect& rect, const Rect& uv,
                         const Color& color) {
    const Vector2 c[4] = {{rect.xMin(), rect.yMin()},
                          {rect.xMin(), rect.yMax()},
                          {rect.xMax(), rect.yMax()},
                          {rect.xMax(), rect.yMin()}};
    AddQuad(texture, c, uv, color);
}

void UiDrawList::Append(const UiDrawList& other) {
    // Must be read before the insert, while it still counts only this list's own quads.
    const auto base = static_cast<std::uint32_t>(_vertices.size() / 4);
    _vertices.insert(_vertices.end(), other._vertices.begin(), other._vertices.end());
    for (UiDrawCommand c : other._commands) {
        c.firstQuad += base;
        // Runs merge only where they touch: with 5 quads here, an incoming first command moves
        // from 0 to 5 and joins a last command covering quads 3 and 4 if texture and clip agree.
        if (!_commands.empty() && _commands.back().texture == c.texture &&
            SameClip(_commands.back(), c.clipped, c.clip) &&
            _commands.back().firstQuad + _commands.back().quadCount == c.firstQuad) {
            _commands.back().quadCount += c.quadCount;
        } else {
            _commands.push_back(c);
        }
    }
}

}  // namespace engine
