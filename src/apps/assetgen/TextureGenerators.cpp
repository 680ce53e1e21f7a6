// Generated textures: the terrain's colour and detail maps, camouflage skins for the
// aircraft models (named model_skin), the sky cube's faces and a smoke puff.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "Generators.h"
#include "Synth.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"

namespace assetgen {

namespace {

using engine::Color;
using engine::Texture;
using engine::Vector3;

bool Save(const Texture& t, const std::filesystem::path& dir, const std::string& file) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return t.SavePng((dir / file).string());
}

Color Mix(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, t);
}

// Grass in the valleys, dry soil on the slopes, rock on top: noise stands in for height.
bool Terrain(const std::filesystem::path& out) {
    constexpr int n = 512;
    Texture colour(n, n);
    const Color grass(0.29f, 0.45f, 0.18f);
    const Color darkGrass(0.2f, 0.34f, 0.13f);
    const Color soil(0.47f, 0.4f, 0.28f);
    const Color rock(0.52f, 0.5f, 0.47f);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n;
            const float v = static_cast<float>(y) / n;
            const float h = TileFbm(u * 6, v * 6, 6, 5, 11);
            const float patch = TileFbm(u * 24, v * 24, 24, 3, 23);
            Color c = Mix(darkGrass, grass, patch);
            c = Mix(c, soil, engine::Mathf::InverseLerp(0.52f, 0.62f, h));
            c = Mix(c, rock, engine::Mathf::InverseLerp(0.63f, 0.72f, h));
            colour.SetPixel(x, y, c);
        }
    }
    constexpr int d = 256;
    Texture detail(d, d);
    for (int y = 0; y < d; ++y) {
        for (int x = 0; x < d; ++x) {
            const float u = static_cast<float>(x) / d;
            const float v = static_cast<float>(y) / d;
            // Mid-grey on average: the detail multiplies in at twice its value.
            const float g = 0.5f + (TileFbm(u * 32, v * 32, 32, 3, 37) - 0.5f) * 0.35f;
            detail.SetPixel(x, y, Color(g, g, g));
        }
    }
    return Save(colour, out / "Textures", "terrain.png") &&
           Save(detail, out / "Textures", "terrain_detail.png");
}

struct Palette {
    const char* name;
    std::array<Color, 4> colours;
};

// The skins every aircraft model gets; each model shifts the pattern so no two look alike.
const Palette kPalettes[] = {
    {"forest",
     {Color(0.29f, 0.33f, 0.2f), Color(0.2f, 0.25f, 0.14f), Color(0.4f, 0.36f, 0.24f),
      Color(0.12f, 0.13f, 0.1f)}},
    {"desert",
     {Color(0.76f, 0.66f, 0.46f), Color(0.64f, 0.52f, 0.34f), Color(0.84f, 0.77f, 0.6f),
      Color(0.5f, 0.4f, 0.27f)}},
    {"arctic",
     {Color(0.88f, 0.9f, 0.92f), Color(0.7f, 0.73f, 0.77f), Color(0.55f, 0.58f, 0.62f),
      Color(0.95f, 0.96f, 0.97f)}},
    {"urban",
     {Color(0.45f, 0.46f, 0.48f), Color(0.3f, 0.31f, 0.33f), Color(0.6f, 0.6f, 0.6f),
      Color(0.18f, 0.18f, 0.2f)}},
    {"navy",
     {Color(0.22f, 0.3f, 0.42f), Color(0.15f, 0.2f, 0.3f), Color(0.35f, 0.42f, 0.52f),
      Color(0.1f, 0.12f, 0.18f)}},
};

const char* const kModels[] = {"scout", "gunship", "heavy", "plane", "drone"};

bool Skins(const std::filesystem::path& out) {
    constexpr int n = 256;
    bool ok = true;
    std::uint32_t modelSeed = 100;
    for (const char* model : kModels) {
        ++modelSeed;
        for (const Palette& p : kPalettes) {
            Texture t(n, n);
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const float u = static_cast<float>(x) / n;
                    const float v = static_cast<float>(y) / n;
                    // Three blotch layers laid over the base, each a thresholded noise.
                    Color c = p.colours[0];
                    for (int layer = 0; layer < 3; ++layer) {
                        const float b = TileFbm(u * 5, v * 5, 5, 4,
                                                modelSeed * 7u + static_cast<std::uint32_t>(layer));
                        if (b > 0.56f) {
                            c = p.colours[static_cast<std::size_t>(layer) + 1];
                        }
                    }
                    // A little grime so flat panels do not look printed.
                    const float grime = 0.92f + 0.08f * TileFbm(u * 64, v * 64, 64, 2, 77);
                    t.SetPixel(x, y, c * grime);
                }
            }
            ok = Save(t, out / "Textures", std::string(model) + "_" + p.name + ".png") && ok;
        }
    }
    return ok;
}

// The colour of the day sky along a direction: gradient, sun glow, and clouds on a high
// plane that thin out towards the horizon.
Color DaySky(const Vector3& d) {
    const Color top(0.2f, 0.4f, 0.76f);
    const Color horizon(0.72f, 0.82f, 0.92f);
    const Color ground(0.42f, 0.46f, 0.48f);
    Color c = d.y >= 0 ? Mix(horizon, top, 1.0f - std::pow(1.0f - d.y, 2.0f))
                       : Mix(horizon, ground, 1.0f - std::pow(1.0f + d.y, 6.0f));
    const Vector3 sun = Vector3(0.4f, 0.8f, -0.45f).normalized();
    const float s = std::max(0.0f, Vector3::Dot(d, sun));
    c = c + Color(1.0f, 0.9f, 0.7f) * (std::pow(s, 600.0f) * 2.0f + std::pow(s, 12.0f) * 0.25f);
    if (d.y > 0.02f) {
        const float k = 1.0f / d.y;
        const float cx = d.x * k * 0.35f;
        const float cz = d.z * k * 0.35f;
        const float cloud = TileFbm(cx + 50.0f, cz + 50.0f, 1 << 20, 5, 91);
        const float cover = engine::Mathf::InverseLerp(0.5f, 0.72f, cloud) *
                            engine::Mathf::InverseLerp(0.02f, 0.25f, d.y);
        c = Mix(c, Color(0.97f, 0.97f, 0.98f), cover * 0.85f);
    }
    c.a = 1.0f;
    return c;
}

bool SkyCube(const std::filesystem::path& out) {
    constexpr int n = 256;
    // Per face: its direction, and the world directions of the image's right and up as seen
    // from the centre of the cube (the sky shader's convention).
    struct Face {
        const char* suffix;
        Vector3 dir, right, up;
    };
    const Face faces[] = {
        {"px", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {"nx", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"py", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {"ny", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"pz", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {"nz", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    bool ok = true;
    for (const Face& f : faces) {
        Texture t(n, n);
        t.wrapMode = engine::WrapMode::Clamp;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float a = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float b = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                t.SetPixel(x, y, DaySky((f.dir + f.right * a + f.up * b).normalized()));
            }
        }
        ok = Save(t, out / "Textures", std::string("sky_day_") + f.suffix + ".png") && ok;
    }
    return ok;
}

bool Smoke(const std::filesystem::path& out) {
    constexpr int n = 128;
    Texture t(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            const float billow = TileFbm(u * 3 + 3, v * 3 + 3, 64, 4, 5);
            const float a = std::clamp((1.0f - r) * 1.6f, 0.0f, 1.0f) * (0.4f + 0.6f * billow);
            t.SetPixel(x, y, Color(1, 1, 1, a * a));
        }
    }
    return Save(t, out / "Textures", "smoke_puff.png");
}

// The HUD compass strip: one full turn across its width (north at both ends, east at a
// quarter), a tick every 15 degrees, taller ticks every 45 and the four letters, on clear.
bool CompassStrip(const std::filesystem::path& out) {
    constexpr int w = 1440;
    constexpr int h = 32;
    Texture t(w, h);
    // 5x7 letters, rows from the top.
    static constexpr std::array<std::array<const char*, 7>, 4> kLetters{{
        {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"},  // N
        {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},  // E
        {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."},  // S
        {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"},  // W
    }};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            t.SetPixel(x, y, Color(0, 0, 0, 0));
        }
    }
    // Columns wrap, so the strip repeats without a seam at north.
    const auto put = [&t](int x, int y, const Color& c) {
        if (y >= 0 && y < h) {
            t.SetPixel(((x % w) + w) % w, y, c);
        }
    };
    for (int deg = 0; deg < 360; deg += 15) {
        const int x0 = deg * w / 360;
        const bool cardinal = deg % 90 == 0;
        const int len = cardinal ? 0 : (deg % 45 == 0 ? 12 : 7);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int y = 0; y < len; ++y) {
                put(x0 + dx, y, Color(1, 1, 1, 0.9f));
            }
        }
        if (cardinal) {
            const auto& glyph = kLetters[static_cast<std::size_t>(deg / 90)];
            const Color c = deg == 0 ? Color(1.0f, 0.35f, 0.3f, 1.0f) : Color(1, 1, 1, 1);
            constexpr int scale = 3;
            for (int gy = 0; gy < 7; ++gy) {
                for (int gx = 0; gx < 5; ++gx) {
                    if (glyph[static_cast<std::size_t>(gy)][gx] != 'X') {
                        continue;
                    }
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            put(x0 - 7 + gx * scale + sx, h - 5 - (gy * scale + sy), c);
                        }
                    }
                }
            }
        }
    }
    return Save(t, out / "Textures", "compass_strip.png");
}

}  // namespace

bool GenerateTextures(const std::filesystem::path& outDir, std::string& error) {
    // Each one runs even after a failure, so one bad texture does not hide the others.
    bool ok = Terrain(outDir);
    ok = Skins(outDir) && ok;
    ok = SkyCube(outDir) && ok;
    ok = Smoke(outDir) && ok;
    ok = CompassStrip(outDir) && ok;
    if (!ok) {
        error = "a texture could not be written (see the log above)";
    }
    return ok;
}

}  // namespace assetgen
