// RGBA8 textures held on the CPU and uploaded to the device lazily. Pixel rows are stored
// bottom first, so pixel (x, y) sits at texture coordinate (x / width, y / height).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Mesh.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
public:
    std::string name;
    FilterMode filterMode = FilterMode::Trilinear;
    WrapMode wrapMode = WrapMode::Repeat;

    Texture() = default;
    // A texture of one colour.
    Texture(int width, int height, const Color& fill = Color::white());
    // Copies the pixels and settings, not the device's copy of them.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    Texture(Texture&&) noexcept = default;
    Texture& operator=(Texture&&) noexcept = default;
    ~Texture() = default;

    // Loads a PNG (or any format stb_image reads). A missing or broken file is logged with
    // its path and gives the magenta placeholder, so the fault shows on screen.
    static std::shared_ptr<Texture> Load(const std::string& path);
    static std::shared_ptr<Texture> FromPixels(int width, int height,
                                               std::vector<std::uint8_t> rgba);
    // Shared magenta-and-black checker for anything that failed to load.
    static std::shared_ptr<Texture> Placeholder();
    static std::shared_ptr<Texture> White();

    int width() const { return _width; }
    int height() const { return _height; }
    bool isPlaceholder() const { return _placeholder; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Replaces all pixels (rgba.size() must be width * height * 4; otherwise ignored).
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // Saves as PNG; false (logged) on failure.
    bool SavePng(const std::string& path) const;

    void MarkModified() { ++_version; }
    std::uint64_t version() const { return _version; }

    mutable std::unique_ptr<GpuResource> gpu;
    mutable std::uint64_t gpuVersion = 0;

private:
    int _width = 0;
    int _height = 0;
    bool _placeholder = false;
    std::vector<std::uint8_t> _pixels;
    std::uint64_t _version = 1;
};

}  // namespace engine
