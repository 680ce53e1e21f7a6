// Fonts and their glyph atlases. A Font is a TrueType file (rasterised with stb_truetype) or
// the small built-in bitmap font used when a file is missing. Each pixel size gets its own
// atlas texture, filled on demand: a glyph is rasterised the first time it is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Texture;

struct Glyph {
    float advance = 0.0f;  // pen advance, pixels
    // Quad relative to the pen on the baseline, pixels, y up.
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    Rect uv;               // window in the atlas texture
    bool visible = false;  // has pixels (space does not)
};

class Font;

// The glyphs of one font at one pixel size, with their texture.
class FontAtlas {
public:
    FontAtlas(Font& font, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    int pixelSize() const { return _pixelSize; }
    float ascent() const { return _ascent; }    // above the baseline, pixels
    float descent() const { return _descent; }  // below the baseline, pixels (negative)
    float lineHeight() const { return _lineHeight; }
    // The glyph of a code point; a code point the font lacks gives its replacement glyph.
    const Glyph& Get(char32_t cp) {
        if (cp < 128 && _ascii[cp] != nullptr) {
            return *_ascii[cp];
        }
        return Slow(cp);
    }
    const Texture* texture() const { return _texture.get(); }
    const std::shared_ptr<Texture>& sharedTexture() const { return _texture; }

private:
    const Glyph& Slow(char32_t cp);
    Glyph Rasterize(char32_t cp);
    bool Place(int w, int h, int& x, int& y);

    Font& _font;
    int _pixelSize;
    float _scale = 1.0f;
    float _ascent = 0.0f;
    float _descent = 0.0f;
    float _lineHeight = 0.0f;
    std::shared_ptr<Texture> _texture;
    int _size = 0;
    int _shelfX = 1;
    int _shelfY = 1;
    int _shelfH = 0;
    bool _fullReported = false;
    std::unordered_map<char32_t, Glyph> _glyphs;
    std::array<const Glyph*, 128> _ascii{};
};

class Font {
public:
    // The UI fonts the game ships with (DejaVu Sans, regular and bold).
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBoldPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // A TrueType file; a missing or unreadable one logs a warning and gives the built-in font.
    // Loaded once per path.
    static std::shared_ptr<Font> Load(const std::string& path);
    static std::shared_ptr<Font> Default() { return Load(kDefaultPath); }
    static std::shared_ptr<Font> DefaultBold() { return Load(kDefaultBoldPath); }
    // The tiny bitmap font (ASCII, capitals for small letters) that needs no file.
    static std::shared_ptr<Font> BuiltIn();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return _name; }
    bool isBuiltIn() const { return _info == nullptr; }
    // The atlas of a pixel size (clamped to 4..256), made on first use.
    FontAtlas& Atlas(int pixelSize);

private:
    friend class FontAtlas;
    Font() = default;

    std::string _name;
    std::vector<unsigned char> _data;
    void* _info = nullptr;  // stbtt_fontinfo
    std::map<int, std::unique_ptr<FontAtlas>> _atlases;
};

}  // namespace engine
