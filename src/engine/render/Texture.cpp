/*
 * Keeps RGBA8 images in memory, four bytes per pixel with the bottom row first, and moves them to
 * and from image files. Load and SavePng flip the rows, because files are read and written top row
 * first. Load passes its result through FromPixels to SetPixels, which checks the byte count
 * before replacing anything. Changes to existing pixels raise the version through MarkModified, so
 * a holder of an older version number can tell that its copy is stale.
 */
#include "engine/render/Texture.h"

#include <spdlog/spdlog.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Clamping first keeps out-of-range colours from wrapping: 1.2 gives 255, and 0.5 rounds from
// 127.5 to 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Sizes below 1 are raised to 1, so a texture built this way has at least one pixel.
Texture::Texture(int width, int height, const Color& fill)
    : _width(std::max(1, width)), _height(std::max(1, height)) {
    _pixels.resize(static_cast<std::size_t>(_width) * _height * 4);
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = ToByte(fill.r);
        _pixels[i + 1] = ToByte(fill.g);
        _pixels[i + 2] = ToByte(fill.b);
        _pixels[i + 3] = ToByte(fill.a);
    }
}

// gpu, gpuVersion and _version are left out on purpose: the copy starts with no device resource
// and with its own version count.
Texture::Texture(const Texture& other)
    : name(other.name),
      filterMode(other.filterMode),
      wrapMode(other.wrapMode),
      _width(other._width),
      _height(other._height),
      _placeholder(other._placeholder),
      _pixels(other._pixels) {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        name = other.name;
        filterMode = other.filterMode;
        wrapMode = other.wrapMode;
        _width = other._width;
        _height = other._height;
        _placeholder = other._placeholder;
        _pixels = other._pixels;
        // The target keeps its gpu resource, so the raised version is what shows that the new
        // pixels no longer match it.
        MarkModified();
    }
    return *this;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument forces four channels whatever the file holds, which is why the sizes below
    // use 4 and not channels.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr) {
        spdlog::error("Texture \"{}\" could not be loaded ({}); showing the placeholder", path,
                      stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
        // A copy is made because the next line renames it; renaming the shared placeholder would
        // change it for all its users.
        auto t = std::make_shared<Texture>(*Placeholder());
        t->name = path;
        t->_placeholder = true;
        return t;
    }
    // Rows are kept bottom first, matching texture coordinates (v = 0 at the bottom).
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        // With h = 4, output row 0 takes file row 3 and output row 3 takes file row 0.
        std::copy_n(data + static_cast<std::size_t>(h - 1 - y) * row, row,
                    rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    // The decoder owns this buffer, so it is released only after the last row has been copied out.
    stbi_image_free(data);
    auto t = FromPixels(w, h, std::move(rgba));
    t->name = path;
    return t;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height,
                                             std::vector<std::uint8_t> rgba) {
    // If SetPixels rejects the data, the caller still gets a non-null texture, but an empty one of
    // size 0 x 0.
    auto t = std::make_shared<Texture>();
    t->SetPixels(width, height, std::move(rgba));
    return t;
}

std::shared_ptr<Texture> Texture::Placeholder() {
    // Built once on first use and then handed out to every caller, so writing to its pixels
    // changes it everywhere.
    static const std::shared_ptr<Texture> placeholder = [] {
        auto t = std::make_shared<Texture>(8, 8, Color::magenta());
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Integer division makes squares of 4 pixels: (5, 2) gives 1 + 0 = 1 and is dark,
                // (5, 6) gives 1 + 1 = 2 and stays magenta.
                if ((x / 4 + y / 4) % 2 == 1) {
                    t->SetPixel(x, y, Color(0.15f, 0.0f, 0.15f));
                }
            }
        }
        t->name = "Placeholder";
        t->filterMode = FilterMode::Point;
        t->_placeholder = true;
        return t;
    }();
    return placeholder;
}

std::shared_ptr<Texture> Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(2, 2, Color::white());
        t->name = "White";
        return t;
    }();
    return white;
}

Color Texture::GetPixel(int x, int y) const {
    if (_pixels.empty()) {
        return Color::clear();
    }
    // Reads outside the image return the nearest edge pixel, whereas SetPixel ignores writes
    // outside it.
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    // At width 8, pixel (3, 2) starts at byte (2 * 8 + 3) * 4 = 76.
    const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * 4;
    return Color::FromBytes(_pixels[i], _pixels[i + 1], _pixels[i + 2], _pixels[i + 3]);
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return;
    }
    const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * 4;
    _pixels[i] = ToByte(c.r);
    _pixels[i + 1] = ToByte(c.g);
    _pixels[i + 2] = ToByte(c.b);
    _pixels[i + 3] = ToByte(c.a);
    MarkModified();
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // Checked before any member changes, so a rejected call leaves the old image and version
    // intact. The cast makes the product size_t, which avoids int overflow on large sizes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        spdlog::error("Texture \"{}\": {} bytes do not make a {}x{} RGBA image", name, rgba.size(),
                      width, height);
        return;
    }
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    MarkModified();
}

bool Texture::SavePng(const std::string& path) const {
    // PNG rows run top first; ours bottom first.
    const std::size_t row = static_cast<std::size_t>(_width) * 4;
    std::vector<std::uint8_t> flipped(_pixels.size());
    for (int y = 0; y < _height; ++y) {
        std::copy_n(_pixels.begin() + static_cast<std::ptrdiff_t>((_height - 1 - y) * row), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    // The empty test comes first, so a texture without pixels fails here and the writer is never
    // called.
    if (_pixels.empty() ||
        stbi_write_png(path.c_str(), _width, _height, 4, flipped.data(), _width * 4) == 0) {
        spdlog::error("Could not write PNG \"{}\"", path);
        return false;
    }
    return true;
}

}  // namespace engine
